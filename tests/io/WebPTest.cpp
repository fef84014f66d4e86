// WebP: our files against dwebp, cwebp's files against dwebp, alpha and profile round trips, damaged files.
#include <gtest/gtest.h>

#include "imaging/io/oxio.h"
#include "tests/io/ModernCodecTestUtil.h"

using namespace ox;
using namespace codectest;
using namespace moderntest;

namespace {

// Every test here is skipped unless libwebp is built in and both cwebp and dwebp are found; each
// test gets its own temporary directory, and Path joins a name onto it.
class WebP : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Codec(oxffWebP)) GTEST_SKIP() << "built without libwebp";
    if (!HaveTool("cwebp") || !HaveTool("dwebp")) GTEST_SKIP() << "cwebp/dwebp missing (package webp)";
  }
  TTempDir dir;
  std::string Path(const char* name) const { return dir / name; }
  // Writes the bytes to t.webp, overwriting whatever an earlier call left there, then parses the
  // PPM that dwebp prints to standard output. The result is the external decoder's picture of
  // exactly these bytes.
  TRgbImage Dwebp(const std::vector<uint8_t>& file) {
    WriteFile(Path("t.webp"), file);
    return ParsePnm(Shell("dwebp -quiet -ppm -o - " + Path("t.webp")));
  }
};

// Lossless cases use a sharp-edged test picture and MaxDiff with tolerance 0, so a single changed
// channel fails. Lossy cases use a smooth picture and MeanDiff, allowing 1.5 at quality 90 and 3
// at quality 30.
TEST_F(WebP, OurFilesDecodeInDwebpExactlyWhenLosslessAndCloselyWhenLossy) {
  // Lossless: the checks' sharp edges exactly. Lossy: gradients, by their mean difference.
  struct Case { bool lossless; int quality, method; double tolerance; } cases[] = {
      {true, 75, 4, 0}, {true, 100, 0, 0}, {false, 90, 4, 1.5}, {false, 30, 6, 3}};
  for (const auto& c : cases) {
    gfx::TDib pic = c.lossless ? TestPicture(67, 41) : SmoothPicture(67, 41);
    TIOParamsVals p;
    p.WebpLossless = c.lossless, p.WebpQuality = c.quality, p.WebpMethod = c.method;
    bool ok = false;
    const auto file = Encode(oxffWebP, pic, nullptr, p, &ok);
    ASSERT_TRUE(ok);
    EXPECT_LE(c.lossless ? MaxDiff(Dwebp(file), FromDib(pic)) : MeanDiff(Dwebp(file), FromDib(pic)), c.tolerance)
        << c.lossless << " q" << c.quality;
    // Our reader gives what dwebp gives: one library decodes both.
    const TDecoded back = Decode(oxffWebP, file);
    // This must match exactly even in the lossy cases, because both sides decode through the same
    // library.
    EXPECT_EQ(FromDib(back.dib), Dwebp(file));
    EXPECT_EQ(back.params.WebpLossless, c.lossless);
  }
}

TEST_F(WebP, CwebpFilesReadAsDwebpShowsThem) {
  gfx::TDib pic = TestPicture(50, 30);
  WriteFile(Path("in.ppm"), ToPpm(pic));
  // Three cwebp settings: lossless, quality 80, and quality 10 with sharp YUV conversion. Each run
  // overwrites c.webp before it is read.
  for (const char* opts : {"-lossless", "-q 80", "-q 10 -sharp_yuv"}) {
    bool ok = false;
    Shell(std::string("cwebp -quiet ") + opts + " " + Path("in.ppm") + " -o " + Path("c.webp"), &ok);
    ASSERT_TRUE(ok) << opts;
    const auto file = ReadFile(Path("c.webp"));
    const TDecoded d = Decode(oxffWebP, file);
    ASSERT_FALSE(d.aborted) << d.failure.Text;
    EXPECT_EQ(FromDib(d.dib), Dwebp(file)) << opts;
    EXPECT_EQ(d.params.Width, 50);
    // The PPM input has no alpha, so the decode has three samples per pixel and its mask is left
    // full.
    EXPECT_EQ(d.params.SamplesPerPixel, 3);
    EXPECT_TRUE(d.mask.Full);
  }
}

TEST_F(WebP, AlphaRoundTripsThroughTheMaskAndIsComposedWithoutOne) {
  gfx::TDib pic = TestPicture(20, 10);
  TOXMask mask;
  // Alpha ramps as x * 13, from 0 at x = 0 to 247 at x = 19. The first column is fully clear and
  // no column is fully opaque.
  mask.Allocate(20, 10, 8);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) mask.Row(y)[x] = uint8_t(x * 13);
  TIOParamsVals p;
  p.WebpLossless = true;
  const auto file = Encode(oxffWebP, pic, &mask, p);
  const TDecoded d = Decode(oxffWebP, file);
  ASSERT_FALSE(d.aborted);
  EXPECT_EQ(d.params.SamplesPerPixel, 4);
  EXPECT_EQ(FromDib(d.dib), FromDib(pic));  // exact: the colour under clear pixels is kept too
  for (int x = 0; x < 20; ++x) EXPECT_EQ(d.mask.Row(5)[x], x * 13);
  // Through the I/O component with a bare DIB: composed over the background.
  gfx::TDib bare;
  // With no mask to receive alpha, the loaded pixels are blended over the white background set
  // next. Pixel (0,0) has alpha 0, so it comes out pure white whatever colour the file stores
  // under it.
  TOrvexIO io;
  io.SetAttachedBitmap(&bare);
  io.SetBackground(gfx::RGBColor(255, 255, 255));
  TOXMemoryStream s(file);
  io.LoadFromStreamFormat(s, oxffWebP);
  ASSERT_FALSE(io.Aborted);
  EXPECT_EQ(bare.GetPixelColor(0, 0), gfx::RGBColor(255, 255, 255));  // alpha 0
}

TEST_F(WebP, ProfileAndExifOrientationAreRead) {
  gfx::TDib pic = TestPicture(6, 4);
  TIOParamsVals p;
  p.WebpLossless = true;
  p.IccProfile = {1, 2, 3, 4, 5, 6, 7, 8};
  const auto file = Encode(oxffWebP, pic, nullptr, p);
  EXPECT_EQ(Decode(oxffWebP, file, true).params.IccProfile, p.IccProfile);
  // The skip comes after the profile check, so the ICC round trip is still tested when exiftool is
  // absent.
  if (!HaveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  WriteFile(Path("o.webp"), file);
  bool ok = false;
  Shell("exiftool -q -overwrite_original -Orientation#=6 " + Path("o.webp"), &ok);
  ASSERT_TRUE(ok);
  gfx::TDib dib;
  TOrvexIO io;
  io.SetAttachedBitmap(&dib);
  io.LoadFromFile(Path("o.webp"));
  ASSERT_FALSE(io.Aborted);
  EXPECT_EQ(io.Params.ExifOrientation, 6);
  EXPECT_EQ(dib.Width(), 4);  // turned upright
  EXPECT_EQ(dib.Height(), 6);
  EXPECT_EQ(io.Params.IccProfile, p.IccProfile);
}

// Four broken inputs: the first half of the file, a copy with bytes 26 to 29 forced to 0xFF, only
// the 12-byte RIFF header, and nothing at all. Each must abort with a message that starts with
// "WebP: "; rfind from position 0 can only match at the start.
TEST_F(WebP, DetectionFindsItAndDamagedFilesEndWithAReason) {
  gfx::TDib pic = TestPicture(30, 20);
  TIOParamsVals p;
  const auto file = Encode(oxffWebP, pic, nullptr, p);
  TOXMemoryStream s(file);
  EXPECT_EQ(DetectStreamFormat(s), oxffWebP);
  std::vector<uint8_t> cut(file.begin(), file.begin() + long(file.size() / 2));
  std::vector<uint8_t> huge = file;
  huge[26] = huge[27] = huge[28] = huge[29] = 0xFF;  // VP8 frame size fields
  std::vector<uint8_t> header(file.begin(), file.begin() + 12);
  for (const auto& bad : {cut, huge, header, std::vector<uint8_t>{}}) {
    const TDecoded d = Decode(oxffWebP, bad);
    EXPECT_TRUE(d.aborted);
    EXPECT_EQ(d.failure.Text.rfind("WebP: ", 0), 0u) << d.failure.Text;
  }
}

// Saving through the I/O component to a .webp name must give a file that dwebp reads back exactly,
// since the lossless flag is set.
TEST_F(WebP, ConvertedBySavingToAWebPName) {
  gfx::TDib pic = TestPicture(16, 16);
  TOrvexIO io;
  io.SetAttachedBitmap(&pic);
  io.Params.WebpLossless = true;
  io.SaveToFile(Path("s.webp"));
  ASSERT_FALSE(io.Aborted);
  EXPECT_EQ(Dwebp(ReadFile(Path("s.webp"))), FromDib(pic));
}

}  // namespace
