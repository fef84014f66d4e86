// vantrel-convert on phone photos: upright by default, stored pixels on request, lossless turns of JPEG
// files, and colours out of an embedded profile on request.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/io/CodecTestUtil.h"
#include "tests/support/TempDir.h"
#include "tests/support/WideGamutProfile.h"

namespace {

using codectest::Shell;

// Turns a command's captured output into a string, so a value printed by exiftool can be compared
// with a literal such as "1\n".
std::string Text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
// Returns the raw std::system status with the tool's output discarded, so the tests only check it
// against 0.
int Convert(const std::string& args) {
  return std::system((std::string(VANTREL_CONVERT) + " " + args + " >/dev/null 2>&1").c_str());
}
// Gives a PNM file's dimensions as "WxH"; a 13-wide, 7-high picture gives "13x7".
std::string Size(const std::string& ppm) {
  const codectest::TRgbImage img = codectest::ParsePnm(codectest::ReadFile(ppm));
  return std::to_string(img.width) + "x" + std::to_string(img.height);
}

class ConvertPhoto : public ::testing::Test {
 protected:
  void SetUp() override {
    // Any one of the four missing tools skips the test before Jpeg or Shell runs them.
    for (const char* tool : {"cjpeg", "djpeg", "jpegtran", "exiftool"})
      if (!codectest::HaveTool(tool)) GTEST_SKIP() << tool << " missing (scripts/install-deps installs it)";
  }
  // Each call overwrites src.ppm, encodes it at quality 90, then writes the numeric EXIF
  // Orientation (-n) in place; it returns the JPEG's path.
  std::string Jpeg(const std::string& name, int w, int h, int orientation) {
    testsupport::WritePpm(dir / "src.ppm", w, h, 9);
    const std::string f = dir / name;
    EXPECT_EQ(std::system(("cjpeg -quality 90 -outfile '" + f + "' '" + (dir / "src.ppm") + "'").c_str()), 0);
    EXPECT_EQ(std::system(("exiftool -q -n -overwrite_original -Orientation=" + std::to_string(orientation) + " '" + f + "'").c_str()), 0);
    return f;
  }
  testsupport::TTempDir dir;
};

TEST_F(ConvertPhoto, UprightUnlessTheStoredPixelsAreAskedFor) {
  // Orientation 6 stores the picture a quarter turn off upright, so the upright output swaps its
  // sides: 13x7 becomes 7x13.
  const std::string in = Jpeg("portrait.jpg", 13, 7, 6);
  ASSERT_EQ(Convert("'" + in + "' '" + (dir / "up.ppm") + "'"), 0);
  EXPECT_EQ(Size(dir / "up.ppm"), "7x13");
  ASSERT_EQ(Convert("--keep-orientation '" + in + "' '" + (dir / "stored.ppm") + "'"), 0);
  EXPECT_EQ(Size(dir / "stored.ppm"), "13x7");
}

TEST_F(ConvertPhoto, QuarterTurnsOfJpegFilesAreLossless) {
  // 48x32 are whole multiples of cjpeg's default 16x16 block group, so jpegtran -perfect can turn
  // the image without dropping edge blocks.
  const std::string in = Jpeg("even.jpg", 48, 32, 1);
  // Counter-clockwise on our command line, clockwise for jpegtran.
  ASSERT_EQ(Convert("--rotate 90 '" + in + "' '" + (dir / "ours.jpg") + "'"), 0);
  ASSERT_EQ(std::system(("jpegtran -perfect -rotate 270 -outfile '" + (dir / "ref.jpg") + "' '" + in + "'").c_str()), 0);
  EXPECT_TRUE(Shell("djpeg -pnm '" + (dir / "ours.jpg") + "'") == Shell("djpeg -pnm '" + (dir / "ref.jpg") + "'"));
  // The turned file must carry orientation 1, or a viewer would turn it a second time.
  EXPECT_EQ(Text(Shell("exiftool -s3 -n -Orientation '" + (dir / "ours.jpg") + "'")), "1\n");

  // A photo stored on its side, turned a quarter back: its blocks are then just copied, upright.
  const std::string side = Jpeg("side.jpg", 48, 32, 6);
  ASSERT_EQ(Convert("--rotate 90 '" + side + "' '" + (dir / "back.jpg") + "'"), 0);
  // djpeg ignores EXIF, so equal pixels mean the stored blocks were copied unchanged.
  EXPECT_TRUE(Shell("djpeg -pnm '" + (dir / "back.jpg") + "'") == Shell("djpeg -pnm '" + side + "'"));

  // Edge blocks a turn would cut: the picture is encoded anew, never cut.
  const std::string odd = Jpeg("odd.jpg", 45, 29, 1);
  ASSERT_EQ(Convert("--rotate 90 --flip h '" + odd + "' '" + (dir / "odd-out.jpg") + "'"), 0);
  // 45x29 leaves partial edge blocks; the swapped size 29x45 shows nothing was trimmed.
  EXPECT_EQ(Text(Shell("exiftool -s3 -ImageSize '" + (dir / "odd-out.jpg") + "'")), "29x45\n");
}

TEST_F(ConvertPhoto, ToSrgbConvertsAndDropsTheProfile) {
  const std::vector<uint8_t> profile = testsupport::WideGamutProfile();
  // An empty profile means Little CMS was not available when the tests were built.
  if (profile.empty()) GTEST_SKIP() << "Little CMS 2 missing";
  const std::string in = Jpeg("wide.jpg", 16, 16, 1), icc = dir / "wide.icc";
  codectest::WriteFile(icc, profile);
  ASSERT_EQ(std::system(("exiftool -q -overwrite_original '-ICC_Profile<=" + icc + "' '" + in + "'").c_str()), 0);
  ASSERT_EQ(Convert("'" + in + "' '" + (dir / "kept.jpg") + "'"), 0);
  // Without --to-srgb, the embedded profile passes through byte for byte.
  EXPECT_EQ(Shell("exiftool -b -ICC_Profile '" + (dir / "kept.jpg") + "'"), profile);
  ASSERT_EQ(Convert("--to-srgb '" + in + "' '" + (dir / "srgb.jpg") + "'"), 0);
  EXPECT_TRUE(Shell("exiftool -b -ICC_Profile '" + (dir / "srgb.jpg") + "'").empty());
  ASSERT_EQ(Convert("'" + in + "' '" + (dir / "as-is.ppm") + "'"), 0);
  ASSERT_EQ(Convert("--to-srgb '" + in + "' '" + (dir / "converted.ppm") + "'"), 0);
  // The converted pixels must differ from the unconverted ones, which shows the profile was
  // applied.
  EXPECT_NE(codectest::ReadFile(dir / "as-is.ppm"), codectest::ReadFile(dir / "converted.ppm"));
}

}  // namespace
