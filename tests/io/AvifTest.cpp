// AVIF through libavif: the rotation and mirror boxes against libheif (which applies them to the colours
// itself), and frames larger than the image their boxes declare.
#include <gtest/gtest.h>

#include <algorithm>

#include "imaging/io/AVIFFilt.h"
#include "imaging/io/HEIFFilt.h"
#include "imaging/io/oxio.h"
#include "imaging/proc/oxorient.h"
#include "tests/io/ModernCodecTestUtil.h"

using namespace ox;
using namespace codectest;
using namespace moderntest;

namespace {

TDecoded DecodeWith(const TBuiltInCodec& codec, const std::vector<uint8_t>& bytes, bool paramsOnly = false) {
  TDecoded d;
  TOXMemoryStream s(bytes);
  TProgressRec progress;
  TReadCall call{s, paramsOnly ? nullptr : &d.dib, d.params, progress};
  call.ParamsOnly = paramsOnly;
  call.AlphaMask = &d.mask;
  d.failure = RunCodecRead(codec, oxffAVIF, call);
  d.aborted = progress.IsAborted();
  return d;
}

class AvifOverLibavif : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!avif_.Read || !heif_.Read) GTEST_SKIP() << "built without libavif or libheif";
    if (!HaveTool("avifenc")) GTEST_SKIP() << "avifenc missing (libavif-bin)";
  }
  std::string Path(const std::string& name) const { return dir_ / name; }
  // Colours and an alpha ramp, both different in every corner, so that each turn shows.
  void WriteSource(int w, int h, bool alpha = true) {
    gfx::TDib pic = TestPicture(w, h);
    TOXMask mask;
    mask.Allocate(w, h, 8);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) mask.Row(y)[x] = uint8_t(255 - (x * 180 / w) - (y * 60 / h));
    TOXFileStream out(Path("src.png"), fmCreate);
    TIOParamsVals p;
    TProgressRec progress;
    RunCodecWrite(*BuiltInCodec(oxffPNG), oxffPNG, out, pic, p, progress, alpha ? &mask : nullptr);
  }
  std::vector<uint8_t> Encode(const std::string& options) {
    bool ok = false;
    Shell("avifenc " + options + " " + Path("src.png") + " " + Path("a.avif"), &ok);
    EXPECT_TRUE(ok) << options;
    return ReadFile(Path("a.avif"));
  }
  TBuiltInCodec avif_ = AvifCodec(), heif_ = HeifCodec(true);
  TTempDir dir_;
};

// An opaque picture is converted straight into the rows: row by row when no chroma is shared between rows,
// whole and turned over otherwise; either way as avifdec converts it.
TEST_F(AvifOverLibavif, OpaquePicturesOfEveryLayoutAreConvertedAsAvifdecConvertsThem) {
  if (!HaveTool("avifdec")) GTEST_SKIP() << "avifdec missing (libavif-bin)";
  WriteSource(37, 23, false);
  const char* const cases[] = {"-l", "-l -d 10", "-y 400", "-y 420 --min 20 --max 30", "-y 422 -d 12", "-y 420 -d 10"};
  for (const char* options : cases) {
    SCOPED_TRACE(options);
    const auto file = Encode(options);
    bool ok = false;
    Shell("avifdec -d 8 " + Path("a.avif") + " " + Path("dec.png"), &ok);
    ASSERT_TRUE(ok);
    const TDecoded ours = DecodeWith(avif_, file);
    ASSERT_FALSE(ours.aborted) << ours.failure.Text;
    EXPECT_EQ(FromDib(ours.dib), FromDib(ReadPng(Path("dec.png")).dib));
    EXPECT_TRUE(ours.mask.Full);
  }
}

// libheif turns the colours but leaves the alpha plane as stored: the mask is checked against the source's,
// turned the way the colours were.
TEST_F(AvifOverLibavif, EveryTurnAndMirrorShowsAsLibheifShowsItWithTheAlphaTurnedAlong) {
  WriteSource(30, 20);
  const TDecoded source = ReadPng(Path("src.png"));
  const char* const mirrors[] = {"", " --imir 0", " --imir 1"};
  for (int turns = 0; turns < 4; ++turns)
    for (const char* mirror : mirrors) {
      const std::string options = "--irot " + std::to_string(turns) + mirror;
      SCOPED_TRACE(options);
      const auto file = Encode("-l " + options);
      const TDecoded ours = DecodeWith(avif_, file), theirs = DecodeWith(heif_, file);
      ASSERT_FALSE(ours.aborted) << ours.failure.Text;
      ASSERT_FALSE(theirs.aborted) << theirs.failure.Text;
      ASSERT_EQ(FromDib(ours.dib), FromDib(theirs.dib));
      int orientation = 1;
      for (int o = kOrientationUpright; o <= kOrientationLast; ++o) {
        gfx::TDib turned(source.dib);
        OrientUpright(turned, nullptr, o);
        if (FromDib(turned) == FromDib(theirs.dib)) orientation = o;
      }
      TOXMask alpha;
      alpha.Assign(&source.mask);
      OrientAlpha(alpha, orientation);
      ASSERT_EQ(ours.mask.Width, alpha.Width);
      ASSERT_EQ(ours.mask.Height, alpha.Height);
      int worst = 0;
      for (int y = 0; y < alpha.Height; ++y)
        for (int x = 0; x < alpha.Width; ++x) worst = std::max(worst, std::abs(ours.mask.GetPixel(x, y) - alpha.GetPixel(x, y)));
      EXPECT_EQ(worst, 0) << "orientation " << orientation;
      // The record read alone gives the sides as shown, and no orientation left to apply.
      const TDecoded params = DecodeWith(avif_, file, true);
      EXPECT_EQ(params.params.Width, ours.dib.Width());
      EXPECT_EQ(params.params.Height, ours.dib.Height());
      EXPECT_EQ(params.params.ExifOrientation, 1);
    }
}

// An image box far smaller than the frame, and one past any sensible size (whose area overflows 32 bits).
TEST_F(AvifOverLibavif, AFrameLargerThanItsImageBoxIsRefused) {
  // Far more than the coder's padding around the 8 x 8 the box is made to say.
  WriteSource(320, 240);
  const auto file = Encode("-l");
  // The image-spatial-extent box, after its version and flags: width, height (32 bits each, big-endian).
  const char kIspe[] = "ispe";
  const auto at = std::search(file.begin(), file.end(), kIspe, kIspe + 4);
  ASSERT_NE(at, file.end());
  const size_t sizes = size_t(at - file.begin()) + 8;
  struct Case { uint32_t side; } cases[] = {{8}, {0xB8B8B8B8u}};
  for (const auto& c : cases) {
    auto bad = file;
    for (int i = 0; i < 4; ++i) bad[sizes + size_t(i)] = bad[sizes + 4 + size_t(i)] = uint8_t(c.side >> (24 - 8 * i));
    const TDecoded d = DecodeWith(avif_, bad);
    EXPECT_TRUE(d.aborted) << c.side;
    EXPECT_EQ(d.failure.Text.rfind("AVIF: ", 0), 0u) << d.failure.Text;
    // Refused before the frame was built, not when it came out the wrong size.
    EXPECT_EQ(d.failure.Text.find("does not match"), std::string::npos) << d.failure.Text;
  }
}

}  // namespace
