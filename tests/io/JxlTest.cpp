// JPEG XL: files from cjxl read back exactly (lossless, 8 and 16 bits, alpha) and as djxl shows them (lossy);
// our files decode in djxl exactly (lossless) or within a tolerance (lossy).
#include <gtest/gtest.h>

#include "imaging/io/JXLOptions.h"
#include "imaging/io/oxio.h"
#include "tests/io/ModernCodecTestUtil.h"

using namespace ox;
using namespace codectest;
using namespace moderntest;

namespace {

// Fixture: SetUp skips the tests when the codec or the outside tools are missing, then writes
// src.png from a 37x23 picture with a mask as its alpha, for cjxl to read; each test compares its
// results with pic and mask.
class Jxl : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Codec(oxffJXL)) GTEST_SKIP() << "built without libjxl";
    if (!HaveTool("cjxl") || !HaveTool("djxl") || !HaveTool("convert"))
      GTEST_SKIP() << "cjxl/djxl (libjxl-tools) or ImageMagick missing";
    pic = TestPicture(37, 23);
    mask.Allocate(37, 23, 8);
    // Each mask row holds x*7, which peaks at 36*7 = 252, so every value fits a byte exactly and
    // the alpha can be checked column by column.
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) mask.Row(y)[x] = uint8_t(x * 7);
    TOXFileStream out(Path("src.png"), fmCreate);
    TIOParamsVals p;
    TProgressRec progress;
    // src.png has to exist before any test calls Cjxl on it.
    RunCodecWrite(*BuiltInCodec(oxffPNG), oxffPNG, out, pic, p, progress, &mask);
  }
  TTempDir dir;
  gfx::TDib pic;
  TOXMask mask;
  std::string Path(const std::string& name) const { return dir / name; }
  // Every call writes to the same o.jxl and overwrites it, so a test that runs djxl on that path
  // must do so before its next Cjxl call.
  std::vector<uint8_t> Cjxl(const std::string& input, const std::string& options) {
    bool ok = false;
    Shell("cjxl --quiet " + options + " " + input + " " + Path("o.jxl"), &ok);
    EXPECT_TRUE(ok) << options;
    return ReadFile(Path("o.jxl"));
  }
};

TEST_F(Jxl, LosslessFilesOfEightAndSixteenBitsReadExactlyWithAlpha) {
  bool ok = false;
  // PNG64 forces a 16-bit RGBA file, so the loop below covers both sample depths from one picture.
  Shell("convert " + Path("src.png") + " -depth 16 PNG64:" + Path("src16.png"), &ok);
  ASSERT_TRUE(ok);
  for (const char* source : {"src.png", "src16.png"}) {
    const auto file = Cjxl(Path(source), "-d 0");
    TOXMemoryStream s(file);
    EXPECT_EQ(DetectStreamFormat(s), oxffJXL);
    const TDecoded d = Decode(oxffJXL, file);
    ASSERT_FALSE(d.aborted) << d.failure.Text;
    // Index 3 tells the two names apart: "src16.png"[3] is '1' while "src.png"[3] is '.'.
    EXPECT_EQ(d.params.BitsPerSample, source[3] == '1' ? 16 : 8);
    EXPECT_EQ(d.params.SamplesPerPixel, 4);
    EXPECT_EQ(FromDib(d.dib), FromDib(pic)) << source;
    for (int x = 0; x < 37; ++x) EXPECT_EQ(d.mask.Row(11)[x], x * 7);
  }
  // A picture that names no colours is sRGB, which needs no profile.
  Shell("convert " + Path("src.png") + " -alpha off " + Path("src.ppm"), &ok);
  ASSERT_TRUE(ok);
  // Passing true asks for the parameters only, which is enough to see whether a profile was
  // stored.
  EXPECT_TRUE(Decode(oxffJXL, Cjxl(Path("src.ppm"), "-d 0"), true).params.IccProfile.empty());
}

TEST_F(Jxl, LossyFilesReadAsDjxlShowsThem) {
  const gfx::TDib smooth = SmoothPicture(37, 23);
  WriteFile(Path("smooth.ppm"), ToPpm(smooth));
  const auto file = Cjxl(Path("smooth.ppm"), "-d 1.5");
  const TDecoded d = Decode(oxffJXL, file);
  ASSERT_FALSE(d.aborted) << d.failure.Text;
  bool ok = false;
  Shell("djxl " + Path("o.jxl") + " " + Path("d.ppm"), &ok);
  ASSERT_TRUE(ok);
  // One library decodes both; djxl rounds its own float output.
  EXPECT_LE(MaxDiff(FromDib(d.dib), ParsePnm(ReadFile(Path("d.ppm")))), 1);
  EXPECT_LE(MeanDiff(FromDib(d.dib), FromDib(smooth)), 2);
}

TEST_F(Jxl, OurLosslessFilesRoundTripExactlyWithAlphaAndDecodeInDjxl) {
  TIOParamsVals p;
  p.JxlLossless = true;
  p.JxlEffort = 3;
  bool ok = false;
  const auto file = Encode(oxffJXL, pic, &mask, p, &ok);
  ASSERT_TRUE(ok);
  const TDecoded d = Decode(oxffJXL, file);
  ASSERT_FALSE(d.aborted) << d.failure.Text;
  EXPECT_EQ(FromDib(d.dib), FromDib(pic));
  // Rows 0, 11 and 22 are the first, middle and last rows, so the alpha is checked across the
  // whole height.
  for (int y : {0, 11, 22})
    for (int x = 0; x < 37; ++x) ASSERT_EQ(d.mask.Row(y)[x], x * 7) << x << "," << y;
  WriteFile(Path("ours.jxl"), file);
  Shell("djxl " + Path("ours.jxl") + " " + Path("ours.png"), &ok);
  ASSERT_TRUE(ok);
  const TDecoded theirs = ReadPng(Path("ours.png"));
  EXPECT_EQ(FromDib(theirs.dib), FromDib(pic));
  // The last column is x = 36, so its alpha must be 252.
  EXPECT_EQ(theirs.mask.Row(11)[36], 36 * 7);
  // Without a mask the file has no alpha channel at all.
  const TDecoded opaque = Decode(oxffJXL, Encode(oxffJXL, pic, nullptr, p), true);
  EXPECT_EQ(opaque.params.SamplesPerPixel, 3);
}

TEST_F(Jxl, OurLossyFilesFollowTheDistanceAndDecodeInDjxlAsInOurReader) {
  gfx::TDib smooth = SmoothPicture(64, 48);
  // Starting at SIZE_MAX lets the first case pass the size check; each later, larger distance must
  // give a strictly smaller file.
  size_t previous = SIZE_MAX;
  // Lossy, the gradients stay within a mean difference that grows with the distance; the file shrinks.
  struct Case { double distance, tolerance; } cases[] = {{0.5, 1.5}, {2.0, 3}, {8.0, 8}};
  for (const auto& c : cases) {
    TIOParamsVals p;
    p.JxlDistance = c.distance;
    bool ok = false;
    const auto file = Encode(oxffJXL, smooth, nullptr, p, &ok);
    ASSERT_TRUE(ok);
    EXPECT_LT(file.size(), previous) << c.distance;
    previous = file.size();
    WriteFile(Path("lossy.jxl"), file);
    Shell("djxl " + Path("lossy.jxl") + " " + Path("lossy.ppm"), &ok);
    ASSERT_TRUE(ok);
    const TDecoded d = Decode(oxffJXL, file);
    ASSERT_FALSE(d.aborted) << d.failure.Text;
    EXPECT_LE(MaxDiff(FromDib(d.dib), ParsePnm(ReadFile(Path("lossy.ppm")))), 1) << c.distance;
    EXPECT_LE(MeanDiff(FromDib(d.dib), FromDib(smooth)), c.tolerance) << c.distance;
  }
}

TEST(JxlOptions, QualityMapsOntoTheDistanceScale) {
  struct Case { int quality; double distance; } cases[] = {
      {90, 1.0}, {75, 2.35}, {30, 6.4}, {0, 25.0}, {-5, 25.0}, {100, kJxlDistanceMin}};
  // The cases show the clamping: -5 gives the same distance as 0, and 100 reaches kJxlDistanceMin.
  for (const auto& c : cases) EXPECT_NEAR(JxlDistanceOfQuality(c.quality), c.distance, 1e-9) << c.quality;
  // No step back anywhere, the seam at 30 included.
  for (int q = 1; q < 100; ++q) EXPECT_LT(JxlDistanceOfQuality(q), JxlDistanceOfQuality(q - 1)) << q;
}

TEST_F(Jxl, DamagedFilesEndWithAReason) {
  const auto file = Cjxl(Path("src.png"), "-d 0");
  // The first half of a valid file stands for a truncated download.
  std::vector<uint8_t> cut(file.begin(), file.begin() + long(file.size() / 2));
  std::vector<uint8_t> huge = {0xFF, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // There are four inputs: the truncated file, a ten-byte header, a two-byte header and an empty
  // vector; each one must abort.
  for (const auto& bad : {cut, huge, std::vector<uint8_t>{0xFF, 0x0A}, std::vector<uint8_t>{}}) {
    const TDecoded d = Decode(oxffJXL, bad);
    EXPECT_TRUE(d.aborted);
    // rfind with position 0 matches only at the start, so this checks that the failure text begins
    // with the prefix.
    EXPECT_EQ(d.failure.Text.rfind("JPEG XL: ", 0), 0u) << d.failure.Text;
  }
}

}  // namespace
