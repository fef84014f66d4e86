// Tests of TOXMask (pixels, flags, polygon fill, masked copy, translation, inverted drawing) and CopyBitRun.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "imaging/model/BitRun.h"
#include "imaging/model/oxmask.h"

using ox::TOXMask;
using ox::TOXPoint;

namespace {

using PixelSet = std::set<std::pair<int, int>>;

// Collects every (x, y) that IsSet reports over Width by Height, so the tests compare pixel sets
// and ignore byte layout and bit depth.
PixelSet SetPixels(const TOXMask& m) {
  PixelSet s;
  for (int y = 0; y < m.Height; ++y)
    for (int x = 0; x < m.Width; ++x)
      if (m.IsSet(x, y)) s.insert({x, y});
  return s;
}

// Half-open: columns x1 to x2-1 and rows y1 to y2-1, so Rect(0, 1, 13, 2) is the 13 pixels of row
// 1.
PixelSet Rect(int x1, int y1, int x2, int y2) {
  PixelSet s;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) s.insert({x, y});
  return s;
}

// Corner list for FillPolygons; because the fill leaves the right and bottom edges out, RectPoly
// with the same arguments covers exactly Rect's pixels.
std::vector<TOXPoint> RectPoly(int x1, int y1, int x2, int y2) { return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}; }

// Writes RowLength bytes on every row, so row padding gets the value too.
void FillDib(gfx::TDib& dib, uint8_t v) {
  for (int y = 0; y < dib.Height(); ++y) std::memset(dib.ScanLine(y), v, size_t(dib.RowLength()));
}

}  // namespace

TEST(MaskState, NewMaskIsEmptyAndReadsZero) {
  TOXMask m;
  m.Allocate(13, 5, 1);
  EXPECT_TRUE(m.IsEmpty());
  // A 13-pixel 1-bit row needs 2 bytes but takes 4, while the 8-bit row below takes exactly 13:
  // the two depths round row lengths differently.
  EXPECT_EQ(m.RowLength, 4);
  EXPECT_TRUE(SetPixels(m).empty());
  EXPECT_FALSE(m.Full);
  TOXMask a;
  a.Allocate(13, 5, 8);
  EXPECT_EQ(a.RowLength, 13);
  EXPECT_TRUE(SetPixels(a).empty());
  // Reads outside the columns answer 0 on either side.
  EXPECT_EQ(a.GetPixel(-1, 0), 0);
  EXPECT_EQ(a.GetPixel(13, 0), 0);
}

TEST(MaskState, FullFlagRules) {
  TOXMask a;
  a.Allocate(4, 4, 8);
  a.Fill(255);
  EXPECT_TRUE(a.Full);
  // Writing 255 into a full 8-bit mask keeps it full.
  a.SetPixel(1, 1, 255);
  EXPECT_TRUE(a.Full);
  a.SetPixel(1, 1, 254);
  EXPECT_FALSE(a.Full);
  a.SetPixel(1, 1, 255);
  // Once a byte drops below 255 the flag stays off, since restoring that one pixel does not rescan
  // the mask.
  EXPECT_FALSE(a.Full) << "Full never comes back from a single pixel";
  a.Fill(128);
  EXPECT_FALSE(a.Full);

  TOXMask b;
  b.Allocate(4, 4, 1);
  b.Fill(0);
  // On a 1-bit mask Fill marks the mask full whatever the value, and writing 0 to one pixel leaves
  // the flag as it was.
  EXPECT_TRUE(b.Full);
  b.SetPixel(0, 0, 0);
  EXPECT_TRUE(b.Full);
}

// A deferred full mask answers as Allocate(w, h, 8) with Fill(255) does, before and after whatever
// writes to it, and holds no bytes until something does.
TEST(MaskState, DeferredFullMaskActsAsAFilledOne) {
  // makesBytes says whether the operation must turn the deferred mask into real bytes; the rest
  // must still answer as filled without holding any.
  struct TCase {
    const char* name;
    std::function<void(TOXMask&)> op;
    bool makesBytes;
  };
  const TCase kCases[] = {
      {"nothing", [](TOXMask&) {}, false},
      {"fill 255", [](TOXMask& m) { m.Fill(255); }, false},
      {"fill 17", [](TOXMask& m) { m.Fill(17); }, true},
      {"clear", [](TOXMask& m) { m.Clear(); }, true},
      {"set pixel", [](TOXMask& m) { m.SetPixel(3, 2, 40); }, true},
      {"span", [](TOXMask& m) { m.FillSpan(9, 1, 4, 5); }, true},
      {"row write", [](TOXMask& m) { m.Row(1)[2] = 0; }, true},
      {"assign", [](TOXMask& m) { TOXMask o; o.AllocateFull(7, 5); m.Assign(&o); }, false},
      {"copy", [](TOXMask& m) { TOXMask o; o.AllocateFull(7, 5); m = TOXMask(o); }, false},
      {"materialize", [](TOXMask& m) { m.Materialize(); }, true},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TOXMask lazy, eager;
    lazy.AllocateFull(7, 5);
    eager.Allocate(7, 5, 8);
    eager.Fill(255);
    // AllocateFull sets the size but allocates no bytes.
    EXPECT_TRUE(lazy.Data.empty());
    c.op(lazy);
    c.op(eager);
    // Filling with 255, assigning or copying from another deferred mask, and doing nothing keep
    // Data empty; every other case must have created it.
    EXPECT_EQ(lazy.Data.empty(), !c.makesBytes);
    EXPECT_EQ((std::vector<int>{lazy.Width, lazy.Height, lazy.BitsPerPixel, int(lazy.RowLength), lazy.Full}),
              (std::vector<int>{eager.Width, eager.Height, eager.BitsPerPixel, int(eager.RowLength), eager.Full}));
    EXPECT_EQ((std::vector<int>{lazy.X1, lazy.Y1, lazy.X2, lazy.Y2}), (std::vector<int>{eager.X1, eager.Y1, eager.X2, eager.Y2}));
    // Reads go through a const reference so the const Row and GetPixel must answer 255 for a
    // deferred mask as for a filled one.
    const TOXMask& l = lazy;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        ASSERT_EQ(l.GetPixel(x, y), eager.GetPixel(x, y)) << x << "," << y;
        ASSERT_EQ(l.Row(y)[x], eager.Row(y)[x]) << x << "," << y;
      }
    // Row one past the last (row 5 of 5) answers nullptr in both forms.
    EXPECT_EQ(l.Row(5), nullptr);
  }
  // Empty sizes end as Allocate and Fill leave them.
  TOXMask none;
  // A zero width keeps Width 0 but still reports Full, matching Allocate and Fill on an empty
  // size.
  none.AllocateFull(0, 3);
  EXPECT_EQ(none.Width, 0);
  EXPECT_TRUE(none.Full);
}

TEST(MaskState, PixelsAndBoundingBox) {
  TOXMask m;
  m.Allocate(20, 10, 1);
  m.SetPixel(9, 3, 1);
  // Any nonzero value sets a 1-bit pixel.
  m.SetPixel(2, 7, 77);
  EXPECT_EQ(m.GetPixel(9, 3), 64);  // bit 1 of byte 1
  EXPECT_EQ(m.Row(3)[1], 0x40);
  // The box is inclusive: X2 is 9, the column of the set pixel itself.
  EXPECT_EQ((std::vector<int>{m.X1, m.Y1, m.X2, m.Y2}), (std::vector<int>{2, 3, 9, 7}));
  m.SetPixel(9, 3, 0);
  EXPECT_FALSE(m.IsSet(9, 3));
  EXPECT_EQ((std::vector<int>{m.X1, m.Y1, m.X2, m.Y2}), (std::vector<int>{2, 3, 9, 7})) << "clearing never shrinks";
  // Both writes fall outside the 20 by 10 mask, so they are dropped and the box does not grow.
  m.SetPixel(20, 0, 1);
  m.SetPixel(0, -1, 1);
  EXPECT_EQ(m.X2, 9);
  EXPECT_EQ(m.Y1, 3);
  // Rows lie bottom-up.
  EXPECT_EQ(m.Row(7), m.Data.data() + 2 * 4);

  TOXMask c;
  // Assign copies pixels and the box; Assign(nullptr) then leaves the copy as it was.
  c.Assign(&m);
  EXPECT_EQ(SetPixels(c), SetPixels(m));
  EXPECT_EQ(c.X1, 2);
  c.Assign(nullptr);
  EXPECT_EQ(c.Width, 20);

  m.Clear();
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_TRUE(SetPixels(m).empty());
  // After FreeImage the size is zero, so writes are ignored and reads answer 0.
  m.FreeImage();
  EXPECT_EQ(m.Width, 0);
  EXPECT_EQ(m.RowLength, 0);
  m.SetPixel(0, 0, 1);
  EXPECT_EQ(m.GetPixel(0, 0), 0);
}

TEST(MaskSpan, ClampsColumnsAndSkipsRowsOutside) {
  TOXMask m;
  m.Allocate(20, 3, 1);
  // Arguments are value, first column, row and last column inclusive: columns -4 to 12 clamp to 0
  // to 12, giving 13 pixels on row 1.
  EXPECT_EQ(m.FillSpan(0, -4, 1, 12), 13);  // 1 bit sets whatever the value
  EXPECT_EQ(SetPixels(m), Rect(0, 1, 13, 2));
  // A first column past the last, a span right of the width, and rows -1 and 3 of a 3-row mask
  // each write nothing and return 0.
  EXPECT_EQ(m.FillSpan(1, 5, 1, 4), 0);
  EXPECT_EQ(m.FillSpan(1, 25, 0, 30), 0);
  EXPECT_EQ(m.FillSpan(1, 0, -1, 19), 0);
  EXPECT_EQ(m.FillSpan(1, 0, 3, 19), 0);
  EXPECT_EQ(SetPixels(m), Rect(0, 1, 13, 2));
  // Columns 3 to 5 of row 2 are bits 0x10, 0x08 and 0x04 of byte 0, counted from the top bit,
  // together 0x1C.
  EXPECT_EQ(m.FillSpan(1, 3, 2, 5), 3);
  EXPECT_EQ(m.Row(2)[0], 0x1C);

  TOXMask a;
  a.Allocate(6, 2, 8);
  a.Fill(255);
  // Columns 4 to 100 clamp to 4 and 5, so 2 pixels change, column 3 keeps 255, and the span clears
  // Full.
  EXPECT_EQ(a.FillSpan(9, 4, 0, 100), 2);
  EXPECT_EQ(a.Row(0)[3], 255);
  EXPECT_EQ(a.Row(0)[4], 9);
  EXPECT_EQ(a.Row(0)[5], 9);
  EXPECT_FALSE(a.Full);
}

TEST(MaskPolygon, RectangleFillsExclusiveBorders) {
  TOXMask m;
  m.Allocate(16, 12, 1);
  auto r = RectPoly(3, 2, 11, 7);
  m.FillPolygons(1, r);
  EXPECT_EQ(SetPixels(m), Rect(3, 2, 11, 7));
  // The box is inclusive, so the polygon's exclusive corner (11, 7) becomes (10, 6).
  EXPECT_EQ((std::vector<int>{m.X1, m.Y1, m.X2, m.Y2}), (std::vector<int>{3, 2, 10, 6}));

  TOXMask a;
  a.Allocate(16, 12, 8);
  a.FillPolygons(200, r);
  EXPECT_EQ(a.GetPixel(3, 2), 200);
  EXPECT_EQ(a.GetPixel(11, 2), 0);
}

TEST(MaskPolygon, DegenerateRectangleLeavesMaskEmpty) {
  TOXMask m;
  m.Allocate(16, 12, 1);
  m.SetPixel(1, 1, 1);
  auto r = RectPoly(5, 2, 5, 9);
  // A zero-width rectangle fills nothing, and the pixel set before is gone too: FillPolygons
  // replaces the mask's content rather than adding to it.
  m.FillPolygons(1, r);
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_TRUE(SetPixels(m).empty());
}

TEST(MaskPolygon, TrianglesMatchBruteForce) {
  struct Case {
    std::vector<TOXPoint> pts;
    bool (*inside)(int x, int y);
  };
  // In the last triangle, row y covers columns 4-y to 3+y: row 0 is empty and row 1 holds columns
  // 3 and 4.
  const Case cases[] = {
      {{{0, 0}, {8, 8}, {0, 8}}, [](int x, int y) { return y < 8 && x < y; }},
      // Half-way crossings round toward the upper vertex's column.
      {{{0, 0}, {4, 8}, {0, 8}}, [](int x, int y) { return y < 8 && x < y / 2; }},
      {{{8, 0}, {8, 8}, {0, 8}}, [](int x, int y) { return y < 8 && x >= 8 - y && x < 8; }},
      // Apex at the top: both edges start at one point, ordered by slope.
      {{{4, 0}, {8, 4}, {0, 4}}, [](int x, int y) { return y < 4 && x >= 4 - y && x < 4 + y; }},
  };
  for (const Case& c : cases) {
    TOXMask m;
    m.Allocate(10, 10, 1);
    m.FillPolygons(1, c.pts);
    PixelSet expected;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x)
        if (c.inside(x, y)) expected.insert({x, y});
    // The triangles end at row 8, so rows 8 and 9 of the 10 by 10 mask must stay clear.
    EXPECT_EQ(SetPixels(m), expected) << "triangle with first vertex " << c.pts[0].x << "," << c.pts[0].y;
  }
}

TEST(MaskPolygon, SeparatedPolygonsUniteAndClip) {
  TOXMask m;
  m.Allocate(12, 10, 1);
  std::vector<TOXPoint> pts = RectPoly(1, 1, 5, 4);
  pts.push_back({ox::kPolygonSeparator, 0});
  for (const TOXPoint& p : RectPoly(3, 2, 7, 6)) pts.push_back(p);
  pts.push_back({ox::kPolygonSeparator, 0});
  for (const TOXPoint& p : RectPoly(9, -5, 20, 2)) pts.push_back(p);  // leaves the mask
  // The overlap of the first two rectangles stays set, so polygons unite; the third is clipped to
  // columns 9 to 11 and rows 0 and 1.
  m.FillPolygons(1, pts);
  PixelSet expected = Rect(1, 1, 5, 4);
  for (auto p : Rect(3, 2, 7, 6)) expected.insert(p);
  for (auto p : Rect(9, 0, 12, 2)) expected.insert(p);
  EXPECT_EQ(SetPixels(m), expected);
  EXPECT_EQ((std::vector<int>{m.X1, m.Y1, m.X2, m.Y2}), (std::vector<int>{1, 0, 11, 5}));
}

TEST(MaskPolygon, CutPolygonsClearTheirPixelsAndTheBoxFitsTheRest) {
  for (int bits : {1, 8}) {
    TOXMask m;
    m.Allocate(12, 10, bits);
    std::vector<TOXPoint> pts = RectPoly(1, 1, 9, 8);
    auto add = [&](int cut, std::vector<TOXPoint> poly) {
      // The second field of a separator selects the mode: kCutPolygon clears the next polygon's
      // pixels, 0 adds them, and polygons apply in list order.
      pts.push_back({ox::kPolygonSeparator, cut});
      pts.insert(pts.end(), poly.begin(), poly.end());
    };
    add(ox::kCutPolygon, RectPoly(0, 0, 12, 3));  // the top rows go
    add(ox::kCutPolygon, RectPoly(3, 4, 5, 6));   // a hole
    add(0, RectPoly(10, 9, 11, 10));              // added after the cuts
    m.FillPolygons(1, pts);
    PixelSet expected;
    for (auto p : Rect(1, 3, 9, 8))
      if (!Rect(3, 4, 5, 6).count(p)) expected.insert(p);
    expected.insert({10, 9});
    EXPECT_EQ(SetPixels(m), expected) << bits;
    // Unlike clearing single pixels, cutting refits the box to what is left: (1, 3) to (10, 9).
    EXPECT_EQ((std::vector<int>{m.X1, m.Y1, m.X2, m.Y2}), (std::vector<int>{1, 3, 10, 9})) << bits;
    add(ox::kCutPolygon, RectPoly(-5, -5, 20, 20));
    // Filling again from the list, now ending in a cut that covers everything, rebuilds the mask
    // from scratch and leaves it empty.
    m.FillPolygons(1, pts);
    EXPECT_TRUE(m.IsEmpty()) << bits;
  }
}

TEST(MaskCopy, AlphaBlendRoundsDown) {
  struct Case {
    uint8_t s, d, a, expected;
  };
  // d + ((s - d) * a) shr 8, the shift rounding toward minus infinity.
  const Case cases[] = {{10, 200, 100, 125}, {200, 10, 100, 84}, {0, 255, 255, 0}, {255, 0, 255, 254},
                        {77, 33, 0, 33},     {1, 2, 1, 1},       {90, 90, 200, 90}};
  for (const Case& c : cases) {
    TOXMask m;
    m.Allocate(2, 1, 8);
    m.SetPixel(0, 0, c.a);
    m.SetPixel(1, 0, 1);
    gfx::TDib src(2, 1, gfx::TPixelFormat::pf24bit), dst(2, 1, gfx::TPixelFormat::pf24bit);
    FillDib(src, c.s);
    FillDib(dst, c.d);
    m.CopyMasked(dst, src, false, false);
    // Only the three bytes of pixel 0 are checked.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(dst.ScanLine(0)[k], c.expected) << int(c.s) << " " << int(c.d) << " " << int(c.a);
  }
}

TEST(MaskCopy, OneBitMaskCopiesSelectedPixelsClippedToBothDibs) {
  TOXMask m;
  m.Allocate(8, 8, 1);
  auto r = RectPoly(1, 1, 8, 8);
  m.FillPolygons(1, r);
  m.SetPixel(2, 2, 0);
  // The box (1,1)-(7,7) exceeds both DIBs; nothing outside them may be touched.
  gfx::TDib src(5, 6, gfx::TPixelFormat::pf24bit), dst(4, 3, gfx::TPixelFormat::pf24bit);
  FillDib(src, 0xAA);
  FillDib(dst, 0x11);
  // With the last argument true, the box corner (1, 1) lands at destination (0, 0); only the third
  // byte of each pixel is checked.
  m.CopyMasked(dst, src, false, true);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint8_t want = (x == 1 && y == 1) ? 0x11 : 0xAA;  // mask (2,2) lands on dest (1,1)
      EXPECT_EQ(dst.ScanLine(y)[3 * x + 2], want) << x << "," << y;
    }

  gfx::TDib s1(8, 8, gfx::TPixelFormat::pf1bit), d1(3, 8, gfx::TPixelFormat::pf1bit);
  FillDib(s1, 0xFF);
  FillDib(d1, 0x00);
  // With false, mask and destination pixels line up one to one: row 1 gets columns 1 and 2 (0x60),
  // and row 2 only column 1 (0x40), because mask pixel (2, 2) is clear.
  m.CopyMasked(d1, s1, false, false);
  EXPECT_EQ(d1.ScanLine(0)[0], 0x00);
  EXPECT_EQ(d1.ScanLine(1)[0], 0x60);  // columns 1, 2; column 3 is outside the DIB
  EXPECT_EQ(d1.ScanLine(2)[0], 0x40);

  gfx::TDib mixed(8, 8, gfx::TPixelFormat::pf1bit);
  FillDib(mixed, 0);
  // A 24-bit source into a 1-bit destination leaves row 3 at 0, although the mask selects columns
  // 1 to 7 there.
  m.CopyMasked(mixed, src, false, false);
  EXPECT_EQ(mixed.ScanLine(3)[0], 0);
}

TEST(MaskTranslate, OneBitMovesRunsAndLimitsAtBorders) {
  TOXMask m;
  m.Allocate(16, 4, 1);
  m.FillSpan(1, 11, 1, 15);
  m.SetPixel(11, 1, 1);
  m.SetPixel(15, 2, 1);
  int dx = -6, dy = 1;
  // Row 1 columns 11 to 15 move to row 2 columns 5 to 9, and (15, 2) moves to (9, 3); all stay
  // inside, so dx is kept.
  m.Translate(dx, dy, false);
  EXPECT_EQ(dx, -6);
  PixelSet expected = Rect(5, 2, 10, 3);
  expected.insert({9, 3});
  EXPECT_EQ(SetPixels(m), expected);
  EXPECT_EQ((std::vector<int>{m.X1, m.Y1, m.X2, m.Y2}), (std::vector<int>{5, 2, 9, 3}));
}

TEST(MaskTranslate, RightBorderWithAndWithoutCut) {
  auto make = [] {
    TOXMask m;
    m.Allocate(16, 4, 1);
    auto r = RectPoly(12, 1, 16, 3);
    m.FillPolygons(1, r);
    return m;
  };
  TOXMask stop = make();
  int dx = 3, dy = 0;
  stop.Translate(dx, dy, false);
  // Without cutting, the pixels already touch column 15, so dx is reduced to 0 and nothing moves.
  EXPECT_EQ(dx, 0) << "the move stops at the border";
  EXPECT_EQ(SetPixels(stop), Rect(12, 1, 16, 3));

  TOXMask cut = make();
  dx = 3;
  dy = 0;
  cut.Translate(dx, dy, true);
  EXPECT_EQ(dx, 3);
  // Cutting keeps dx 3: columns 12 to 15 move to 15 to 18, and only column 15 stays.
  EXPECT_EQ(SetPixels(cut), Rect(15, 1, 16, 3));
  EXPECT_EQ((std::vector<int>{cut.X1, cut.Y1, cut.X2, cut.Y2}), (std::vector<int>{15, 1, 15, 2}));

  TOXMask gone = make();
  dx = 0;
  dy = 9;
  // A move of 9 rows on a 4-row mask leaves nothing.
  gone.Translate(dx, dy, true);
  EXPECT_TRUE(gone.IsEmpty());
  EXPECT_TRUE(SetPixels(gone).empty());
}

TEST(MaskTranslate, EightBitCutKeepsInsideBytes) {
  TOXMask a;
  a.Allocate(5, 3, 8);
  a.SetPixel(0, 0, 10);
  a.SetPixel(3, 0, 20);
  a.SetPixel(4, 1, 30);
  int dx = 2, dy = 1;
  a.Translate(dx, dy, true);
  EXPECT_EQ(a.GetPixel(2, 1), 10);
  EXPECT_EQ(a.GetPixel(4, 1), 0) << "column 3 leaves the image";
  EXPECT_EQ(a.GetPixel(1, 0), 0);
  int total = 0;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) total += a.GetPixel(x, y);
  EXPECT_EQ(total, 10);
  // Only the 10 at (2, 1) survives (20 and 30 move to columns 5 and 6), yet the box is the old (0,
  // 0) to (4, 1) shifted by (2, 1) and clipped to column 4, not refitted.
  EXPECT_EQ((std::vector<int>{a.X1, a.Y1, a.X2, a.Y2}), (std::vector<int>{2, 1, 4, 2}));
}

TEST(MaskDraw, InvertedStretchesSelectionOntoRgbRows) {
  TOXMask m;
  m.Allocate(2, 2, 1);
  m.SetPixel(1, 0, 1);
  gfx::TDib dib(5, 5, gfx::TPixelFormat::pf24bit);
  FillDib(dib, 0x30);
  m.DrawInverted(dib, gfx::TRect{1, 1, 5, 5}, gfx::TRect{0, 0, 2, 2});
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      // The 2 by 2 mask stretches over the 4 by 4 destination, so mask pixel (1, 0) covers
      // destination columns 3 and 4 on rows 1 and 2; inverting 0x30 gives 0xCF.
      const bool inv = x >= 3 && y >= 1 && y <= 2;
      EXPECT_EQ(dib.ScanLine(y)[3 * x + 1], inv ? 0xCF : 0x30) << x << "," << y;
    }
  // Partly off the DIB: clipped, and the 8-bit or empty mask draws nothing.
  m.DrawInverted(dib, gfx::TRect{-4, -4, 8, 8}, gfx::TRect{0, 0, 2, 2});
  TOXMask a;
  a.Allocate(2, 2, 8);
  a.SetPixel(0, 0, 255);
  // The copy is taken after the off-DIB draw, so the comparison checks only that the 8-bit mask
  // draws nothing.
  gfx::TDib copy(dib);
  a.DrawInverted(dib, gfx::TRect{0, 0, 5, 5}, gfx::TRect{0, 0, 2, 2});
  EXPECT_EQ(std::memcmp(copy.Bits(), dib.Bits(), dib.ByteSize()), 0);
}

TEST(BitRun, MatchesBitByBitReference) {
  struct Case {
    int64_t dst, src, n;
  };
  const Case cases[] = {{0, 0, 8},  {3, 5, 1},  {7, 0, 2},   {1, 6, 13},  {5, 5, 20},
                        {0, 7, 40}, {6, 2, 0},  {2, 3, 57},  {8, 1, 16},  {4, 0, 4},
                        // same bit phase: partial ends around whole bytes, or a run shorter than the lead
                        {3, 11, 61}, {16, 0, 72}, {0, 16, 64}, {13, 5, 3},  {7, 15, 1},  {2, 10, 14}};
  // Bit i is counted from the top bit of byte i >> 3, the same order CopyBitRun uses.
  auto get = [](const uint8_t* p, int64_t i) { return (p[i >> 3] >> (7 - (i & 7))) & 1; };
  for (const Case& c : cases) {
    // The source holds exactly the bytes of the run, so a read past it shows under the sanitizer.
    const int64_t first = c.src >> 3, end = c.n ? ((c.src + c.n + 7) >> 3) : first + 1;
    std::vector<uint8_t> srcBytes(size_t(end - first));
    for (size_t i = 0; i < srcBytes.size(); ++i) srcBytes[i] = uint8_t(0x9D * (i + 3) ^ 0x5A);
    // Shifted back by first bytes, so bit index c.src falls in srcBytes[0].
    const uint8_t* src = srcBytes.data() - first;
    std::vector<uint8_t> dst(12), ref(12);
    // dst and ref start equal, so any bit outside the run that changes shows up as a mismatch.
    for (size_t i = 0; i < dst.size(); ++i) dst[i] = ref[i] = uint8_t(0x37 * i + 0xC1);
    for (int64_t i = 0; i < c.n; ++i) {
      const int64_t d = c.dst + i;
      const uint8_t bit = uint8_t(0x80 >> (d & 7));
      ref[size_t(d >> 3)] = get(src, c.src + i) ? uint8_t(ref[size_t(d >> 3)] | bit) : uint8_t(ref[size_t(d >> 3)] & ~bit);
    }
    ox::CopyBitRun(dst.data(), c.dst, src, c.src, c.n);
    EXPECT_EQ(dst, ref) << "dst " << c.dst << " src " << c.src << " n " << c.n;
  }
}
