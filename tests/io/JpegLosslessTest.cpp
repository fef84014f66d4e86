// Lossless JPEG turns: the same blocks as jpegtran's perfect turns, markers kept, EXIF corrected, and no
// file when the edge blocks would be cut.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "imaging/io/JPEGLossless.h"
#include "tests/io/CodecTestUtil.h"
#include "tests/support/TempDir.h"

using namespace ox;

namespace {

std::string Text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Each row gives two turns and their product: the first turn applied, then the second, must equal
// the expected one. For example, two quarter turns make Rotate180, and FlipH followed by FlipV is
// also Rotate180.
TEST(JpegTurns, ComposeAsTheGroupOfTheSquare) {
  using T = TJpegTurn;
  const struct {
    T first, then, expected;
  } cases[] = {
      {T::Rotate90, T::Rotate90, T::Rotate180},   {T::Rotate90, T::Rotate270, T::None},
      {T::FlipH, T::FlipV, T::Rotate180},         {T::Rotate90, T::FlipH, T::Transpose},
      {T::Rotate90, T::FlipV, T::Transverse},     {T::Transpose, T::Transpose, T::None},
      {T::None, T::Rotate270, T::Rotate270},      {T::Rotate180, T::FlipH, T::FlipV},
  };
  for (const auto& c : cases) EXPECT_EQ(ComposeTurns(c.first, c.then), c.expected) << int(c.first) << " " << int(c.then);
  // Every orientation's own turn followed by the turn of its inverse orientation is none.
  const int inverse[] = {0, 1, 2, 3, 4, 5, 8, 7, 6};
  // Index 0 is unused. Orientations 6 and 8 are the two quarter turns and undo each other, so they
  // swap places in the table; every other orientation is its own inverse.
  for (int o = 1; o <= 8; ++o)
    EXPECT_EQ(ComposeTurns(TurnOfOrientation(o), TurnOfOrientation(inverse[o])), T::None) << o;
}

// The fixture skips each test when the lossless path was not built or when any of the four
// command-line tools is missing. Each test gets its own temporary directory, which serves as the
// working area for the source, input and output files.
class JpegLossless : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!LosslessJpegTurnsBuilt()) GTEST_SKIP() << "built without TurboJPEG";
    for (const char* tool : {"cjpeg", "djpeg", "jpegtran", "exiftool"})
      if (!codectest::HaveTool(tool)) GTEST_SKIP() << tool << " missing (scripts/install-deps installs it)";
  }
  // A 4:2:0 JPEG of w x h with a comment, a camera name and an orientation.
  std::string Photo(const std::string& name, int w, int h) {
    // The same source picture is rewritten for every photo, so calls to Photo within one test
    // overwrite src.ppm.
    testsupport::WritePpm(dir / "src.ppm", w, h, 40);
    const std::string f = dir / name;
    // Sampling 2x2 gives chroma blocks that cover 16x16 pixels. A turn is perfect only when both
    // sides that move are multiples of 16.
    EXPECT_EQ(std::system(("cjpeg -quality 90 -sample 2x2 -outfile '" + f + "' '" + (dir / "src.ppm") + "'").c_str()), 0);
    // Orientation 6 and the EXIF size fields are set so the turn tests can check that the
    // orientation is reset to 1 and that width and height are swapped.
    EXPECT_EQ(std::system(("exiftool -q -n -overwrite_original -Make=Vantrel -Model=Test -Comment=kept -Orientation=6 "
                           "-ExifImageWidth=" + std::to_string(w) + " -ExifImageHeight=" + std::to_string(h) + " '" + f + "'").c_str()), 0);
    return f;
  }
  testsupport::TTempDir dir;
};

TEST_F(JpegLossless, SameBlocksAsJpegtranWithMarkersKept) {
  // 48 x 32 are both multiples of 16, so every turn in the table is perfect and jpegtran -perfect
  // succeeds.
  const std::string in = Photo("in.jpg", 48, 32);
  const struct {
    TJpegTurn turn;
    const char* jpegtran;
  } cases[] = {{TJpegTurn::Rotate90, "-rotate 90"},    {TJpegTurn::Rotate180, "-rotate 180"},
               {TJpegTurn::Rotate270, "-rotate 270"},  {TJpegTurn::FlipH, "-flip horizontal"},
               {TJpegTurn::FlipV, "-flip vertical"},   {TJpegTurn::Transpose, "-transpose"},
               {TJpegTurn::Transverse, "-transverse"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.jpegtran);
    // Both files reuse the same names on every pass, so each case overwrites the previous case's
    // output.
    const std::string ours = dir / "ours.jpg", ref = dir / "ref.jpg";
    std::string why;
    ASSERT_TRUE(TurnJpegLosslessly(in, ours, c.turn, why)) << why;
    ASSERT_EQ(std::system(("jpegtran -perfect -copy all " + std::string(c.jpegtran) + " -outfile '" + ref + "' '" + in + "'").c_str()), 0);
    bool ok1 = false, ok2 = false;
    // The decoded pixels are compared rather than the file bytes, so the blocks must match
    // whatever order the markers are written in.
    const auto a = codectest::Shell("djpeg -pnm '" + ours + "'", &ok1), b = codectest::Shell("djpeg -pnm '" + ref + "'", &ok2);
    ASSERT_TRUE(ok1 && ok2);
    EXPECT_TRUE(a == b) << "decoded pictures differ";
    // Make, Model and the comment must survive the turn, and the orientation must become 1 because
    // the pixels now stand upright.
    EXPECT_EQ(Text(codectest::Shell("exiftool -s3 -n -Make -Model -Comment -Orientation '" + ours + "'")), "Vantrel\nTest\nkept\n1\n");
    // Quarter turns, transpose and transverse exchange the axes, so the EXIF size becomes 32 x 48
    // for those turns and stays 48 x 32 for the others.
    const bool swaps = c.turn == TJpegTurn::Rotate90 || c.turn == TJpegTurn::Rotate270 || c.turn == TJpegTurn::Transpose ||
                       c.turn == TJpegTurn::Transverse;
    EXPECT_EQ(Text(codectest::Shell("exiftool -s3 -n -ExifImageWidth -ExifImageHeight '" + ours + "'")),
              swaps ? "32\n48\n" : "48\n32\n");
  }
}

TEST_F(JpegLossless, PartialEdgeBlocksAreNeverCutAndNothingIsWritten) {
  // At 45 x 29 the right and bottom blocks are partial. Rotate90 would move the partial right
  // column to an edge where it would be cut, so the turn must fail.
  const std::string in = Photo("odd.jpg", 45, 29);
  const auto before = codectest::ReadFile(in);
  std::string why;
  // The output path is the input path. The unchanged bytes checked just below show that a refused
  // turn writes nothing, not even over its own source.
  EXPECT_FALSE(TurnJpegLosslessly(in, in, TJpegTurn::Rotate90, why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(codectest::ReadFile(in), before);
  // A turn that leaves the partial blocks at the right and bottom is perfect.
  EXPECT_TRUE(TurnJpegLosslessly(in, dir / "same.jpg", TJpegTurn::None, why)) << why;
  // A missing input fails before any output file is created.
  EXPECT_FALSE(TurnJpegLosslessly(dir / "missing.jpg", dir / "x.jpg", TJpegTurn::Rotate90, why));
  EXPECT_FALSE(std::filesystem::exists(dir / "x.jpg"));
}

}  // namespace
