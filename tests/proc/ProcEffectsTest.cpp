// The processing component's relief, lens, wave and morphology operations and spectrum conversions: one
// undo step each, the selection rule, picture coordinates inside a selection's box.
#include <gtest/gtest.h>

#include <functional>

#include "ProcTestUtil.h"
#include "imaging/proc/oxproc.h"

using namespace ox;
using proctest::THolderDouble;

namespace {

// Each channel mixes x and y differently modulo 256, so neighbouring pixels differ. For example,
// (2, 3) gives red 107, green 185 and blue 91.
gfx::TDib Busy(int w, int h) {
  return proctest::Make24(w, h, [](int x, int y) {
    return gfx::RGBColor(uint8_t((x * 37 + y * 11) % 256), uint8_t((x * 13 + y * 53) % 256), uint8_t((x * x + y * 29) % 256));
  });
}

// One effect in two forms. The caption is the undo caption the component must record.
struct TOp {
  const char* caption;
  // The call on the component, in picture coordinates.
  std::function<void(TOrvexProc&)> viaProc;
  // The same operation on the selection's box, whose top-left corner is (bx, by) in the picture.
  std::function<void(gfx::TDib&, int bx, int by)> direct;
};

}  // namespace

TEST(ProcEffects, SelectionUndoAndCaptions) {
  const TOp ops[] = {
      {"BumpMap", [](TOrvexProc& p) { p.BumpMap(1, 0, 20, 20, 6, 5, 7, 6, 0x40C0FF, 30); },
       [](gfx::TDib& d, int bx, int by) {
         // Picture coordinates are moved into the box and clamped to it. With box (3, 2, 10, 9)
         // the region (1, 0, 20, 20) becomes (0, 0, 7, 7), and the centre (6, 5) becomes (3, 3).
         BumpMap(d, std::max(1 - bx, 0), std::max(-by, 0), std::min(20 - bx, d.Width()), std::min(20 - by, d.Height()),
                 6 - bx, 5 - by, 7, 6, 0x40C0FF, 30);
       }},
      {"Lens", [](TOrvexProc& p) { p.Lens(6, 5, 8, 6, 2.0); },
       [](gfx::TDib& d, int bx, int by) { Lens(d, 6 - bx, 5 - by, 8, 6, 2.0); }},
      {"Wave", [](TOrvexProc& p) { p.Wave(2, 3, 30, true); },
       [](gfx::TDib& d, int, int) { Wave(d, 2, 3, 30, true); }},
      {"MorphFilter", [](TOrvexProc& p) { p.MorphFilter(1, 3, 0, 2, 9, 20); },
       [](gfx::TDib& d, int bx, int by) {
         // With box (3, 2), the region (0, 2, 9, 20) becomes (0, 0, 6, 7): right is min(9 - 3, 7)
         // and bottom is min(20 - 2, 7).
         MorphFilter(d, 1, 3, std::max(-bx, 0), std::max(2 - by, 0), std::min(9 - bx, d.Width()), std::min(20 - by, d.Height()));
       }},
  };
  for (const TOp& op : ops) {
    SCOPED_TRACE(op.caption);
    for (bool selection : {false, true}) {
      THolderDouble view;
      view.dib = Busy(12, 10);
      // Without a selection the box is the whole 12 x 10 picture, so the same comparison covers
      // both rules.
      const gfx::TRect box = selection ? gfx::TRect{3, 2, 10, 9} : gfx::TRect{0, 0, 12, 10};
      if (selection) view.SelectRect(box.Left, box.Top, box.Right, box.Bottom);
      TOrvexProc proc;
      proc.SetUndoLocation(oxblMemory);
      proc.SetAttachedOrvex(&view);
      op.viaProc(proc);
      EXPECT_EQ(proc.UndoCount(), 1);
      EXPECT_EQ(proc.UndoCaption(0), op.caption);
      EXPECT_EQ(view.changes, 1);
      // The expected picture is built by running the direct form on a copy of the box and pasting
      // it back at the box's corner.
      gfx::TDib want = Busy(12, 10);
      gfx::TDib part = CopyBox(want, box);
      op.direct(part, box.Left, box.Top);
      want.Canvas().CopyRect(box, part, {0, 0, box.Width(), box.Height()});
      EXPECT_TRUE(proctest::SamePixels(view.dib, want));
      // Guards against an effect that changes nothing, which would otherwise pass the comparison
      // trivially.
      EXPECT_FALSE(proctest::SamePixels(view.dib, Busy(12, 10)));
      proc.Undo();
      EXPECT_TRUE(proctest::SamePixels(view.dib, Busy(12, 10)));
    }
  }
  // Parameters that change nothing take no undo step.
  gfx::TDib dib = Busy(6, 6);
  TOrvexProc proc;
  // A bare picture, with no holder and no selection.
  proc.SetTarget(&dib);
  proc.BumpMap(0, 0, 6, 6, 1, 1, 0, 4, 0xFFFFFF, 0);
  proc.Lens(3, 3, 4, 4, 1.0);
  proc.Wave(0, 5, 0, false);
  proc.MorphFilter(1, 9, 0, 0, 6, 6);
  EXPECT_EQ(proc.UndoCount(), 0);
}

// A 6 x 5 picture transforms into an 8 x 8 square.
TEST(ProcEffects, SpectrumAndInverseWithUndo) {
  gfx::TDib dib = Busy(6, 5);
  TOXFtImage ft;
  ASSERT_TRUE(ft.BuildFT(dib, TOXFtImage::ModeColour));
  TOrvexProc proc;
  proc.SetUndoLocation(oxblMemory);
  proc.SetTarget(&dib);
  // The target is replaced by the spectrum picture at the square's size.
  proc.DrawSpectrum(ft);
  EXPECT_EQ(dib.Width(), 8);
  EXPECT_EQ(dib.Height(), 8);
  EXPECT_EQ(proc.UndoCaption(0), "DrawSpectrum");
  // The inverse brings back the source's 6 x 5 size. Undo then returns to the spectrum picture.
  proc.ApplyInverseFT(ft);
  EXPECT_EQ(dib.Width(), 6);
  EXPECT_EQ(proc.UndoCaption(0), "ApplyInverseFT");
  proc.Undo();
  EXPECT_EQ(dib.Width(), 8);
  TOXFtImage empty;
  // A transform that was never built leaves the target as it is.
  proc.ApplyInverseFT(empty);
  EXPECT_EQ(dib.Width(), 8);
}
