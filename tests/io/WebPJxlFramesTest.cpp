// Animated WebP and JPEG XL frames: files made by img2webp and cjxl, read frame by frame against the frames
// they were made from and against djxl's own decode; cut files keep their whole frames; the readers' frame
// counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/io/APNGFrames.h"
#include "imaging/io/JXLFrames.h"
#include "imaging/io/WebPFrames.h"
#include "imaging/io/oxframes.h"
#include "imaging/io/oxio.h"
#include "tests/io/ModernCodecTestUtil.h"

using namespace ox;
using namespace codectest;
using namespace moderntest;

namespace {

// A frame as straight RGBA bytes, rows from the top.
struct TRgbaFrame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// Frame k of a small animation: a gradient (bands of a few colours without alpha) with a square walking
// across it; with `alpha`, a clear hole and a half-transparent band that move too, so the encoder's
// sub-rectangles must blend and clear.
TRgbaFrame MakeFrame(int k, int w, int h, bool alpha) {
  TRgbaFrame f{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &f.rgba[(size_t(y) * w + x) * 4];
      // Opaque frames are kept to a few colours, so a GIF holds them exactly.
      if (alpha)
        p[0] = uint8_t(x * 5 + k * 40), p[1] = uint8_t(y * 7), p[2] = uint8_t((x ^ y) * 3 + k), p[3] = 255;
      else
        p[0] = uint8_t(x / 8 * 40 + k * 10), p[1] = uint8_t(y / 8 * 60), p[2] = 90, p[3] = 255;
      if (x >= 4 + k * 6 && x < 12 + k * 6 && y >= 6 && y < 14) p[0] = 255, p[1] = p[2] = 0;
      if (alpha && y >= 20 && y < 24 && x >= k * 5) p[3] = 128;
      if (alpha && x >= 30 && x < 36 && y >= 2 + k * 3 && y < 8 + k * 3) p[3] = 0;
    }
  return f;
}

void WritePam(const std::string& path, const TRgbaFrame& f) {
  const std::string head = "P7\nWIDTH " + std::to_string(f.width) + "\nHEIGHT " + std::to_string(f.height) +
                           "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  std::vector<uint8_t> bytes(head.begin(), head.end());
  bytes.insert(bytes.end(), f.rgba.begin(), f.rgba.end());
  WriteFile(path, bytes);
}

// Where a pixel is clear only its alpha counts: the colour under it is the encoder's choice.
::testing::AssertionResult SameFrame(const TComposedFrame& got, const TRgbaFrame& want) {
  if (got.width != want.width || got.height != want.height)
    return ::testing::AssertionFailure() << "size " << got.width << "x" << got.height;
  for (size_t i = 0; i < got.bgra.size(); ++i) {
    const uint32_t g = got.bgra[i];
    const uint8_t* w = &want.rgba[i * 4];
    const uint8_t a = uint8_t(g >> 24);
    const bool colour = uint8_t(g >> 16) == w[0] && uint8_t(g >> 8) == w[1] && uint8_t(g) == w[2];
    const bool same = a == w[3] && (a == 0 || colour);
    if (!same)
      return ::testing::AssertionFailure() << "pixel " << i % size_t(want.width) << "," << i / size_t(want.width)
                                           << " is " << std::hex << g;
  }
  return ::testing::AssertionSuccess();
}

TRgbaFrame FromComposed(const TComposedFrame& f) {
  TRgbaFrame out{f.width, f.height, std::vector<uint8_t>(f.bgra.size() * 4)};
  for (size_t i = 0; i < f.bgra.size(); ++i) {
    const uint32_t p = f.bgra[i];
    out.rgba[i * 4] = uint8_t(p >> 16), out.rgba[i * 4 + 1] = uint8_t(p >> 8), out.rgba[i * 4 + 2] = uint8_t(p);
    out.rgba[i * 4 + 3] = uint8_t(p >> 24);
  }
  return out;
}

std::unique_ptr<TOXStream> StreamOf(const std::vector<uint8_t>& bytes) {
  return std::make_unique<TOXMemoryStream>(bytes);
}

constexpr int kW = 48, kH = 32, kFrames = 4;

class WebPFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Codec(oxffWebP)) GTEST_SKIP() << "built without libwebp";
    if (!HaveTool("img2webp")) GTEST_SKIP() << "img2webp missing (package webp)";
    for (int k = 0; k < kFrames; ++k) {
      frames.push_back(MakeFrame(k, kW, kH, true));
      WritePam(dir / ("f" + std::to_string(k) + ".pam"), frames.back());
    }
    // Delays 70, 70, 120 and 5 ms; the last is one a viewer shows longer.
    bool ok = false;
    Shell("img2webp -lossless -d 70 " + (dir / "f0.pam") + " " + (dir / "f1.pam") + " -d 120 " + (dir / "f2.pam") +
              " -d 5 " + (dir / "f3.pam") + " -o " + (dir / "a.webp"),
          &ok);
    ASSERT_TRUE(ok);
    file = ReadFile(dir / "a.webp");
  }
  testsupport::TTempDir dir;
  std::vector<TRgbaFrame> frames;
  std::vector<uint8_t> file;
};

// anim_dump is not in Debian 12's webp package; lossless frames must come back as they went in, which is
// what it would print.
TEST_F(WebPFrames, LosslessFramesComeBackAsTheyWentInForwardsAndBack) {
  auto source = OpenFrameSource(dir / "a.webp");
  ASSERT_TRUE(source);
  ASSERT_EQ(source->FrameCount(), kFrames);
  EXPECT_EQ(source->CanvasWidth(), kW);
  EXPECT_EQ(source->CanvasHeight(), kH);
  const int delays[kFrames] = {70, 70, 120, 5};
  for (int k = 0; k < kFrames; ++k) EXPECT_EQ(source->Info(k).delayMs, delays[k]) << k;
  TFrameSequence sequence(std::move(source), 0);
  std::string reason;
  for (int k : {0, 1, 2, 3, 1, 0, 3, 2}) {
    const TComposedFrame* f = sequence.Frame(k, reason);
    ASSERT_TRUE(f) << k << ": " << reason;
    EXPECT_TRUE(SameFrame(*f, frames[size_t(k)])) << "frame " << k;
  }
}

TEST_F(WebPFrames, ACutFileKeepsItsWholeFramesAndTheReaderCountsFrames) {
  TDecoded whole = Decode(oxffWebP, file, true);
  whole.params.FileType = oxffWebP;
  EXPECT_EQ(FrameCountOf(whole.params), kFrames);
  auto complete = TWebPFrameSource::Open(StreamOf(file));
  ASSERT_TRUE(complete);
  EXPECT_TRUE(complete->Complete());
  // Cut inside the last frame, and inside the third.
  for (size_t keep : {file.size() - 10, file.size() * 2 / 3}) {
    auto source = TWebPFrameSource::Open(StreamOf(std::vector<uint8_t>(file.begin(), file.begin() + long(keep))));
    ASSERT_TRUE(source) << keep;
    EXPECT_FALSE(source->Complete());
    EXPECT_GE(source->FrameCount(), 1);
    EXPECT_LT(source->FrameCount(), kFrames) << keep;
    TFrameSequence sequence(std::move(source), 0);
    std::string reason;
    for (int k = 0; k < sequence.FrameCount(); ++k) {
      const TComposedFrame* f = sequence.Frame(k, reason);
      ASSERT_TRUE(f) << reason;
      EXPECT_TRUE(SameFrame(*f, frames[size_t(k)])) << "frame " << k << " of " << keep << " bytes";
    }
  }
  // A still and a few bytes are no animation.
  EXPECT_FALSE(TWebPFrameSource::Open(StreamOf(std::vector<uint8_t>(file.begin(), file.begin() + 30))));
  bool ok = false;
  Shell("img2webp -lossless " + (dir / "f0.pam") + " -o " + (dir / "still.webp"), &ok);
  ASSERT_TRUE(ok);
  EXPECT_FALSE(TWebPFrameSource::Open(StreamOf(ReadFile(dir / "still.webp"))));
  TDecoded still = Decode(oxffWebP, ReadFile(dir / "still.webp"), true);
  still.params.FileType = oxffWebP;
  EXPECT_EQ(FrameCountOf(still.params), 1);
}

class JxlFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Codec(oxffJXL)) GTEST_SKIP() << "built without libjxl";
    if (!HaveTool("cjxl") || !HaveTool("djxl") || !HaveTool("convert"))
      GTEST_SKIP() << "cjxl/djxl (libjxl-tools) or convert (imagemagick) missing";
    // Debian 12's cjxl takes an animated GIF; ImageMagick makes it from opaque frames (few colours: exact).
    std::string inputs;
    for (int k = 0; k < kFrames; ++k) {
      frames.push_back(MakeFrame(k, kW, kH, false));
      const std::string pam = dir / ("f" + std::to_string(k) + ".pam");
      WritePam(pam, frames.back());
      inputs += " " + pam;
    }
    bool ok = false;
    Shell("convert -delay 20" + inputs + " -alpha off -loop 0 " + (dir / "a.gif") + " && cjxl -d 0 " +
              (dir / "a.gif") + " " + (dir / "a.jxl") + " && djxl " + (dir / "a.jxl") + " " + (dir / "ref.png"),
          &ok);
    ASSERT_TRUE(ok);
    file = ReadFile(dir / "a.jxl");
  }
  testsupport::TTempDir dir;
  std::vector<TRgbaFrame> frames;
  std::vector<uint8_t> file;
};

TEST_F(JxlFrames, FramesMatchDjxlsAnimationForwardsAndBack) {
  auto source = OpenFrameSource(dir / "a.jxl");
  ASSERT_TRUE(source);
  ASSERT_EQ(source->FrameCount(), kFrames);
  for (int k = 0; k < kFrames; ++k) EXPECT_EQ(source->Info(k).delayMs, 200) << k;
  // djxl writes an animation as an animated PNG: its frames composed are the reference.
  std::unique_ptr<TOXStream> png = std::make_unique<TOXFileStream>(dir / "ref.png", fmOpenRead);
  auto reference = TApngFrameSource::Open(std::move(png));
  ASSERT_TRUE(reference);
  ASSERT_EQ(reference->FrameCount(), kFrames);
  TFrameSequence want(std::move(reference), 0), got(std::move(source), 0);
  std::string reason;
  for (int k : {0, 1, 2, 3, 2, 0, 3}) {
    const TComposedFrame* g = got.Frame(k, reason);
    ASSERT_TRUE(g) << k << ": " << reason;
    const TRgbaFrame gotFrame = FromComposed(*g);
    const TComposedFrame* w = want.Frame(k, reason);
    ASSERT_TRUE(w) << reason;
    EXPECT_TRUE(SameFrame(*w, gotFrame)) << "frame " << k << " against djxl";
    EXPECT_TRUE(SameFrame(*g, frames[size_t(k)])) << "frame " << k << " against its input";
  }
}

TEST_F(JxlFrames, ACutFileKeepsItsWholeFramesAndTheReaderCountsFrames) {
  TDecoded whole = Decode(oxffJXL, file, true);
  whole.params.FileType = oxffJXL;
  EXPECT_EQ(FrameCountOf(whole.params), kFrames);
  auto complete = TJxlFrameSource::Open(StreamOf(file));
  ASSERT_TRUE(complete);
  EXPECT_TRUE(complete->Complete());
  // Cut inside an earlier frame: the frames before it, all readable.
  const size_t early = file.size() * 2 / 3;
  auto source = TJxlFrameSource::Open(StreamOf(std::vector<uint8_t>(file.begin(), file.begin() + long(early))));
  ASSERT_TRUE(source);
  EXPECT_FALSE(source->Complete());
  EXPECT_GE(source->FrameCount(), 1);
  EXPECT_LT(source->FrameCount(), kFrames);
  TFrameSequence sequence(std::move(source), 0);
  std::string reason;
  for (int k = 0; k < sequence.FrameCount(); ++k) {
    const TComposedFrame* f = sequence.Frame(k, reason);
    ASSERT_TRUE(f) << k << ": " << reason;
    EXPECT_TRUE(SameFrame(*f, frames[size_t(k)])) << "frame " << k;
  }
  // Cut inside the last frame: the frames before it play, the last fails with a reason.
  auto late = TJxlFrameSource::Open(StreamOf(std::vector<uint8_t>(file.begin(), file.end() - 4)));
  ASSERT_TRUE(late);
  TFrameSequence lateFrames(std::move(late), 0);
  for (int k = 0; k + 1 < kFrames; ++k) EXPECT_TRUE(lateFrames.Frame(k, reason)) << k << ": " << reason;
  reason.clear();
  EXPECT_FALSE(lateFrames.Frame(kFrames - 1, reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_FALSE(TJxlFrameSource::Open(StreamOf(std::vector<uint8_t>(file.begin(), file.begin() + 8))));
}

}  // namespace
