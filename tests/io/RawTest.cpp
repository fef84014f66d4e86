// Camera RAW: a small DNG made here (a Bayer mosaic with an optional JPEG preview) read through LibRaw, against
// dcraw_emu; the preview path, orientation and camera values, damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "imaging/io/oxio.h"
#include "tests/io/ModernCodecTestUtil.h"
#include "tests/support/DngSample.h"

using namespace ox;
using namespace codectest;
using namespace moderntest;

namespace {

using dngsample::kH;
using dngsample::kW;

// The sample DNG, with a JPEG of `preview` when there is one.
std::vector<uint8_t> MakeDng(const gfx::TDib* preview, int orientation) {
  if (!preview) return dngsample::MakeDng({}, 0, 0, orientation);
  gfx::TDib copy = *preview;
  TIOParamsVals p;
  p.JpegQuality = 95;
  const auto jpeg = Encode(oxffJPEG, copy, nullptr, p);  // not a registered codec: the built-in one
  return dngsample::MakeDng(jpeg, preview->Width(), preview->Height(), orientation);
}

class Raw : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Codec(oxffRAW)) GTEST_SKIP() << "built without LibRaw";
  }
  TTempDir dir;
  std::string Path(const std::string& name) const { return dir / name; }
};

TEST_F(Raw, FullDecodeMatchesDcrawEmuAndIsTurnedByItsOrientation) {
  if (!HaveTool("dcraw_emu")) GTEST_SKIP() << "dcraw_emu missing (libraw-bin)";
  WriteFile(Path("m.dng"), MakeDng(nullptr, 6));
  bool ok = false;
  Shell("dcraw_emu -w -t 0 " + Path("m.dng"), &ok);
  ASSERT_TRUE(ok);
  const TRgbImage tool = ParsePnm(ReadFile(Path("m.dng.ppm")));
  ASSERT_GT(tool.width, 0);
  gfx::TDib dib;
  TOrvexIO io;
  io.SetAttachedBitmap(&dib);
  io.Params.RawFullDecode = true;
  io.LoadFromFile(Path("m.dng"));
  ASSERT_FALSE(io.Aborted) << io.Failure.Text;
  EXPECT_EQ(io.Params.ExifOrientation, 6);
  EXPECT_EQ(io.Params.ExifMake, "Vantrel");
  EXPECT_EQ(io.Params.ExifModel, "Test Camera");
  // Turned back to the sensor's layout, our picture is dcraw_emu's unturned one.
  io.AutoOrient = false;
  io.LoadFromFile(Path("m.dng"));
  ASSERT_FALSE(io.Aborted);
  EXPECT_EQ(FromDib(dib), tool);
  io.AutoOrient = true;
  io.LoadFromFile(Path("m.dng"));
  EXPECT_EQ(dib.Width(), tool.height);
  EXPECT_EQ(dib.Height(), tool.width);
}

TEST_F(Raw, ThePreviewIsReadUnlessTheFullDecodeIsAskedFor) {
  gfx::TDib preview(32, 24, gfx::TPixelFormat::pf24bit);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) preview.SetPixelColor(x, y, gfx::RGBColor(uint8_t(x * 8), 40, uint8_t(y * 10)));
  WriteFile(Path("p.dng"), MakeDng(&preview, 1));
  gfx::TDib dib;
  TOrvexIO io;
  io.SetAttachedBitmap(&dib);
  io.LoadFromFile(Path("p.dng"));
  ASSERT_FALSE(io.Aborted) << io.Failure.Text;
  EXPECT_EQ(dib.Width(), 32);
  EXPECT_LE(MaxDiff(FromDib(dib), FromDib(preview)), 12);  // a JPEG of quality 95
  io.Params.RawFullDecode = true;
  io.LoadFromFile(Path("p.dng"));
  ASSERT_FALSE(io.Aborted) << io.Failure.Text;
  EXPECT_EQ(dib.Width(), kW);
}

TEST_F(Raw, DamagedFilesEndWithAReason) {
  const auto file = MakeDng(nullptr, 1);
  std::vector<uint8_t> cut(file.begin(), file.begin() + 200);
  std::vector<uint8_t> noise(4000, 0x5A);
  for (const auto& bad : {cut, noise, std::vector<uint8_t>{}}) {
    const TDecoded d = Decode(oxffRAW, bad);
    EXPECT_TRUE(d.aborted);
    EXPECT_EQ(d.failure.Text.rfind("RAW: ", 0), 0u) << d.failure.Text;
  }
}

}  // namespace
