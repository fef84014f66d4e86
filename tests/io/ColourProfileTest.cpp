// Embedded colour profiles: JPEG chunks joined and kept on a re-save, and pixels converted as Little CMS's
// own tool converts them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#if __has_include(<lcms2.h>)
#define TEST_HAVE_LCMS2 1
#endif

#include "imaging/io/oxiccprofile.h"
#include "imaging/io/oxio.h"
#include "imaging/proc/oxcolourmanage.h"
#include "platform/colour/ColourTransform.h"
#include "tests/io/CodecTestUtil.h"
#include "tests/support/TempDir.h"
#include "tests/support/WideGamutProfile.h"

using namespace ox;

namespace {

std::vector<uint8_t> Chunk(int seq, int count, const std::vector<uint8_t>& part) {
  std::vector<uint8_t> d = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, uint8_t(seq), uint8_t(count)};
  d.insert(d.end(), part.begin(), part.end());
  return d;
}

TEST(JpegIcc, ChunksJoinInSequenceOrderOrNotAtAll) {
  const std::vector<uint8_t> a = {1, 2, 3}, b = {4, 5}, c = {6};
  const struct {
    const char* name;
    std::vector<std::vector<uint8_t>> chunks;
    std::vector<uint8_t> expected;
  } cases[] = {
      {"one chunk", {Chunk(1, 1, a)}, a},
      {"out of order", {Chunk(3, 3, c), Chunk(1, 3, a), Chunk(2, 3, b)}, {1, 2, 3, 4, 5, 6}},
      {"one missing", {Chunk(1, 3, a), Chunk(3, 3, c)}, {}},
      {"repeated", {Chunk(1, 2, a), Chunk(1, 2, a)}, {}},
      {"counts disagree", {Chunk(1, 2, a), Chunk(2, 3, b)}, {}},
      {"sequence zero", {Chunk(0, 1, a)}, {}},
      {"none", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOXMarkerList m;
    m.Add(0xE1, "Exif\0\0", 6);
    for (const auto& chunk : c.chunks) m.Add(kIccMarker, chunk.data(), chunk.size());
    EXPECT_EQ(JpegIccProfile(m), c.expected);
    RemoveJpegIccProfile(m);
    EXPECT_EQ(m.Count(), 1);
  }
}

#ifdef TEST_HAVE_LCMS2

class ColourProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::ColourManagementBuilt()) GTEST_SKIP() << "built without Little CMS 2";
    profile = testsupport::WideGamutProfile();
    ASSERT_FALSE(profile.empty());
  }
  std::vector<uint8_t> profile;
  testsupport::TTempDir dir;
};

TEST_F(ColourProfile, KeptByteForByteThroughLoadAndSave) {
  testsupport::WritePpm(dir / "src.ppm", 16, 8);
  gfx::TDib dib;
  TOrvexIO io;
  io.SetAttachedBitmap(&dib);
  io.LoadFromFile(dir / "src.ppm");
  ASSERT_FALSE(io.Aborted);
  // Split in two chunks, as writers do for large profiles.
  const size_t half = profile.size() / 2;
  io.Params.JpegMarkers.Add(kIccMarker, Chunk(1, 2, {profile.begin(), profile.begin() + long(half)}).data(), half + 14);
  io.Params.JpegMarkers.Add(kIccMarker, Chunk(2, 2, {profile.begin() + long(half), profile.end()}).data(),
                            profile.size() - half + 14);
  io.SaveToFile(dir / "tagged.jpg");
  ASSERT_FALSE(io.Aborted);
  for (const char* name : {"tagged.jpg", "resaved.jpg"}) {
    SCOPED_TRACE(name);
    io.LoadFromFile(dir / name);
    ASSERT_FALSE(io.Aborted);
    EXPECT_EQ(io.Params.IccProfile, profile);
    io.SaveToFile(dir / "resaved.jpg");
  }
  if (codectest::HaveTool("exiftool")) {
    const auto out = codectest::Shell("exiftool -b -ICC_Profile '" + (dir / "resaved.jpg") + "'");
    EXPECT_EQ(out, profile);
  }
}

TEST_F(ColourProfile, PngAndTiffCarryItBackAndForth) {
  testsupport::WritePpm(dir / "src.ppm", 12, 6);
  for (const char* name : {"p.png", "p.tif"}) {
    SCOPED_TRACE(name);
    gfx::TDib dib;
    TOrvexIO io;
    io.SetAttachedBitmap(&dib);
    io.LoadFromFile(dir / "src.ppm");
    io.Params.IccProfile = profile;
    io.SaveToFile(dir / name);
    ASSERT_FALSE(io.Aborted);
    TOrvexIO back;
    gfx::TDib again;
    back.SetAttachedBitmap(&again);
    back.LoadFromFile(dir / name);
    ASSERT_FALSE(back.Aborted);
    EXPECT_EQ(back.Params.IccProfile, profile);
    if (codectest::HaveTool("exiftool")) EXPECT_EQ(codectest::Shell("exiftool -b -ICC_Profile '" + (dir / name) + "'"), profile);
    // A file without one leaves no profile behind from the one read before.
    back.LoadFromFile(dir / "src.ppm");
    EXPECT_TRUE(back.Params.IccProfile.empty());
  }
}

TEST_F(ColourProfile, PngGammaAndChromaticitiesOtherThanSrgbBecomeAProfile) {
  if (!codectest::HaveTool("pnmtopng")) GTEST_SKIP() << "pnmtopng missing (netpbm)";
  // Three grays, so that the file is not a two-colour one (those stay 1-bit and are shown as they are).
  std::string ppm = "P6\n3 1\n255\n";
  for (const int v : {128, 0, 255}) ppm += {char(v), char(v), char(v)};
  codectest::WriteFile(dir / "gray.ppm", std::vector<uint8_t>(ppm.begin(), ppm.end()));
  const struct {
    const char* options;
    bool profile;
    int shown;  // what mid-gray shows as
  } cases[] = {{"", false, 128}, {"-gamma 0.45455", false, 128}, {"-gamma 1.0", true, 188}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    ASSERT_TRUE(codectest::Shell(std::string("pnmtopng ") + c.options + " '" + (dir / "gray.ppm") + "' > '" + (dir / "g.png") + "'; echo ok").size() > 0);
    gfx::TDib dib;
    TOrvexIO io;
    io.SetAttachedBitmap(&dib);
    io.LoadFromFile(dir / "g.png");
    ASSERT_FALSE(io.Aborted);
    EXPECT_EQ(!io.Params.IccProfile.empty(), c.profile);
    ConvertFromProfile(dib, io.Params.IccProfile);
    EXPECT_NEAR(dib.ScanLine(0)[1], c.shown, 3);
  }
}

TEST_F(ColourProfile, PixelsMatchLittleCmsOwnCalculator) {
  if (!codectest::HaveTool("transicc")) GTEST_SKIP() << "transicc missing (liblcms2-utils)";
  const std::string icc = dir / "wide.icc";
  codectest::WriteFile(icc, profile);
  const int colours[][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 200, 0}, {10, 20, 250}, {128, 64, 32}, {90, 180, 140}};
  gfx::TDib dib(int(std::size(colours)), 1, gfx::TPixelFormat::pf24bit);
  std::string input;
  for (size_t i = 0; i < std::size(colours); ++i) {
    uint8_t* p = dib.ScanLine(0) + i * 3;
    p[2] = uint8_t(colours[i][0]), p[1] = uint8_t(colours[i][1]), p[0] = uint8_t(colours[i][2]);
    input += std::to_string(colours[i][0]) + " " + std::to_string(colours[i][1]) + " " + std::to_string(colours[i][2]) + "\n";
  }
  codectest::WriteFile(dir / "in.txt", std::vector<uint8_t>(input.begin(), input.end()));
  const auto out = codectest::Shell("transicc -n -s -t0 -i'" + icc + "' -o*sRGB < '" + (dir / "in.txt") + "'");
  ASSERT_TRUE(ConvertFromProfile(dib, profile));
  std::istringstream expected(std::string(out.begin(), out.end()));
  for (size_t i = 0; i < std::size(colours); ++i) {
    SCOPED_TRACE("colour " + std::to_string(i));
    double r = -1, g = -1, b = -1;
    ASSERT_TRUE(expected >> r >> g >> b);
    const uint8_t* p = dib.ScanLine(0) + i * 3;
    EXPECT_NEAR(p[2], r, 1.0);
    EXPECT_NEAR(p[1], g, 1.0);
    EXPECT_NEAR(p[0], b, 1.0);
  }
  // Converting changes a saturated colour of the wide space: the test would pass on an identity otherwise.
  EXPECT_NE(dib.ScanLine(0)[3 * 3 + 1], 200);
}

TEST_F(ColourProfile, NoTransformForNothingOrGarbageOrWhenSwitchedOff) {
  EXPECT_EQ(platform::TransformToDisplay({}), nullptr);
  const std::vector<uint8_t> garbage(300, 0x5A);
  EXPECT_EQ(platform::TransformToDisplay(garbage), nullptr);
  EXPECT_NE(platform::TransformToDisplay(profile), nullptr);
  EXPECT_EQ(platform::TransformToDisplay(profile), platform::TransformToDisplay(profile));  // one per profile
  platform::SetColourManagement(false);
  EXPECT_EQ(platform::TransformToDisplay(profile), nullptr);
  platform::SetColourManagement(true);
}

#endif

}  // namespace
