// Transparency through the geometric edits and their undo: each picture pixel carries its own alpha value
// as its gray level, so wherever an edit puts a pixel, its alpha must be found there too.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "imaging/proc/oxproc.h"
#include "tests/proc/ProcTestUtil.h"

namespace {

using proctest::THolderDouble;

// A 5 x 3 picture, small enough that every pixel's position after each edit is checked.
constexpr int kW = 5, kH = 3;

// Gray level and alpha of pixel (x, y). All 15 values differ and fit in a byte, from Level(0, 0) =
// 10 to Level(4, 2) = 10 + 68 + 120 = 198, so an alpha left at the wrong pixel always shows as a
// mismatch.
int Level(int x, int y) { return 10 + 17 * x + 60 * y; }

struct TFixture {
  THolderDouble holder;
  ox::TOrvexProc proc;
  TFixture() {
    holder.dib = proctest::Make24(kW, kH, [](int x, int y) {
      const auto v = uint8_t(Level(x, y));
      return gfx::RGBColor(v, v, v);
    });
    holder.background = 0;  // the corners a turn uncovers: black, as transparent as their alpha
    holder.withAlpha = true;
    // The 8-bit alpha gets the same levels as the picture, which is the pairing Mismatch checks
    // pixel by pixel.
    holder.alpha.Allocate(kW, kH, 8);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) holder.alpha.Row(y)[x] = uint8_t(Level(x, y));
    // Turned on because the parameterised test undoes and redoes every edit.
    proc.UndoSteps = true;
    proc.SetAttachedOrvex(&holder);
  }
  // The first pixel whose alpha is not its gray level, or empty.
  std::string Mismatch() const {
    const gfx::TDib& d = holder.dib;
    const ox::TOXMask& a = holder.alpha;
    // A size mismatch is reported before the pixel loop, so that loop never indexes past either
    // buffer.
    if (a.Width != d.Width() || a.Height != d.Height())
      return "alpha " + std::to_string(a.Width) + "x" + std::to_string(a.Height) + " for a picture " +
             std::to_string(d.Width()) + "x" + std::to_string(d.Height());
    // Compares with the middle byte of each 3-byte pixel; the picture is gray, so any channel
    // holds the level.
    for (int y = 0; y < d.Height(); ++y)
      for (int x = 0; x < d.Width(); ++x)
        if (a.Row(y)[x] != d.ScanLine(y)[3 * x + 1])
          return "(" + std::to_string(x) + ", " + std::to_string(y) + "): alpha " + std::to_string(a.Row(y)[x]) +
                 ", picture " + std::to_string(d.ScanLine(y)[3 * x + 1]);
    return {};
  }
};

struct TEdit {
  const char* name;
  std::function<void(TFixture&)> run;
};

const TEdit kEdits[] = {
    {"flip_left_right", [](TFixture& f) { f.proc.Flip(0); }},
    {"flip_top_bottom", [](TFixture& f) { f.proc.Flip(1); }},
    {"rotate_90", [](TFixture& f) { f.proc.Rotate(90, false); }},
    {"rotate_180", [](TFixture& f) { f.proc.Rotate(180, false); }},
    {"rotate_minus_90", [](TFixture& f) { f.proc.Rotate(-90, false); }},
    {"rotate_30_antialiased", [](TFixture& f) { f.proc.Rotate(30, true); }},
    {"crop_to_selection", [](TFixture& f) {
       // The crop case selects first, since CropSel cuts the picture down to the holder's
       // selection.
       f.holder.SelectRect(1, 0, 4, 2);
       f.proc.CropSel();
     }},
};

class AlphaFollows : public ::testing::TestWithParam<TEdit> {};

TEST_P(AlphaFollows, TheEditUndoAndRedo) {
  TFixture f;
  // The alpha is copied before and after the edit, so undo and redo are checked byte for byte as
  // well as against the picture.
  const ox::TOXMask before = f.holder.alpha;
  GetParam().run(f);
  EXPECT_EQ(f.Mismatch(), "") << "after the edit";
  const ox::TOXMask after = f.holder.alpha;
  f.proc.Undo();
  EXPECT_EQ(f.Mismatch(), "") << "after undo";
  EXPECT_EQ(f.holder.alpha.Data, before.Data);
  f.proc.Redo();
  EXPECT_EQ(f.holder.alpha.Data, after.Data) << "after redo";
}

// Names each instance after its edit's name field, such as rotate_90.
INSTANTIATE_TEST_SUITE_P(Edits, AlphaFollows, ::testing::ValuesIn(kEdits),
                         [](const ::testing::TestParamInfo<TEdit>& info) { return std::string(info.param.name); });

TEST(AlphaFollow, ALargerCanvasKeepsTheAlphaAndAddsOpaqueArea) {
  TFixture f;
  f.proc.ImageResize(7, 4);
  ASSERT_EQ(f.holder.alpha.Width, 7);
  ASSERT_EQ(f.holder.alpha.Height, 4);
  // (4, 2) lies inside the old 5 x 3 area and keeps its level 198; (6, 3) and (5, 0) lie in the
  // added area and must be fully opaque, 255.
  EXPECT_EQ(f.holder.alpha.Row(2)[4], Level(4, 2));
  EXPECT_EQ(f.holder.alpha.Row(3)[6], 255);
  EXPECT_EQ(f.holder.alpha.Row(0)[5], 255);
}

TEST(AlphaFollow, AnOpaquePictureStaysOpaqueAtItsNewSize) {
  TFixture f;
  // Replaces the graded alpha with a full one, whose Full flag must survive the 3 x 5 rotated size
  // and the undo back to 5 x 3.
  f.holder.alpha.AllocateFull(kW, kH);
  f.proc.Rotate(90, false);
  EXPECT_EQ(f.holder.alpha.Width, kH);
  EXPECT_EQ(f.holder.alpha.Height, kW);
  EXPECT_TRUE(f.holder.alpha.Full);
  f.proc.Undo();
  EXPECT_EQ(f.holder.alpha.Width, kW);
  EXPECT_TRUE(f.holder.alpha.Full);
}

}  // namespace
