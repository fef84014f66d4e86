// The colour box and the ruler: geometry, value mapping, property rules and grips dragged with the mouse.
#include <gtest/gtest.h>

#include <vector>

#include "DialogTestUtil.h"
#include "imaging/dialogs/oxhsvbox.h"
#include "imaging/dialogs/oxrulerbox.h"
#include "imaging/proc/oxcolourops.h"
#include "platform/ui/QtColor.h"

namespace {

TEST(HSVBox, PropertiesClampAndDeriveTheColourWithoutFiringChange) {
  ox::THSVBox box;
  int changes = 0;
  box.OnChange = [&](ox::THSVBox*) { ++changes; };
  EXPECT_EQ(box.width(), 105);
  box.SetHue(400);
  box.SetSat(-5);
  box.SetVal(120);
  EXPECT_EQ(box.Hue(), 359);
  EXPECT_EQ(box.Sat(), 0);
  EXPECT_EQ(box.Val(), 99);
  EXPECT_EQ(box.Color(), gfx::RGBColor(255, 255, 255));
  box.SetSat(99);
  box.SetHue(120);
  EXPECT_EQ(box.Color(), gfx::RGBColor(0, 255, 0));
  box.SetRGB(0, 0, 255);
  EXPECT_EQ(box.Hue(), 240);
  EXPECT_EQ(box.Sat(), 99);
  EXPECT_EQ(box.Val(), 99);
  box.SetHueBarWidth(-3);
  box.SetBarsDistance(-1);
  EXPECT_EQ(box.HueBarWidth(), 20);
  EXPECT_EQ(box.BarsDistance(), 5);
  EXPECT_EQ(changes, 0);
}

TEST(HSVBox, PicksFromTheSquareAndTheBarWithTheMouse) {
  ox::THSVBox box;  // 105 x 105: square 0 ... 79, gap 80 ... 84, bar 85 ... 104
  ASSERT_EQ(box.SquareWidth(), 80);
  int changes = 0;
  box.OnChange = [&](ox::THSVBox*) { ++changes; };
  struct Case {
    int x, y;
    int hue, sat, val;
  };
  box.SetHue(60);
  const std::vector<Case> square = {
      {0, 0, 60, 0, 99}, {79, 104, 60, 99, 0}, {40, 52, 60, 50, 49}, {-10, 300, 60, 0, 0}, {95, 0, 60, 99, 99}};
  for (const Case& c : square) {
    Press(&box, 10, 10);  // starts the square mode
    Move(&box, c.x, c.y);
    Release(&box, c.x, c.y);
    EXPECT_EQ(box.Hue(), c.hue) << c.x << "," << c.y;
    EXPECT_EQ(box.Sat(), c.sat) << c.x << "," << c.y;
    EXPECT_EQ(box.Val(), c.val) << c.x << "," << c.y;
  }
  const std::vector<Case> bar = {{90, 0, 359, 99, 99}, {90, 104, 0, 99, 99}, {0, 52, 179, 99, 99}};
  box.SetSat(99);
  box.SetVal(99);
  for (const Case& c : bar) {
    Press(&box, 100, 50);  // starts the bar mode; x no longer matters
    Move(&box, c.x, c.y);
    Release(&box, c.x, c.y);
    EXPECT_EQ(box.Hue(), c.hue) << c.y;
    const gfx::TRGB rgb = ox::HsvToRgb(c.hue, 99, 99);
    EXPECT_EQ(box.Color(), gfx::RGBColor(rgb.r, rgb.g, rgb.b));
  }
  EXPECT_EQ(changes, 2 * int(square.size() + bar.size()));
  // The gap starts nothing: no change, and moving afterwards picks nothing.
  const int hue = box.Hue();
  Press(&box, 82, 50);
  Move(&box, 10, 10);
  Release(&box, 10, 10);
  EXPECT_EQ(box.Hue(), hue);
  EXPECT_EQ(changes, 2 * int(square.size() + bar.size()));
}

TEST(HSVBox, DrawsTheSquareForItsHueAndInvertedMarkers) {
  ox::THSVBox box;
  box.SetHue(0);
  const QImage& img = box.Image();
  // Bottom row is value 0 (black); the top right of the square is near pure red.
  EXPECT_EQ(img.pixel(40, 104) & 0xFFFFFF, 0u);
  EXPECT_EQ(QColor(img.pixel(78, 0)).red(), 255);
  EXPECT_LT(QColor(img.pixel(78, 0)).green(), 10);
  // The gap holds the background.
  EXPECT_EQ(QColor(img.pixel(82, 50)).rgb() & 0xFFFFFF, platform::ToQColor(box.Background()).rgb() & 0xFFFFFF);
  // Hue 0 at the bottom of the bar; its marker's outline (rows 102 ... 105, y = 104) inverts it.
  EXPECT_EQ(QColor(img.pixel(95, 104)).red(), 255);
  EXPECT_EQ(QColor(img.pixel(95, 102)).red(), 0);
  EXPECT_EQ(QColor(img.pixel(85, 104)).red(), 0);
}

TEST(HSVBox, APixelWideBoxPicksNothing) {
  ox::THSVBox box;
  box.resize(1, 50);
  int changes = 0;
  box.OnChange = [&](ox::THSVBox*) { ++changes; };
  Press(&box, 0, 10);
  Move(&box, 0, 20);
  Release(&box, 0, 20);
  EXPECT_EQ(changes, 0);
}

TEST(RulerBox, GripPositionsAreLimitedAndReported) {
  ox::TRulerBox r;
  r.SetGripsCount(2);
  std::vector<double> seen;
  r.OnRulerPosChange = [&](ox::TRulerBox* s, int g) { seen.push_back(s->GripPosition(g)); };
  // Equal limits: nothing is limited, nothing adjusted.
  r.SetGripPosition(0, 500);
  EXPECT_EQ(r.GripPosition(0), 500);
  r.SetViewPos(-7);
  EXPECT_EQ(r.ViewPos(), -7);
  r.SetViewMax(255);
  EXPECT_EQ(r.ViewPos(), 0);
  seen.clear();
  r.SetGripPosition(1, 300);
  EXPECT_EQ(seen, (std::vector<double>{255, 255}));
  r.SetGripPosition(1, -1);
  EXPECT_EQ(r.GripPosition(1), 0);
  r.SetGripPosition(5, 3);  // beyond the grips
  EXPECT_EQ(r.GripPosition(5), 0);
  r.SetGripsCount(3);
  EXPECT_EQ(r.GripColor(2), r.Background());
  r.SetGripPosition(2, 999);
  EXPECT_EQ(r.GripPosition(2), 255);  // new grips take the limits
}

TEST(RulerBox, FitAndViewAdjustment) {
  ox::TRulerBox r;
  r.SetFitInView(true);  // no range: the fit is skipped
  EXPECT_EQ(r.DotPerUnit(), 1);
  r.resize(289, 32);
  r.SetViewMax(255);
  EXPECT_DOUBLE_EQ(r.DotPerUnit(), 289.0 / 255);
  r.SetFitInView(false);
  r.SetDotPerUnit(2);  // 289 px show 144.5 units: the view may start no later than 110.5
  r.SetViewPos(200);
  EXPECT_DOUBLE_EQ(r.ViewPos(), 255 - 144.5);
  // Steps and scales of 0 or less draw a bare band instead of looping: the ticks and labels are gone.
  r.SetGripsCount(0);
  r.SetRuler(true);
  r.SetRulerColor(0xC0C0C0);
  r.SetBackground(0xC0C0C0);
  r.SetFrequency(16);
  r.SetLabelFreq(32);
  auto marks = [&r] {
    int n = 0;
    for (int y = 0; y < r.Image().height(); ++y)
      for (int x = 0; x < r.Image().width(); ++x) n += r.Image().pixel(x, y) != qRgb(0xC0, 0xC0, 0xC0);
    return n;
  };
  EXPECT_GT(marks(), 0);
  for (double v : {0.0, -4.0}) {
    r.SetDotPerUnit(2);
    r.SetFrequency(16);
    r.SetLabelFreq(32);
    ASSERT_GT(marks(), 0);
    r.SetFrequency(v);
    r.SetLabelFreq(v);
    EXPECT_EQ(marks(), 0) << "steps " << v;
    r.SetFrequency(16);
    r.SetLabelFreq(32);
    r.SetDotPerUnit(v);
    EXPECT_EQ(marks(), 0) << "scale " << v;
  }
}

TEST(RulerBox, GripGeometryPerShapeAndDirection) {
  ox::TRulerBox r;  // 300 x 40
  r.SetRuler(false);
  r.SetGripPosition(0, 50);
  struct Case {
    ox::TRulerDir dir;
    ox::TGripsDir grips;
    int shape;
    QRect box;
  };
  const std::vector<Case> cases = {
      {ox::rdHorizontal, ox::gdUp, 0, QRect(QPoint(44, 0), QPoint(56, 39))},
      {ox::rdHorizontal, ox::gdUp, 1, QRect(QPoint(44, 0), QPoint(50, 39))},
      {ox::rdHorizontal, ox::gdDown, 2, QRect(QPoint(50, 0), QPoint(56, 39))},
      {ox::rdHorizontal, ox::gdUp, 3, QRect(QPoint(44, 0), QPoint(56, 39))},
      {ox::rdVertical, ox::gdUp, 4, QRect(QPoint(0, 44), QPoint(299, 56))},
  };
  for (const Case& c : cases) {
    r.SetRulerDir(c.dir);
    r.SetGripsDir(c.grips);
    r.SetGripShape(0, c.shape);
    EXPECT_EQ(r.GripPolygon(0).boundingRect(), c.box) << c.shape;
  }
  r.SetRulerDir(ox::rdHorizontal);
  r.SetGripsDir(ox::gdUp);
  r.SetGripShape(0, 0);
  // With the band on, the tip stands on its lower edge.
  r.SetRuler(true);
  const int band = r.BandThickness();
  EXPECT_GT(band, 3);
  EXPECT_EQ(r.GripPolygon(0).boundingRect().top(), band);
  EXPECT_EQ(r.GripAt(56, 39), 0);  // right and bottom included
  EXPECT_EQ(r.GripAt(57, 39), -1);
  r.SetGripsCount(2);
  r.SetGripPosition(1, 52);
  EXPECT_EQ(r.GripAt(50, 39), 1);  // the last grip wins
}

TEST(RulerBox, Labels) {
  ox::TRulerBox r;
  struct Case {
    bool hex;
    double v;
    const char* text;
  };
  const std::vector<Case> cases = {{false, 0, "0"},          {false, 32, "32"}, {false, 1.23456, "1.235"},
                                   {false, -0.0001, "0"},    {true, 255.9, "FF"}, {true, -16, "-10"},
                                   {true, 0, "0"},           {false, -2.5, "-2.5"}};
  for (const Case& c : cases) {
    r.SetHexLabels(c.hex);
    EXPECT_EQ(r.LabelText(c.v).toStdString(), c.text) << c.v;
  }
}

// Labels sit centred on their ticks, except where that would cut them at the ruler's ends.
TEST(RulerBox, EndLabelsStayInside) {
  const struct { int at, text, length, start; } cases[] = {
      {0, 8, 256, 0},     {100, 20, 256, 90},  {255, 20, 256, 236}, {256, 20, 256, 236},
      {-30, 20, 256, 0},  {10, 300, 256, 0},   {5, 10, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(ox::TRulerBox::LabelStart(c.at, c.text, c.length), c.start) << c.at << " " << c.text << " " << c.length;
}

TEST(RulerBox, DraggingAGripWithTheMouse) {
  ox::TRulerBox r;
  r.resize(300, 40);
  r.SetRuler(false);
  r.SetDotPerUnit(2);
  r.SetGripsCount(2);
  r.SetGripPosition(0, 10);  // pixel 20
  r.SetGripPosition(1, 100);
  std::vector<int> clicks, dbl, moves;
  std::vector<double> rulerClicks;
  r.OnRulerGripClick = [&](ox::TRulerBox*, int g) { clicks.push_back(g); };
  r.OnRulerGripDblClick = [&](ox::TRulerBox*, int g) { dbl.push_back(g); };
  r.OnRulerPosChange = [&](ox::TRulerBox*, int g) { moves.push_back(g); };
  r.OnRulerClick = [&](ox::TRulerBox*, double p) { rulerClicks.push_back(p); };
  // Pressed 3 px right of the grip's centre: the grip keeps that offset while dragged.
  Press(&r, 23, 30);
  Move(&r, 63, 30);
  EXPECT_DOUBLE_EQ(r.GripPosition(0), 30);
  Move(&r, 64, 5);
  EXPECT_DOUBLE_EQ(r.GripPosition(0), 30.5);
  Release(&r, 64, 5);
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(moves, (std::vector<int>{0, 0}));
  // A press and release in place is a click on the grip; outside the grips a click on the ruler.
  Press(&r, 200, 35);
  Release(&r, 200, 35);
  EXPECT_EQ(clicks, std::vector<int>{1});
  Press(&r, 150, 35);
  Release(&r, 150, 35);
  EXPECT_EQ(rulerClicks, std::vector<double>{75});
  SendMouse(&r, QEvent::MouseButtonDblClick, 200, 35);
  EXPECT_EQ(dbl, std::vector<int>{1});
}

}  // namespace
