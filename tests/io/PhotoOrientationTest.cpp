// Photos shown upright: the eight EXIF orientations on loads, on saves (orientation 1, new size) and off.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "imaging/io/oxexif.h"
#include "imaging/io/oxio.h"
#include "tests/io/CodecTestUtil.h"
#include "tests/support/TempDir.h"

using namespace ox;

namespace {

// Where the stored pixel (x, y) of a w x h picture shows, read off the tag's own definition: which side
// row 0 and column 0 of the stored picture lie on.
struct TPlace {
  int x, y;
};
TPlace Displayed(int o, int x, int y, int w, int h) {
  switch (o) {
    case 1: return {x, y};              // row 0 top, column 0 left
    case 2: return {w - 1 - x, y};      // top, right
    case 3: return {w - 1 - x, h - 1 - y};  // bottom, right
    case 4: return {x, h - 1 - y};      // bottom, left
    case 5: return {y, x};              // row 0 left, column 0 top
    case 6: return {h - 1 - y, x};      // right, top
    case 7: return {h - 1 - y, w - 1 - x};  // right, bottom
    default: return {y, w - 1 - x};     // 8: left, bottom
  }
}

std::string Sh(const std::string& command) {
  const auto out = codectest::Shell(command);
  return std::string(out.begin(), out.end());
}

struct TLoaded {
  gfx::TDib dib;
  TOrvexIO io;
  TLoaded(const std::string& file, bool orient) {
    io.SetAttachedBitmap(&dib);
    io.AutoOrient = orient;
    io.LoadFromFile(file);
  }
};

bool SamePixel(const gfx::TDib& a, int ax, int ay, const gfx::TDib& b, int bx, int by) {
  const uint8_t* p = a.ScanLine(ay) + ax * 3;
  const uint8_t* q = b.ScanLine(by) + bx * 3;
  return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
}

class PhotoOrientation : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!codectest::HaveTool("exiftool") || !codectest::HaveTool("cjpeg"))
      GTEST_SKIP() << "exiftool or cjpeg missing (scripts/install-deps installs them)";
    // Non-square, odd sides, so that every turn and mirror is told apart.
    testsupport::WritePpm(dir / "src.ppm", kW, kH, 7);
    ASSERT_EQ(std::system(("cjpeg -quality 95 -outfile '" + (dir / "plain.jpg") + "' '" + (dir / "src.ppm") + "'").c_str()), 0);
  }
  // A copy of the plain JPEG tagged with orientation o (and the EXIF picture size of the stored pixels).
  std::string Tagged(int o) {
    const std::string f = dir / ("o" + std::to_string(o) + ".jpg");
    std::filesystem::copy_file(dir / "plain.jpg", f, std::filesystem::copy_options::overwrite_existing);
    const std::string cmd = "exiftool -q -n -overwrite_original -Orientation=" + std::to_string(o) +
                            " -ExifImageWidth=" + std::to_string(kW) + " -ExifImageHeight=" + std::to_string(kH) + " '" + f + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return f;
  }
  static constexpr int kW = 13, kH = 7;
  testsupport::TTempDir dir;
};

TEST_F(PhotoOrientation, EveryOrientationLoadsUprightAndOffKeepsTheStoredPixels) {
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE("orientation " + std::to_string(o));
    const std::string f = Tagged(o);
    TLoaded stored(f, false), upright(f, true);
    ASSERT_FALSE(stored.io.Aborted);
    ASSERT_FALSE(upright.io.Aborted);
    EXPECT_EQ(stored.dib.Width(), kW);
    EXPECT_EQ(upright.io.Params.ExifOrientation, o);  // the record keeps the file's value
    const bool swapped = o >= 5;
    ASSERT_EQ(upright.dib.Width(), swapped ? kH : kW);
    ASSERT_EQ(upright.dib.Height(), swapped ? kW : kH);
    EXPECT_EQ(upright.io.Params.Width, upright.dib.Width());
    EXPECT_EQ(upright.io.OrientedFrom, o);
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const TPlace d = Displayed(o, x, y, kW, kH);
        wrong += !SamePixel(stored.dib, x, y, upright.dib, d.x, d.y);
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(PhotoOrientation, SavedUprightWithOrientationOneAndTheNewSize) {
  const std::string f = Tagged(6), out = dir / "saved.jpg";
  TLoaded upright(f, true);
  ASSERT_FALSE(upright.io.Aborted);
  upright.io.SaveToFile(out);
  ASSERT_FALSE(upright.io.Aborted);
  EXPECT_EQ(Sh("exiftool -s3 -n -Orientation '" + out + "'"), "1\n");
  EXPECT_EQ(Sh("exiftool -s3 -n -ExifImageWidth -ExifImageHeight '" + out + "'"),
            std::to_string(kH) + "\n" + std::to_string(kW) + "\n");
  // Read back by anyone, the saved file shows as the original did: no second turn.
  TLoaded back(out, true);
  EXPECT_EQ(back.io.Params.ExifOrientation, 1);
  EXPECT_EQ(back.dib.Width(), kH);
  EXPECT_EQ(back.io.OrientedFrom, 1);
}

TEST_F(PhotoOrientation, TheViewerOptionTurnsItOffEverywhere) {
  const std::string f = Tagged(8);
  ExifAutoOrient = false;
  TLoaded off(f, true);
  ExifAutoOrient = true;
  TLoaded on(f, true);
  EXPECT_EQ(off.dib.Width(), kW);
  EXPECT_EQ(on.dib.Width(), kH);
}

TEST_F(PhotoOrientation, ATiffSavedFromAPhotoKeepsItsCameraAndExposure) {
  const std::string f = Tagged(6), tif = dir / "photo.tif";
  ASSERT_EQ(std::system(("exiftool -q -overwrite_original -Make=Maker -Model='Camera 7' -Copyright='Ann' "
                         "-ExposureTime=1/125 -FNumber=4 -ISO=200 -FocalLength=47 -ExposureCompensation=-0.7 "
                         "'-DateTimeOriginal=2026:05:01 10:11:12' -LensModel='Lens 24-70' '" + f + "'").c_str()), 0);
  TLoaded jpeg(f, true);
  ASSERT_FALSE(jpeg.io.Aborted);
  jpeg.io.SaveToFile(tif);
  ASSERT_FALSE(jpeg.io.Aborted);
  // Another reader finds every value where the EXIF standard puts it, and nothing TIFF does not allow.
  EXPECT_EQ(Sh("exiftool -s -s -s -IFD0:Make -IFD0:Model -IFD0:Copyright -ExifIFD:ExposureTime -ExifIFD:FNumber "
               "-ExifIFD:ISO -ExifIFD:FocalLength -ExifIFD:ExposureCompensation -ExifIFD:DateTimeOriginal "
               "-ExifIFD:LensModel '" + tif + "'"),
            "Maker\nCamera 7\nAnn\n1/125\n4.0\n200\n47.0 mm\n-0.7\n2026:05:01 10:11:12\nLens 24-70\n");
  EXPECT_EQ(Sh("exiftool -s -s -s -validate -warning -a '" + tif + "'"), "OK\n");
  TLoaded back(tif, true);
  ASSERT_FALSE(back.io.Aborted);
  EXPECT_EQ(back.dib.Width(), kH);  // no second turn
  const TIOParamsVals& a = jpeg.io.Params;
  const TIOParamsVals& b = back.io.Params;
  EXPECT_EQ(b.ExifMake, a.ExifMake);
  EXPECT_EQ(b.ExifCopyright, "Ann");
  EXPECT_DOUBLE_EQ(b.ExifExposureTime, a.ExifExposureTime);
  EXPECT_DOUBLE_EQ(b.ExifFNumber, a.ExifFNumber);
  EXPECT_EQ(b.ExifISOSpeedRatings, a.ExifISOSpeedRatings);
  EXPECT_NEAR(b.ExifExposureBiasValue, a.ExifExposureBiasValue, 1e-4);
  EXPECT_EQ(b.ExifDateTimeOriginal, a.ExifDateTimeOriginal);
  EXPECT_EQ(b.ExifLensModel, a.ExifLensModel);
  EXPECT_EQ(b.ExifExifVersion, a.ExifExifVersion);

  // A picture that never had a camera writes no EXIF directory.
  const std::string plain = dir / "plain.tif";
  TLoaded ppm(dir / "src.ppm", true);
  ppm.io.SaveToFile(plain);
  EXPECT_EQ(Sh("exiftool -s -s -s -ExifIFD:all '" + plain + "'"), "");
}

TEST(ExifValues, PatchesShortsAndLongsInBothDirectoriesOnly) {
  // II, IFD0 at 8 with Orientation (SHORT) and the EXIF pointer; the EXIF IFD with PixelXDimension (LONG)
  // and PixelYDimension as a pair of SHORTs (count 2), which is not a single value and stays.
  std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put16 = [&](uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
  auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  put16(2);
  put16(0x0112), put16(3), put32(1), put16(6), put16(0);
  put16(0x8769), put16(4), put32(1), put32(8 + 2 + 24 + 4);
  put32(0);
  put16(2);
  put16(0xA002), put16(4), put32(1), put32(4000);
  put16(0xA003), put16(3), put32(2), put16(3000), put16(0);
  put32(0);
  std::vector<uint8_t> patched = b;
  ASSERT_TRUE(SetExifValues(patched, {{kExifTagOrientation, 1}, {kExifTagPixelXDimension, 77}, {kExifTagPixelYDimension, 55}}));
  std::vector<uint8_t> expected = b;
  expected[6 + 8 + 2 + 8] = 1;                               // orientation
  expected[6 + 38 + 2 + 8] = 77, expected[6 + 38 + 2 + 9] = 0;  // PixelXDimension, low bytes
  expected[6 + 38 + 2 + 10] = 0, expected[6 + 38 + 2 + 11] = 0;
  EXPECT_EQ(patched, expected);

  // Truncated and foreign blocks: refused or patched only where the bytes are there, never read past.
  for (size_t n = 0; n < b.size(); ++n) {
    std::vector<uint8_t> cut(b.begin(), b.begin() + long(n));
    SetExifValues(cut, {{kExifTagOrientation, 1}});
    EXPECT_EQ(cut.size(), n);
  }
  std::vector<uint8_t> foreign = {'J', 'F', 'I', 'F', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
  EXPECT_FALSE(SetExifValues(foreign, {{kExifTagOrientation, 1}}));
}

}  // namespace
