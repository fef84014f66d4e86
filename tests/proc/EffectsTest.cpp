// Relief, lens, wave and morphological filters against a direct evaluation of their formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

#include "ProcTestUtil.h"
#include "imaging/model/Rounding.h"
#include "imaging/model/oxutils.h"
#include "imaging/proc/oxeffects.h"

using namespace ox;
using proctest::Make24;

namespace {

// A busy 24-bit picture: every pixel differs from its neighbours in every channel.
gfx::TDib Busy(int w, int h) {
  return Make24(w, h, [](int x, int y) {
    return gfx::RGBColor(uint8_t((x * 37 + y * 11) % 256), uint8_t((x * 13 + y * 53 + 7) % 256),
                         uint8_t((x * x * 5 + y * 29 + 3) % 256));
  });
}

gfx::TRGB Px(const gfx::TDib& d, int x, int y) {
  const uint8_t* p = d.ScanLine(y) + x * 3;
  return {p[2], p[1], p[0]};
}

void ExpectSame(const gfx::TDib& got, const gfx::TDib& want) {
  ASSERT_EQ(got.Width(), want.Width());
  ASSERT_EQ(got.Height(), want.Height());
  for (int y = 0; y < got.Height(); ++y)
    for (int x = 0; x < got.Width(); ++x) ASSERT_EQ(Px(got, x, y), Px(want, x, y)) << "at " << x << "," << y;
}

int Gray(const gfx::TDib& d, int x, int y) { return GrayOfBgr(d.ScanLine(y) + x * 3); }

// The relief formula pixel by pixel; X2, Y2 inclusive; neighbours outside the region take the nearest inside.
gfx::TDib BumpReference(const gfx::TDib& src, int x1, int y1, int X2, int Y2, int lx, int ly, int lw, int lh,
                        gfx::TColor colour, int sp) {
  gfx::TDib out(src);
  auto g = [&](int x, int y) { return Gray(src, std::clamp(x, x1, X2), std::clamp(y, y1, Y2)); };
  for (int y = y1; y <= Y2; ++y)
    for (int x = x1; x <= X2; ++x) {
      const int gx = g(x + 1, y) - g(x - 1, y), gy = g(x, y + 1) - g(x, y - 1);
      const int i = ClampByte(gx - Trunc(double(x - lx) / lw * 128) + 128);
      const int j = ClampByte(gy - Trunc(double(y - ly) / lh * 128) + 128);
      const double u = (i - 128) / 128.0, v = (j - 128) / 128.0;
      const int L = int(std::min<int64_t>(Trunc(std::max(1 - std::sqrt(u * u + v * v), 0.0) * 256), 255));
      const double light = L * (100 - sp) / 100.0;
      uint8_t* p = out.ScanLine(y) + x * 3;
      const uint8_t k[3] = {gfx::BlueOf(colour), gfx::GreenOf(colour), gfx::RedOf(colour)};
      for (int c = 0; c < 3; ++c) p[c] = ClampByte(Round(p[c] * sp / 100.0 + light * k[c] / 255));
    }
  return out;
}

}  // namespace

TEST(BumpMapTest, MatchesTheFormulaAndClampsItsRegion) {
  struct Case {
    int x1, y1, x2, y2, lx, ly, lw, lh;
    gfx::TColor colour;
    int sp;
  } cases[] = {
      {0, 0, 9, 7, 4, 3, 6, 5, 0xFFFFFF, 0},   {0, 0, 9, 7, 2, 5, 3, 8, 0x3080F0, 40},
      {2, 1, 7, 6, 5, 3, 4, 4, 0x00FF00, 75},  {-3, -2, 50, 40, 0, 0, -7, 9, 0xFF00FF, 20},
      {0, 0, 9, 7, 9, 7, 100, 100, 0xFFFFFF, 100},
  };
  for (const Case& c : cases) {
    const gfx::TDib src = Busy(9, 7);
    gfx::TDib dib(src);
    EXPECT_TRUE(BumpMap(dib, c.x1, c.y1, c.x2, c.y2, c.lx, c.ly, c.lw, c.lh, c.colour, c.sp));
    const int X2 = std::min(c.x2, 9) - 1, Y2 = std::min(c.y2, 7) - 1;
    SCOPED_TRACE(c.x1 * 100 + c.sp);
    ExpectSame(dib, BumpReference(src, std::max(c.x1, 0), std::max(c.y1, 0), X2, Y2, c.lx, c.ly, c.lw, c.lh,
                                  c.colour, c.sp));
  }
  // Source 100 keeps the picture; the spot's centre on a flat picture gets the full light.
  gfx::TDib flat = proctest::Uniform(11, 11, 0x404040);
  ASSERT_TRUE(BumpMap(flat, 0, 0, 11, 11, 5, 5, 4, 4, 0xFFFFFF, 0));
  EXPECT_EQ(Px(flat, 5, 5), (gfx::TRGB{255, 255, 255}));
  EXPECT_EQ(Px(flat, 9, 5), (gfx::TRGB{0, 0, 0}));
  gfx::TDib keep = Busy(5, 4), zero = keep;
  EXPECT_FALSE(BumpMap(zero, 0, 0, 5, 4, 1, 1, 0, 3, 0xFFFFFF, 0));
  EXPECT_TRUE(proctest::SamePixels(zero, keep));
}

// A lens of 20 x 20 around (10, 10) with refraction 2 on a picture whose pixels all differ: the box is
// columns and rows 0 ... 19, a = b = R = 10. Worked by hand for box column u, row i (x = u - 9.5,
// y = 9.5 - i): at (15, 10) x = 5.5, y = -0.5, z = sqrt(69.5) = 8.3367, theta x = asin(5.5 / 9.9875) =
// 0.58325, x' = 5.5 - z tan(0.58325 - asin(sin(0.58325) / 2)) = 2.8816, y' = -0.2501, so the pixel is read
// from column trunc(10 + 2.8816) = 12 and row trunc(10 + 0.2501) = 10. The others follow likewise or by
// symmetry.
TEST(LensTest, HandComputedPoints) {
  gfx::TDib src(25, 21, gfx::TPixelFormat::pf24bit);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 25; ++x) src.SetPixelColor(x, y, gfx::RGBColor(uint8_t(x * 10), uint8_t(y * 10), 77));
  gfx::TDib dib = src;
  ASSERT_TRUE(Lens(dib, 10, 10, 20, 20, 2.0));
  struct Point {
    int x, y;     // output pixel
    int sx, sy;   // the input pixel it shows
  } points[] = {
      {10, 10, 10, 10},  // the centre stays
      {15, 10, 12, 10},  // halfway to the rim: drawn from nearer the centre
      {10, 15, 10, 12},
      {5, 5, 7, 7},
      {19, 10, 16, 10},  // beside the rim
      {0, 0, 0, 0},      // in the box, outside the ellipse
      {19, 19, 19, 19},
      {22, 10, 22, 10},  // outside the box
      {10, 20, 10, 20},
  };
  for (const Point& p : points)
    EXPECT_EQ(Px(dib, p.x, p.y), Px(src, p.sx, p.sy)) << "at " << p.x << "," << p.y;
  gfx::TDib same = Busy(8, 8);
  EXPECT_FALSE(Lens(same, 4, 4, 6, 6, 1.0));
  EXPECT_TRUE(proctest::SamePixels(same, Busy(8, 8)));
}

TEST(WaveTest, MatchesTheFormulaAndStaysInsideSmallPictures) {
  struct Case {
    int w, h, amp, len, phase;
    bool refl;
  } cases[] = {{12, 9, 3, 4, 0, false}, {12, 9, 2, 3, 45, true}, {7, 15, -5, 2, 300, false},
               {2, 2, 40, 1, 90, true},  {2, 5, 9, 7, 10, false}};
  for (const Case& c : cases) {
    const gfx::TDib src = Busy(c.w, c.h);
    gfx::TDib dib(src);
    EXPECT_TRUE(Wave(dib, c.amp, c.len, c.phase, c.refl));
    gfx::TDib want(src);
    const double cx = (c.w - 1) / 2.0, cy = (c.h - 1) / 2.0, hw = c.w / 2.0, hh = c.h / 2.0;
    const double sx = std::max(1.0, hh / hw), sy = std::max(1.0, hw / hh), ph = c.phase * std::numbers::pi / 180;
    // Storage rows: row 0 at the bottom.
    auto p = [&](int x, int y, int ch) { return src.ScanLine(c.h - 1 - y)[x * 3 + ch]; };
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const double dx = (x - cx) * sx, dy = (y - cy) * sy;
        const double s = std::sin(std::sqrt(dx * dx + dy * dy) / (2.0 * c.len) * 2 * std::numbers::pi + ph);
        double X, Y;
        if (c.refl) {
          X = cx + dx * (std::abs(s) * c.amp) / sx, Y = cy + dy * (std::abs(s) * c.amp) / sy;
        } else {
          X = cx + (s * c.amp + dx) / sx, Y = cy + (s * c.amp + dy) / sy;
        }
        const int ix = std::clamp<int>(int(std::trunc(X)), 0, c.w - 2), iy = std::clamp<int>(int(std::trunc(Y)), 0, c.h - 2);
        const double fx = X - std::trunc(X) + (X - std::trunc(X) < 0), fy = Y - std::trunc(Y) + (Y - std::trunc(Y) < 0);
        for (int ch = 0; ch < 3; ++ch)
          want.ScanLine(c.h - 1 - y)[x * 3 + ch] = uint8_t(std::trunc(
              (1 - fy) * ((1 - fx) * p(ix, iy, ch) + fx * p(ix + 1, iy, ch)) +
              fy * ((1 - fx) * p(ix, iy + 1, ch) + fx * p(ix + 1, iy + 1, ch))));
      }
    SCOPED_TRACE(c.w * 100 + c.amp);
    ExpectSame(dib, want);
  }
  for (auto [w, h] : {std::pair{1, 1}, {1, 6}, {6, 1}}) {
    gfx::TDib tiny = Busy(w, h);
    EXPECT_FALSE(Wave(tiny, 5, 3, 0, false));
    EXPECT_TRUE(proctest::SamePixels(tiny, Busy(w, h)));
  }
}

namespace {

// One pass by the words: scan the window, first strictly better level wins, else the pixel itself.
void MorphReferencePass(gfx::TDib& d, int k, bool maximum, int x1, int y1, int x2, int y2) {
  const gfx::TDib src(d);
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) {
      int best = maximum ? 0 : 255, bx = x, by = y;
      for (int dy = -k; dy <= k; ++dy)
        for (int dx = -k; dx <= k; ++dx) {
          const int sx = std::clamp(x + dx, x1, x2 - 1), sy = std::clamp(y + dy, y1, y2 - 1);
          const int g = Gray(src, sx, sy);
          if (maximum ? g > best : g < best) best = g, bx = sx, by = sy;
        }
      std::copy_n(src.ScanLine(by) + bx * 3, 3, d.ScanLine(y) + x * 3);
    }
}

}  // namespace

TEST(MorphFilterTest, MatchesTheWindowScanAndClampsItsRegion) {
  // Few gray levels with differing colours, so ties and colour choice both show.
  const gfx::TDib src = Make24(11, 9, [](int x, int y) {
    const int v = ((x * 7 + y * 3) % 5) * 40;
    return gfx::RGBColor(uint8_t(v), uint8_t(v + (x & 1)), uint8_t(v + (y % 3 == 0)));
  });
  struct Case {
    int k, kind, x1, y1, x2, y2;
  } cases[] = {{1, 0, 0, 0, 11, 9}, {2, 1, 0, 0, 11, 9}, {1, 2, 2, 1, 9, 8}, {2, 3, -4, -4, 40, 40}, {3, 0, 3, 2, 7, 5}};
  for (const Case& c : cases) {
    gfx::TDib dib(src), want(src);
    EXPECT_TRUE(MorphFilter(dib, c.k, c.kind, c.x1, c.y1, c.x2, c.y2));
    const int x1 = std::max(c.x1, 0), y1 = std::max(c.y1, 0), x2 = std::min(c.x2, 11), y2 = std::min(c.y2, 9);
    const bool first[] = {true, false, false, true};
    MorphReferencePass(want, c.k, first[c.kind], x1, y1, x2, y2);
    if (c.kind >= 2) MorphReferencePass(want, c.k, !first[c.kind], x1, y1, x2, y2);
    SCOPED_TRACE(c.kind * 10 + c.k);
    ExpectSame(dib, want);
  }
  // Opening removes a bright dot smaller than the window; maximum spreads it over its 3 x 3 neighbourhood.
  gfx::TDib dot = proctest::Uniform(7, 7, 0x101010);
  dot.SetPixelColor(3, 3, 0x00F0E0);
  gfx::TDib spread(dot);
  ASSERT_TRUE(MorphFilter(spread, 1, 0, 0, 0, 7, 7));
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(spread.GetPixelColor(x, y), std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1 ? 0x00F0E0u : 0x101010u);
  ASSERT_TRUE(MorphFilter(dot, 1, 2, 0, 0, 7, 7));
  EXPECT_TRUE(proctest::SamePixels(dot, proctest::Uniform(7, 7, 0x101010)));
  gfx::TDib other = Busy(4, 4);
  EXPECT_FALSE(MorphFilter(other, 1, 4, 0, 0, 4, 4));
}

TEST(EffectsTest, ExtremeParametersStayInsideThePicture) {
  constexpr int kMin = INT32_MIN, kMax = INT32_MAX;
  gfx::TDib d = Busy(5, 4);
  BumpMap(d, kMin, kMin, kMax, kMax, kMin, kMax, 1, -1, 0xFFFFFF, 50);
  // The lenses only move pixels: every one they show was in the picture before.
  const gfx::TDib beforeLens = d;
  Lens(d, kMin, kMax, kMax, kMax, 1e300);
  Lens(d, 2, 2, kMax, kMax, 2.5);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      bool found = false;
      for (int v = 0; v < 4 && !found; ++v)
        for (int u = 0; u < 5 && !found; ++u) found = Px(d, x, y) == Px(beforeLens, u, v);
      EXPECT_TRUE(found) << "at " << x << "," << y;
    }
  Wave(d, kMax, 1, kMin, false);
  Wave(d, kMin, kMax, kMax, true);
  // A window past the picture: the closing's maximum pass paints the brightest pixel everywhere, which its
  // minimum pass keeps.
  const gfx::TDib beforeMorph = d;
  gfx::TRGB brightest = Px(d, 0, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      const gfx::TRGB p = Px(beforeMorph, x, y);
      if (gfx::GrayOf(p.r, p.g, p.b) > gfx::GrayOf(brightest.r, brightest.g, brightest.b)) brightest = p;
    }
  MorphFilter(d, kMax, 3, kMin, kMin, kMax, kMax);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Px(d, x, y), brightest) << "at " << x << "," << y;
  BumpMap(d, 0, 0, 5, 4, 2, 2, 3, 3, 0xFFFFFF, kMax);
  BumpMap(d, 0, 0, 5, 4, 2, 2, 3, 3, 0xFFFFFF, kMin);
  EXPECT_EQ(d.Width(), 5);
  EXPECT_EQ(d.Height(), 4);
  gfx::TDib gray(5, 4, gfx::TPixelFormat::pf8bit), keep = gray;
  EXPECT_FALSE(Wave(gray, 3, 3, 0, false));
  EXPECT_FALSE(MorphFilter(gray, 1, 0, 0, 0, 5, 4));
  EXPECT_FALSE(BumpMap(gray, 0, 0, 5, 4, 1, 1, 2, 2, 0xFFFFFF, 0));
  EXPECT_FALSE(Lens(gray, 2, 2, 4, 4, 2));
}

// The progress each routine reports on a 7 x 5 picture, worked out by hand from its formula: bump map
// trunc((row + 1) x 100 / 4.5) (its last row passes 100, as the formula gives); lens of box width 6
// trunc((column + 1) x 100 / 6.5); wave trunc(row x 100 / 5); opening, two passes of 5 rows,
// trunc((row + 1 + pass x 5) x 100 / 4.5 / 2), held at 100.
TEST(EffectsTest, ProgressFollowsEachFormula) {
  struct Case {
    const char* name;
    std::function<bool(gfx::TDib&, const TProcProgress&)> run;
    std::vector<int> reported;
  };
  const Case cases[] = {
      {"bump map", [](gfx::TDib& d, const TProcProgress& p) { return BumpMap(d, 0, 0, 7, 5, 3, 2, 4, 4, 0xFFFFFF, 30, p); },
       {22, 44, 66, 88, 111}},
      {"lens", [](gfx::TDib& d, const TProcProgress& p) { return Lens(d, 3, 2, 6, 4, 2.0, p); }, {15, 30, 46, 61, 76, 92}},
      {"wave", [](gfx::TDib& d, const TProcProgress& p) { return Wave(d, 2, 3, 0, false, p); }, {0, 20, 40, 60, 80}},
      {"opening",
       [](gfx::TDib& d, const TProcProgress& p) { return MorphFilter(d, 1, int(TMorphKind::Opening), 0, 0, 7, 5, p); },
       {11, 22, 33, 44, 55, 66, 77, 88, 100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gfx::TDib d = Busy(7, 5);
    std::vector<int> reported;
    ASSERT_TRUE(c.run(d, [&](int percent) { reported.push_back(percent); }));
    EXPECT_EQ(reported, c.reported);
  }
}
