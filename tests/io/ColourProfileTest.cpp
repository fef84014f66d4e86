// Embedded colour profiles: JPEG chunks joined and kept on a re-save, and pixels converted as Little CMS's
// own tool converts them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#if __has_include(<lcms2.h>)
// Defined only when the Little CMS header is present; the fixture and every test that needs it
// compile only under it.
#define TEST_HAVE_LCMS2 1
#endif

#include "imaging/io/oxiccprofile.h"
#include "imaging/io/oxio.h"
#include "imaging/proc/oxcolourmanage.h"
#include "platform/colour/ColourTransform.h"
#include "tests/io/CodecTestUtil.h"
#include "tests/support/TempDir.h"
#include "tests/support/CmykProfile.h"
#include "tests/support/WideGamutProfile.h"
#include <jpeglib.h>

using namespace ox;

namespace {

// Builds an APP2 payload: the 12-byte identifier with its terminating zero, then this chunk's
// sequence number and the chunk count, one byte each, then the data. The 14-byte prefix is why
// callers add 14 to the part length.
std::vector<uint8_t> Chunk(int seq, int count, const std::vector<uint8_t>& part) {
  std::vector<uint8_t> d = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, uint8_t(seq), uint8_t(count)};
  d.insert(d.end(), part.begin(), part.end());
  return d;
}

// JpegIccProfile joins chunks by sequence number, so list order does not matter. It returns
// nothing unless numbers 1 to count each appear once with one agreed count. Each case also holds
// an Exif marker, which must be the only one left after removal, even when the chunks formed no
// profile.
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

// Skips when colour management was not built; otherwise each test gets the wide-gamut test profile
// and its own temporary folder.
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

// The loop reads tagged.jpg, then the resaved.jpg written on the first pass. The profile must
// survive a second save that starts from a read rather than from markers added by hand.
TEST_F(ColourProfile, KeptByteForByteThroughLoadAndSave) {
  testsupport::WritePpm(dir / "src.ppm", 16, 8);
  gfx::TDib dib;
  TOrvexIO io;
  io.SetAttachedBitmap(&dib);
  io.LoadFromFile(dir / "src.ppm");
  ASSERT_FALSE(io.Aborted);
  // Split in two chunks, as writers do for large profiles.
  const size_t half = profile.size() / 2;
  // The length is the half plus Chunk's 14-byte prefix.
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
    // exiftool extracts the embedded profile bytes, a check from outside that the file really
    // holds them.
    const auto out = codectest::Shell("exiftool -b -ICC_Profile '" + (dir / "resaved.jpg") + "'");
    EXPECT_EQ(out, profile);
  }
}

// PNG and TIFF take the profile from Params.IccProfile on save and must return it unchanged on
// load.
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
    if (codectest::HaveTool("exiftool")) {
      EXPECT_EQ(codectest::Shell("exiftool -b -ICC_Profile '" + (dir / name) + "'"), profile);
    }
    // A file without one leaves no profile behind from the one read before.
    back.LoadFromFile(dir / "src.ppm");
    EXPECT_TRUE(back.Params.IccProfile.empty());
  }
}

// By the case table, pnmtopng with no gamma or with 0.45455 gives a file with no profile and
// mid-gray left at 128, while gamma 1.0 yields a profile under which mid-gray shows as about 188.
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
    // The output is redirected to the file, so the echo is what gives Shell something to return.
    ASSERT_TRUE(codectest::Shell(std::string("pnmtopng ") + c.options + " '" + (dir / "gray.ppm") + "' > '" + (dir / "g.png") + "'; echo ok").size() > 0);
    gfx::TDib dib;
    TOrvexIO io;
    io.SetAttachedBitmap(&dib);
    io.LoadFromFile(dir / "g.png");
    ASSERT_FALSE(io.Aborted);
    EXPECT_EQ(!io.Params.IccProfile.empty(), c.profile);
    // Converting with the empty profile of the first two cases must leave 128 as it is.
    ConvertFromProfile(dib, io.Params.IccProfile);
    EXPECT_NEAR(dib.ScanLine(0)[1], c.shown, 3);
  }
}

// transicc converts the same triples from the profile to sRGB, and ours must agree within one
// level per channel. The picture is 24-bit with bytes stored blue, green, red, hence the reversed
// indexes.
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

// Reads channel c (0 red, 1 green, 2 blue) from the interleaved, row-major bytes.
int Px(const codectest::TRgbImage& img, int x, int y, int c) { return img.rgb[(size_t(y) * size_t(img.width) + size_t(x)) * 3 + size_t(c)]; }

// A CMYK JPEG as print software writes it: Adobe's inverted ink, its profile in APP2, flat 16 x 16 patches.
std::vector<uint8_t> CmykJpeg(const std::vector<std::array<uint8_t, 4>>& inks, const std::vector<uint8_t>& icc) {
  // libjpeg compresses into a buffer that jpeg_mem_dest allocates, freed after the bytes are
  // copied out. The profile is written after start_compress and before any scanline.
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  constexpr int kPatch = 16;
  // Each ink becomes a 16-pixel patch side by side, so patch i's centre is at x = 16 i + 8.
  cinfo.image_width = JDIMENSION(kPatch * inks.size());
  cinfo.image_height = kPatch;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  if (!icc.empty()) jpeg_write_icc_profile(&cinfo, icc.data(), unsigned(icc.size()));
  std::vector<uint8_t> row;
  for (const auto& ink : inks)
    for (int x = 0; x < kPatch; ++x)
      for (const uint8_t v : ink) row.push_back(uint8_t(255 - v));
  for (int y = 0; y < kPatch; ++y) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> bytes(out, out + size);
  free(out);
  return bytes;
}

// Our reading must match jpgicc's conversion, decoded by djpeg, within 3 levels. To show the
// profile matters, some channel must differ by more than 10 from the naive rule. For ink 255, 0,
// 0, 0 that rule gives red (255 - 255) x 255 / 255 = 0 and green 255.
TEST_F(ColourProfile, CmykJpegInkReadAndWrittenThroughItsProfile) {
  if (!codectest::HaveTool("jpgicc") || !codectest::HaveTool("djpeg")) GTEST_SKIP() << "jpgicc or djpeg missing";
  const std::vector<uint8_t> cmyk = testsupport::CmykProfile();
  ASSERT_FALSE(cmyk.empty());
  const std::vector<std::array<uint8_t, 4>> inks = {
      {0, 0, 0, 0}, {255, 0, 0, 0}, {0, 200, 100, 0}, {40, 40, 40, 128}, {255, 255, 255, 255}, {20, 160, 0, 30}};
  const std::string file = dir / "cmyk.jpg";
  codectest::WriteFile(file, CmykJpeg(inks, cmyk));
  // Little CMS's own JPEG tool reads the same file through the same profile, Adobe's inversion and all.
  codectest::Shell("jpgicc -q100 '" + file + "' '" + (dir / "srgb.jpg") + "'");
  const codectest::TRgbImage expected = codectest::ParsePnm(codectest::Shell("djpeg -pnm '" + (dir / "srgb.jpg") + "'"));
  ASSERT_EQ(expected.width, int(16 * inks.size()));

  gfx::TDib dib;
  TOrvexIO io;
  io.SetAttachedBitmap(&dib);
  io.LoadFromFile(file);
  ASSERT_FALSE(io.Aborted);
  EXPECT_EQ(io.Params.IccProfile, cmyk);
  const codectest::TRgbImage read = codectest::FromDib(dib);
  int farFromNaive = 0;
  for (size_t i = 0; i < inks.size(); ++i) {
    SCOPED_TRACE("patch " + std::to_string(i));
    const int x = int(i) * 16 + 8, y = 8;
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(Px(read, x, y, c), Px(expected, x, y, c), 3);
      const int naive = (255 - inks[i][size_t(c)]) * (255 - inks[i][3]) / 255;
      farFromNaive += std::abs(Px(read, x, y, c) - naive) > 10;
    }
  }
  EXPECT_GT(farFromNaive, 0);  // the profile is not the naive rule, so the test tells them apart

  // Saved again as CMYK, the ink goes back through the same profile: a second read shows the same colours
  // within the profile's own round trip (the naive rule drifts by up to 49 levels here).
  io.SaveToFile(dir / "again.jpg");
  ASSERT_FALSE(io.Aborted);
  gfx::TDib again;
  TOrvexIO back;
  back.SetAttachedBitmap(&again);
  back.LoadFromFile(dir / "again.jpg");
  ASSERT_FALSE(back.Aborted);
  // Saved again, the picture keeps the same JPEG colour space, and the second reading stays within
  // 8 levels of the first.
  EXPECT_EQ(back.Params.JpegColorSpace, io.Params.JpegColorSpace);
  const codectest::TRgbImage second = codectest::FromDib(again);
  for (size_t i = 0; i < inks.size(); ++i)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(Px(second, int(i) * 16 + 8, 8, c), Px(read, int(i) * 16 + 8, 8, c), 8) << i;
}

// TransformToDisplay gives no transform for an empty or unparsable profile and returns one shared
// object per profile. Colour management is a global switch, so it is turned back on before
// leaving; otherwise later tests would get no transforms.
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
