// Video frames: files written by the ffmpeg tool against the frames it extracts itself, the going back, the
// first frame through the registry, detection, and cut or false files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/io/VideoFrames.h"
#include "imaging/io/oxmodernformats.h"
#include "tests/io/ModernCodecTestUtil.h"
#include "tests/support/TempDir.h"

using namespace ox;
using codectest::HaveTool;
using codectest::ReadFile;
using codectest::Shell;
using codectest::WriteFile;

namespace {

// One frame of 64 by 48 pixels takes 64*48*3 = 9216 bytes in bgr24.
constexpr int kWidth = 64, kHeight = 48, kFrames = 6;

// Skips when this build has no video support or the ffmpeg tool is absent.
#define NEED_VIDEO()                                                                 \
  if (!platform::VideoBuilt()) GTEST_SKIP() << "built without FFmpeg";               \
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "the ffmpeg tool is not installed"

bool MakeVideo(const std::string& encoder, const std::string& path) {
  // ffmpeg's generated test source at 25 frames a second, cut to kFrames frames, is coded with the
  // given encoder options. Success is a zero exit status.
  const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=" + std::to_string(kWidth) + "x" +
                              std::to_string(kHeight) + ":rate=25 -frames:v " + std::to_string(kFrames) + " " +
                              encoder + " '" + path + "'";
  return std::system(command.c_str()) == 0;
}

// The frames as the ffmpeg tool decodes them: blue, green, red.
std::vector<std::vector<uint8_t>> ReferenceFrames(const std::string& path) {
  bool ok = false;
  const std::vector<uint8_t> all = Shell("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt bgr24 -", &ok);
  std::vector<std::vector<uint8_t>> frames;
  const size_t bytes = size_t(kWidth) * kHeight * 3;
  // The raw output is split into whole frames, and a short tail is dropped. A failed command
  // yields no frames.
  for (size_t at = 0; ok && at + bytes <= all.size(); at += bytes)
    frames.emplace_back(all.begin() + long(at), all.begin() + long(at + bytes));
  return frames;
}

double MeanDifference(const TFramePixels& ours, const std::vector<uint8_t>& bgr) {
  // 256 exceeds any real mean, so a size or dimension mismatch always fails the tolerance check.
  if (ours.width != kWidth || ours.height != kHeight || bgr.size() != ours.bgra.size() * 3) return 256;
  double sum = 0;
  for (size_t i = 0; i < ours.bgra.size(); ++i)
    for (int c = 0; c < 3; ++c) sum += std::abs(int((ours.bgra[i] >> (8 * c)) & 0xFF) - int(bgr[i * 3 + size_t(c)]));
  // Dividing by the byte count gives the mean per channel: every channel off by 1 gives 1.0.
  return sum / double(bgr.size());
}

struct TFilm {
  const char* name;
  const char* encoder;
  const char* file;
  // Lossless films must match exactly; MJPEG and MPEG-4 may differ by a mean of 2.
  double tolerance;  // mean difference per channel: 0 for lossless codecs
};

const TFilm kFilms[] = {
    {"raw_avi", "-c:v rawvideo -pix_fmt bgr24", "raw.avi", 0},
    {"ffv1_mkv", "-c:v ffv1 -pix_fmt bgr0", "lossless.mkv", 0},
    {"mjpeg_avi", "-c:v mjpeg -q:v 2", "mjpeg.avi", 2},
    {"mpeg4_mp4", "-c:v mpeg4 -q:v 2", "film.mp4", 2},
};

class VideoFilms : public ::testing::TestWithParam<TFilm> {};

TEST_P(VideoFilms, FramesMatchTheToolsOwnForwardAndBack) {
  NEED_VIDEO();
  testsupport::TTempDir dir;
  const std::string path = dir / GetParam().file;
  ASSERT_TRUE(MakeVideo(GetParam().encoder, path));
  const auto expected = ReferenceFrames(path);
  ASSERT_EQ(expected.size(), size_t(kFrames));
  auto source = OpenFrameSource(path);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->FrameCount(), kFrames);
  EXPECT_EQ(source->CanvasWidth(), kWidth);
  // 40 ms is 1000 / 25.
  EXPECT_EQ(source->Info(0).delayMs, 40);  // 25 frames a second
  TFramePixels pixels;
  std::string reason;
  // After the forward pass the order returns to 2, 0 and 5, so the source must be able to go back
  // to earlier frames.
  for (int i : {0, 1, 2, 3, 4, 5, 2, 0, 5}) {
    ASSERT_TRUE(source->Decode(i, pixels, reason)) << "frame " << i << ": " << reason;
    EXPECT_LE(MeanDifference(pixels, expected[size_t(i)]), GetParam().tolerance) << "frame " << i;
  }
  // Frame kFrames is one past the last frame and must fail with a reason that says where the film
  // ends.
  EXPECT_FALSE(source->Decode(kFrames, pixels, reason));
  EXPECT_NE(reason.find("ends"), std::string::npos) << reason;
}

INSTANTIATE_TEST_SUITE_P(Containers, VideoFilms, ::testing::ValuesIn(kFilms),
                         [](const ::testing::TestParamInfo<TFilm>& info) { return std::string(info.param.name); });

TEST(Video, TheRegistryReadsTheFirstFrameAndDetectsFilmsOnly) {
  NEED_VIDEO();
  testsupport::TTempDir dir;
  const std::string path = dir / "film.avi";
  ASSERT_TRUE(MakeVideo("-c:v rawvideo -pix_fmt bgr24", path));
  const std::vector<uint8_t> bytes = ReadFile(path);
  const auto first = ReferenceFrames(path).at(0);

  const moderntest::TDecoded d = moderntest::Decode(oxffVideo, bytes);
  ASSERT_FALSE(d.failure) << d.failure.Text;
  ASSERT_EQ(d.dib.Width(), kWidth);
  ASSERT_EQ(d.dib.Height(), kHeight);
  // The raw film's first frame must match ffmpeg's bgr24 bytes exactly, row by row.
  for (int y = 0; y < kHeight; ++y)
    ASSERT_EQ(std::memcmp(d.dib.ScanLine(y), first.data() + size_t(y) * kWidth * 3, size_t(kWidth) * 3), 0) << y;
  // The true argument asks for the facts only. The frame count is reported through GifImageCount.
  const moderntest::TDecoded facts = moderntest::Decode(oxffVideo, bytes, true);
  EXPECT_EQ(facts.params.Width, kWidth);
  EXPECT_EQ(facts.params.GifImageCount, kFrames);

  TOXMemoryStream film(bytes);
  EXPECT_TRUE(DetectVideo(film));
  // A picture in the same box is not a film, nor is a WebP in the same kind of chunk.
  const std::vector<std::vector<uint8_t>> notFilms = {
      {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0},
      {0, 0, 0, 24, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f', 0, 0, 0, 0},
      {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', ' '},
  };
  for (const auto& b : notFilms) {
    TOXMemoryStream s(b);
    EXPECT_FALSE(DetectVideo(s));
  }
}

TEST(Video, CutAndFalseFilesEndWithAReason) {
  NEED_VIDEO();
  testsupport::TTempDir dir;
  const std::string path = dir / "film.mp4";
  ASSERT_TRUE(MakeVideo("-c:v mpeg4 -q:v 2", path));
  std::vector<uint8_t> bytes = ReadFile(path);

  // Cut at many lengths: never a crash; what opens gives frames or says where it ends.
  for (size_t keep : {size_t(16), bytes.size() / 4, bytes.size() / 2, bytes.size() - 10}) {
    const std::string cut = dir / ("cut" + std::to_string(keep) + ".mp4");
    WriteFile(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(keep)));
    std::string reason;
    auto source = TVideoFrameSource::Open(std::make_unique<TOXFileStream>(cut, fmOpenRead), reason);
    if (!source) {
      EXPECT_FALSE(reason.empty()) << keep;
      continue;
    }
    TFramePixels pixels;
    for (int i = 0; i < source->FrameCount(); ++i)
      if (!source->Decode(i, pixels, reason)) {
        EXPECT_FALSE(reason.empty()) << keep;
        break;
      }
  }
  // A film's header over noise.
  std::vector<uint8_t> noise = {'R', 'I', 'F', 'F', 0, 1, 0, 0, 'A', 'V', 'I', ' '};
  for (int i = 0; i < 4000; ++i) noise.push_back(uint8_t(i * 37 + 11));
  const moderntest::TDecoded d = moderntest::Decode(oxffVideo, noise);
  EXPECT_TRUE(d.failure);
}

}  // namespace
