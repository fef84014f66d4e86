// The polygon, lasso, circle, zoom-rectangle and magic-wand modes of the view, adding and cutting regions,
// and the processing commands keeping to what they select.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "MouseTestUtil.h"
#include "ViewTestUtil.h"
#include "imaging/view/Orvex.h"

using namespace vt;

namespace {

using Points = std::vector<ox::TOXPoint>;
using Plane = std::vector<std::vector<bool>>;  // [y][x]

// Even-odd inside test of every pixel against the polygon's edges, sampled where the rows start (the mask's
// rule: an edge crossing a row at x counts for the pixels from x on, its offset rounded half toward zero).
Plane Rasterise(const Points& poly, int w, int h) {
  Plane p(size_t(h), std::vector<bool>(size_t(w), false));
  const size_t n = poly.size();
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px) {
      bool in = false;
      for (size_t i = 0; i < n; ++i) {
        ox::TOXPoint a = poly[i], b = poly[(i + 1) % n];
        if (a.y == b.y) continue;
        if (a.y > b.y) std::swap(a, b);
        if (py < a.y || py >= b.y) continue;
        const int64_t num = int64_t(b.x - a.x) * (py - a.y), d = b.y - a.y, t = 2 * int64_t(px - a.x) + 1;
        if (num >= 0 ? 2 * num <= t * d : 2 * num < t * d) in = !in;
      }
      p[size_t(py)][size_t(px)] = in;
    }
  return p;
}

Plane Of(const ox::TOXMask& m) {
  Plane p(size_t(m.Height), std::vector<bool>(size_t(m.Width), false));
  for (int y = 0; y < m.Height; ++y)
    for (int x = 0; x < m.Width; ++x) p[size_t(y)][size_t(x)] = m.IsSet(x, y);
  return p;
}

int64_t Count(const Plane& p) {
  int64_t n = 0;
  for (const auto& row : p)
    for (bool b : row) n += b;
  return n;
}

// The 4-connected pixels within tolerance of the seed, breadth first.
Plane Flood(const gfx::TDib& pic, int sx, int sy, int tol) {
  const int w = pic.Width(), h = pic.Height();
  Plane p(size_t(h), std::vector<bool>(size_t(w), false));
  const gfx::TColor s = pic.GetPixelColor(sx, sy);
  auto near = [&](int x, int y) {
    const gfx::TColor c = pic.GetPixelColor(x, y);
    for (int shift : {0, 8, 16})
      if (std::abs(int((c >> shift) & 0xFF) - int((s >> shift) & 0xFF)) > tol) return false;
    return true;
  };
  std::vector<ox::TOXPoint> todo{{sx, sy}};
  p[size_t(sy)][size_t(sx)] = true;
  while (!todo.empty()) {
    const ox::TOXPoint q = todo.back();
    todo.pop_back();
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      const int x = q.x + dx, y = q.y + dy;
      if (x < 0 || y < 0 || x >= w || y >= h || p[size_t(y)][size_t(x)] || !near(x, y)) continue;
      p[size_t(y)][size_t(x)] = true;
      todo.push_back({x, y});
    }
  }
  return p;
}

// A picture drawn from rows of characters: '.' black, '#' white, digits grey levels of 100 + 5 x digit.
gfx::TDib Drawn(const std::vector<std::string>& rows) {
  gfx::TDib d(int(rows[0].size()), int(rows.size()), gfx::TPixelFormat::pf24bit);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) {
      const char c = rows[y][x];
      const uint8_t v = c == '.' ? 0 : c == '#' ? 255 : uint8_t(100 + 5 * (c - '0'));
      d.SetPixelColor(int(x), int(y), gfx::RGBColor(v, v, v));
    }
  return d;
}

void KeyPress(QWidget* w, int key) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

class ModesFixture : public ViewFixture {
 protected:
  Mouse mouse;
  int change = 0;
  std::vector<bool> dblClicks;

  void SetUp() override {
    ViewFixture::SetUp();
    mouse.w = view.get();
    view->OnSelectionChange = [this](ox::TOrvexView*) { ++change; };
    view->OnDblClick = [this](ox::TOrvexView*, bool used) { dblClicks.push_back(used); };
  }
  void Mode(ox::TOXMouseInteractItem m) { view->SetMouseInteract(ox::MouseBit(m)); }
  ox::TOXPoint Img(int x, int y) const { return {view->ClientToImageX(x), view->ClientToImageY(y)}; }
  // The circle mode's outline for a drag from the centre (cx, cy) to (x, y), in image pixels.
  Points CircleOutline(int cx, int cy, int x, int y, bool constrain) {
    int64_t rx = std::abs(cx - x), ry = std::abs(cy - y);
    if (constrain) rx = ry = std::max(rx, ry);
    const int64_t n = std::max<int64_t>(int64_t(double(std::min(rx, ry)) * 2 * std::numbers::pi) / 4, 3);
    Points pts;
    for (int64_t m = 0; m < n; ++m) {
      const double a = 2 * std::numbers::pi * double(m) / double(n);
      const ox::TOXPoint p = Img(int(std::trunc(std::cos(a) * double(rx) + cx)), int(std::trunc(std::sin(a) * double(ry) + cy)));
      pts.push_back({std::clamp(p.x, 0, view->Picture().Width()), std::clamp(p.y, 0, view->Picture().Height())});
    }
    return pts;
  }
};

TEST_F(ModesFixture, EachShapeSelectsExactlyItsRasterisedPixels) {
  // Inside the shown picture at every zoom (60 x 45 client pixels at 50 %).
  const Points clicks{{5, 5}, {55, 8}, {45, 40}, {25, 30}, {8, 42}};
  for (double zoom : {100.0, 200.0, 50.0}) {
    struct Case {
      const char* name;
      ox::TOXMouseInteractItem mode;
    } cases[] = {{"polygon", ox::miSelectPolygon}, {"lasso", ox::miSelectLasso}, {"circle", ox::miSelectCircle}};
    for (const Case& c : cases) {
      Make(100, 100, Numbered(120, 90));
      view->ClearSelection();
      view->SetZoomPercent(zoom);
      Mode(c.mode);
      Points shape;
      if (c.mode == ox::miSelectPolygon) {
        for (size_t i = 0; i + 1 < clicks.size(); ++i) mouse.Click(clicks[i].x, clicks[i].y);
        mouse.DoubleClick(clicks.back().x, clicks.back().y);
        for (const ox::TOXPoint& p : clicks) shape.push_back(Img(p.x, p.y));
      } else if (c.mode == ox::miSelectLasso) {
        mouse.Press(clicks[0].x, clicks[0].y);
        for (size_t i = 1; i < clicks.size(); ++i) mouse.Move(clicks[i].x, clicks[i].y);
        mouse.Release(clicks.back().x, clicks.back().y);
        for (const ox::TOXPoint& p : clicks) shape.push_back(Img(p.x, p.y));
      } else {
        mouse.Press(30, 22);
        mouse.Move(50, 35);
        mouse.Release(50, 35);
        shape = CircleOutline(30, 22, 50, 35, false);
      }
      const std::string what = std::string(c.name) + " at " + std::to_string(int(zoom));
      ASSERT_TRUE(view->HasSelection()) << what;
      EXPECT_EQ(view->Selection().Record.Points.size(), shape.size()) << what;
      EXPECT_TRUE(Of(view->SelectionMask()) == Rasterise(shape, 120, 90)) << what;
      EXPECT_FALSE(view->Selection().PolygonBuilding) << what;
    }
  }
}

TEST_F(ModesFixture, PolygonDoubleClickClosesItWithoutTheWindowsAction) {
  Make(100, 100, Numbered(50, 40));
  Mode(ox::miSelectPolygon);
  mouse.Click(5, 5);
  mouse.Click(30, 5);
  mouse.Click(30, 30);
  EXPECT_TRUE(view->Selection().PolygonBuilding);
  mouse.DoubleClick(5, 30);
  EXPECT_EQ(view->Selection().Record.Points.size(), 4u) << "the second press adds no vertex";
  EXPECT_EQ(Count(Of(view->SelectionMask())), 25 * 25);
  EXPECT_EQ(dblClicks, std::vector<bool>{true});
  EXPECT_EQ(change, 1);

  // Shift on the first click adds a second polygon; fewer than three points enclose nothing and go.
  mouse.mods = Qt::ShiftModifier;
  mouse.Click(40, 0);
  mouse.mods = Qt::NoModifier;
  mouse.Click(49, 0);
  mouse.Click(49, 10);
  mouse.DoubleClick(40, 10);
  EXPECT_EQ(Count(Of(view->SelectionMask())), 25 * 25 + 9 * 10);
  mouse.mods = Qt::ShiftModifier;
  mouse.Click(0, 35);
  mouse.DoubleClick(10, 35);
  EXPECT_EQ(Count(Of(view->SelectionMask())), 25 * 25 + 9 * 10) << "a two-point polygon adds nothing";
  EXPECT_EQ(view->Selection().Record.Points.size(), 4u + 1 + 4);

  // Alone, a polygon of fewer than three points is no selection; a double click outside polygons is the window's.
  mouse.mods = Qt::NoModifier;
  mouse.Click(2, 35);
  mouse.DoubleClick(20, 35);
  EXPECT_FALSE(view->HasSelection());
  Mode(ox::miSelectLasso);
  dblClicks.clear();
  mouse.DoubleClick(20, 20);
  EXPECT_EQ(dblClicks, std::vector<bool>{false});
}

TEST_F(ModesFixture, EscapeAndModeChangesEndAnOpenPolygon) {
  Make(100, 100, Numbered(50, 40));
  Mode(ox::miSelectPolygon);
  for (auto [x, y] : {std::pair{5, 5}, {30, 5}, {30, 30}, {5, 30}}) mouse.Click(x, y);
  KeyPress(view.get(), Qt::Key_Escape);
  EXPECT_TRUE(view->Selection().PolygonBuilding);
  EXPECT_EQ(view->Selection().Record.Points.size(), 3u);
  // Another mode closes it as it is.
  Mode(ox::miSelect);
  EXPECT_FALSE(view->Selection().PolygonBuilding);
  EXPECT_EQ(view->Selection().Record.Points.size(), 3u);
  EXPECT_TRUE(Of(view->SelectionMask()) == Rasterise({{5, 5}, {30, 5}, {30, 30}}, 50, 40));
  KeyPress(view.get(), Qt::Key_Escape);
  EXPECT_FALSE(view->HasSelection());
  EXPECT_TRUE(view->SelectionMask().IsEmpty());

  // Esc through a whole polygon leaves nothing.
  Mode(ox::miSelectPolygon);
  mouse.Click(5, 5);
  mouse.Click(30, 5);
  KeyPress(view.get(), Qt::Key_Escape);
  KeyPress(view.get(), Qt::Key_Escape);
  EXPECT_FALSE(view->Selection().PolygonBuilding);
  EXPECT_FALSE(view->HasSelection());
}

TEST_F(ModesFixture, PolygonRubberBandAndConstrainedVertices) {
  Make(100, 100, Numbered(90, 90));
  Mode(ox::miSelectPolygon);
  mouse.Click(10, 10);
  mouse.Hover(60, 40);
  EXPECT_EQ(view->Selection().RubberX, 60);
  const QImage shot = view->grab().toImage();
  const gfx::TColor under = Px(view->BackBuffer(), 35, 25);
  const QRgb on = shot.pixel(35, 25);
  EXPECT_EQ(gfx::RGBColor(uint8_t(qRed(on)), uint8_t(qGreen(on)), uint8_t(qBlue(on))), ~under & 0xFFFFFF)
      << "the rubber band inverts";
  struct Step {
    Qt::KeyboardModifiers mods;
    int x, y;  // far across, a little down: onto the last vertex's row
  } steps[] = {{Qt::AltModifier, 80, 20}, {Qt::ControlModifier, 10, 18}};
  for (const Step& s : steps) {
    mouse.mods = s.mods;
    mouse.Click(s.x, s.y);
    EXPECT_EQ(view->Selection().Record.Points.back().y, 10);
  }

  struct Case {
    int x, y, ex, ey;
  } cases[] = {
      {110, 150, 100, 150},  // steep: vertical
      {150, 110, 150, 100},  // flat: horizontal
      {120, 110, 120, 120},  // right and below: the shorter way lengthened
      {80, 90, 90, 90},      // left and above: the longer way shortened
      {80, 110, 80, 120},    // left and below
      {120, 90, 120, 80},    // right and above
      {100, 90, 110, 90},    // straight above the anchor: as right and above
      {100, 110, 100, 110},  // straight below: left alone
  };
  for (const Case& c : cases) {
    int x = c.x, y = c.y;
    ox::ConstrainPoint(100, 100, x, y);
    EXPECT_EQ(x, c.ex) << c.x << "," << c.y;
    EXPECT_EQ(y, c.ey) << c.x << "," << c.y;
  }
}

TEST_F(ModesFixture, CircleVertexCountsAndClicks) {
  Make(200, 200, Numbered(150, 150));
  Mode(ox::miSelectCircle);
  struct Case {
    int dx, dy;
    Qt::KeyboardModifiers mods;
    size_t vertices;
  } cases[] = {{10, 40, Qt::NoModifier, 15}, {1, 0, Qt::NoModifier, 3}, {10, 40, Qt::AltModifier, 62}};
  for (const Case& c : cases) {
    mouse.mods = c.mods;
    mouse.Press(70, 70);
    mouse.Move(70 + c.dx, 70 + c.dy);
    EXPECT_EQ(view->Selection().Record.Points.size(), c.vertices) << c.dx << "," << c.dy;
    mouse.Release(70 + c.dx, 70 + c.dy);
    mouse.mods = Qt::NoModifier;
    mouse.Click(140, 140);
  }
  mouse.mods = Qt::NoModifier;
  mouse.Drag(70, 70, 100, 90);
  ASSERT_TRUE(view->HasSelection());
  mouse.Click(140, 140);  // released where pressed: no selection
  EXPECT_FALSE(view->HasSelection());
}

TEST_F(ModesFixture, LassoClickRemovesTheSelectionAndPointsOutsideStayOffTheBorderRows) {
  Make(100, 100, Numbered(60, 50));
  view->SetScrollBars(ox::ssNone);
  Mode(ox::miSelectLasso);
  mouse.Press(10, 10);
  mouse.Move(90, 10);  // beyond the picture: clamped into it
  mouse.Move(90, 90);
  mouse.Release(90, 90);
  EXPECT_TRUE(Of(view->SelectionMask()) == Rasterise({{10, 10}, {60, 10}, {60, 50}}, 60, 50));
  mouse.Click(30, 30);
  EXPECT_FALSE(view->HasSelection());

  // Outline points far outside the picture (as an auto-scrolled drag leaves them) fill no row twice.
  view->SelectionBase = ox::oxsbBitmap;
  auto& rec = view->Selection().Record;
  rec.Clear();
  for (ox::TOXPoint p : Points{{10, -500}, {40, -500}, {40, 800}, {10, 800}}) rec.Add(p.x, p.y);
  view->EndSelection();
  EXPECT_EQ(Count(Of(view->SelectionMask())), 30 * 50);
}

TEST_F(ModesFixture, ZoomRectangleFillsTheViewWithIt) {
  Make(200, 200, Numbered(400, 400));
  view->SetScrollBars(ox::ssNone);
  Mode(ox::miSelectZoom);
  mouse.Drag(20, 30, 69, 79);  // 50 x 50 pixels
  EXPECT_DOUBLE_EQ(view->ZoomPercent(), 400);
  EXPECT_EQ(view->ScrollX(), 80);
  EXPECT_EQ(view->ScrollY(), 120);
  EXPECT_FALSE(view->HasSelection());
  // A wide box: the zoom follows the width, and the height is centred.
  view->SetZoomPercent(100);
  view->SetScrollXY(0, 0);
  mouse.Drag(0, 50, 99, 74);  // 100 x 25
  EXPECT_DOUBLE_EQ(view->ZoomPercent(), 200);
  EXPECT_EQ(view->ScrollX(), 0);
  EXPECT_EQ(view->ScrollY(), 100 - (200 - 50) / 2);
  mouse.Drag(10, 10, 10, 40);  // no width: nothing
  EXPECT_DOUBLE_EQ(view->ZoomPercent(), 200);
  EXPECT_FALSE(view->HasSelection());
}

TEST_F(ModesFixture, MagicWandSelectsTheConnectedSimilarArea) {
  const std::vector<std::string> ring = {
      ".......",
      ".#####.",
      ".#...#.",
      ".#.#.#.",
      ".#...#.",
      ".#####.",
      "......."};
  const std::vector<std::string> greys = {"0123456789", "7777777777"};  // 100 ... 145, then 135
  const std::vector<std::string> corners = {".#", "#.", ".."};
  // The white area touches itself at one corner only: the black pixel inside stays out.
  const std::vector<std::string> pinch = {"##.", "#.#", "###"};
  struct Case {
    std::vector<std::string> pic;
    int x, y, tolerance;
    int64_t count;  // -1: no selection
  } cases[] = {
      {ring, 0, 0, 15, 7 * 7 - 25},  // the outer ground, keeping the ring and all inside it out
      {ring, 1, 1, 15, 16},          // the ring itself, its own hole kept
      {ring, 2, 2, 15, 8},           // inside the ring, without the island in the middle
      {ring, 6, 6, 15, 7 * 7 - 25},  // the last column and row are inside the picture
      {ring, 7, 3, 15, -1},          // x = width is outside
      {ring, 3, 7, 15, -1},          // y = height is outside
      {greys, 3, 0, 15, 7},          // 115: 100 ... 130 of the first row; the 135s below are too far
      {greys, 3, 0, 5, 3},
      {greys, 3, 0, 255, 20},
      {corners, 0, 0, 0, 1},  // corners touching diagonally are apart
      {corners, 0, 1, 0, 1},
      {corners, 1, 1, 0, 3},
      {pinch, 0, 0, 0, 7},
  };
  for (double zoom : {100.0, 200.0}) {
    for (const Case& c : cases) {
      const gfx::TDib pic = Drawn(c.pic);
      Make(100, 100, pic);
      view->ClearSelection();
      view->SetZoomPercent(zoom);
      Mode(ox::miSelectMagicWand);
      view->Selection().MagicWandTolerance = c.tolerance;
      const double z = zoom / 100;
      const int cx = int(c.x * z + z / 2), cy = int(c.y * z + z / 2);
      if (c.count < 0) {
        view->SelectionBase = ox::oxsbBitmap;
        view->MagicWandSelect(c.x, c.y, false);
        view->SelectionBase = ox::oxsbClientArea;
        EXPECT_FALSE(view->HasSelection()) << c.x << "," << c.y;
        continue;
      }
      mouse.Click(cx, cy);
      ASSERT_TRUE(view->HasSelection()) << c.x << "," << c.y;
      const Plane want = Flood(pic, c.x, c.y, c.tolerance);
      EXPECT_EQ(Count(want), c.count) << c.x << "," << c.y;
      EXPECT_TRUE(Of(view->SelectionMask()) == want) << c.x << "," << c.y << " tolerance " << c.tolerance;
    }
  }
}

// Noise of three greys makes areas with every kind of hole, island and corner contact.
TEST_F(ModesFixture, MagicWandOnNoiseMatchesAFlood) {
  std::vector<std::string> rows(24, std::string(31, '.'));
  uint32_t seed = 12345;
  for (auto& row : rows)
    for (char& c : row) {
      seed = seed * 1103515245u + 12345u;
      c = ".#5"[(seed >> 16) % 3];
    }
  const gfx::TDib pic = Drawn(rows);
  Make(100, 100, pic);
  view->SelectionBase = ox::oxsbBitmap;
  for (int y = 0; y < 24; y += 3)
    for (int x = 0; x < 31; x += 2) {
      view->MagicWandSelect(x, y, false);
      ASSERT_TRUE(view->HasSelection());
      EXPECT_TRUE(Of(view->SelectionMask()) == Flood(pic, x, y, 0)) << x << "," << y;
    }
}

TEST_F(ModesFixture, ShiftAddsAndCtrlCutsInEveryMode) {
  Make(100, 100, Drawn({"..........", "..........", "..####....", "..####....", "..........", ".........."}));
  view->SetZoomPercent(1000);
  auto sel = [&] { return Of(view->SelectionMask()); };
  auto rect = [](int x1, int y1, int x2, int y2) { return Rasterise({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}, 10, 6); };
  auto minus = [](Plane a, const Plane& b) {
    for (size_t y = 0; y < a.size(); ++y)
      for (size_t x = 0; x < a[y].size(); ++x) a[y][x] = a[y][x] && !b[y][x];
    return a;
  };
  auto plus = [](Plane a, const Plane& b) {
    for (size_t y = 0; y < a.size(); ++y)
      for (size_t x = 0; x < a[y].size(); ++x) a[y][x] = a[y][x] || b[y][x];
    return a;
  };
  Mode(ox::miSelect);
  mouse.Drag(0, 0, 89, 59);  // pixels 0 ... 8 by 0 ... 5
  const Plane start = rect(0, 0, 9, 6);
  ASSERT_TRUE(sel() == start);

  // A lasso cuts a hole into the rectangle.
  Mode(ox::miSelectLasso);
  mouse.mods = Qt::ControlModifier;
  mouse.Press(10, 10);
  mouse.Move(50, 10);
  mouse.Move(50, 40);
  mouse.Move(10, 40);
  mouse.Release(10, 40);
  const Plane holed = minus(start, rect(1, 1, 5, 4));
  EXPECT_TRUE(sel() == holed);
  EXPECT_TRUE(view->HasSelection());

  // The wand cuts the white block; Shift and a circle add a region back.
  Mode(ox::miSelectMagicWand);
  mouse.Click(55, 25);
  const Plane cut = minus(holed, Flood(Drawn({"..........", "..........", "..####....", "..####....", "..........", ".........."}), 5, 2, 15));
  EXPECT_TRUE(sel() == cut);
  Mode(ox::miSelectPolygon);
  mouse.mods = Qt::ShiftModifier;
  mouse.Click(20, 20);
  mouse.mods = Qt::NoModifier;
  mouse.Click(40, 20);
  mouse.DoubleClick(40, 30);
  EXPECT_TRUE(sel() == plus(cut, Rasterise({{2, 2}, {4, 2}, {4, 3}}, 10, 6)));

  // The rectangle mode cuts with Ctrl too, and its box fits the rest.
  Mode(ox::miSelect);
  mouse.mods = Qt::ControlModifier;
  mouse.Drag(0, 0, 99, 29);
  mouse.mods = Qt::NoModifier;
  EXPECT_EQ(view->SelY1(), 3);
  EXPECT_EQ(view->SelY2(), 5);
  // Cutting everything leaves no selection.
  mouse.mods = Qt::ControlModifier;
  mouse.Drag(0, 0, 99, 99);
  EXPECT_FALSE(view->HasSelection());
}

TEST(SelectionModes, ProcessingTouchesExactlyTheSelectedPixels) {
  QWidget parent;
  parent.resize(200, 200);
  ox::TOrvex view(&parent);
  view.SetBorderStyle(ox::bsNone);
  view.resize(100, 100);
  const gfx::TDib pic = Numbered(40, 30);
  view.Assign(&pic);
  view.SetMouseInteract(ox::MouseBit(ox::miSelectPolygon));
  Mouse mouse{&view};
  mouse.Click(3, 2);
  mouse.Click(35, 8);
  mouse.DoubleClick(12, 27);
  const Plane tri = Rasterise({{3, 2}, {35, 8}, {12, 27}}, 40, 30);
  ASSERT_TRUE(Of(view.SelectionMask()) == tri);

  view.ProcComponent().Negative();
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const gfx::TColor was = pic.GetPixelColor(x, y);
      EXPECT_EQ(view.Picture().GetPixelColor(x, y), tri[size_t(y)][size_t(x)] ? (~was & 0xFFFFFF) : was) << x << "," << y;
    }

  view.ProcComponent().CropSel();
  ASSERT_EQ(view.Picture().Width(), 35 - 3);
  ASSERT_EQ(view.Picture().Height(), 27 - 2);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 32; ++x)
      if (tri[size_t(y + 2)][size_t(x + 3)])
        EXPECT_EQ(view.Picture().GetPixelColor(x, y), ~pic.GetPixelColor(x + 3, y + 2) & 0xFFFFFF) << x << "," << y;
      else
        EXPECT_EQ(view.Picture().GetPixelColor(x, y), 0u) << x << "," << y;
}

}  // namespace
