// Transition effects: every effect's frame at progress 0, 512 and 1024, and the clock that drives a view's
// transition.
#include <gtest/gtest.h>

#include <functional>

#include "ViewTestUtil.h"
#include "imaging/view/OXTransitions.h"

using namespace vt;
using namespace ox;

namespace {

constexpr int W = 8, H = 6;
constexpr gfx::TColor kBg = 0x00302010;
constexpr gfx::TColor kRed = 0x000000FF;

gfx::TColor S(int x, int y) { return gfx::RGBColor(uint8_t(10 + x * 20), uint8_t(5 + y * 30), 100); }
gfx::TColor E(int x, int y) { return gfx::RGBColor(uint8_t(200 - x * 10), uint8_t(250 - y * 20), uint8_t(30 + x + y)); }
// (a * 512 + b * 512) shr 10 per channel.
gfx::TColor Half(gfx::TColor a, gfx::TColor b) {
  return gfx::RGBColor(uint8_t((gfx::RedOf(a) + gfx::RedOf(b)) >> 1), uint8_t((gfx::GreenOf(a) + gfx::GreenOf(b)) >> 1),
                       uint8_t((gfx::BlueOf(a) + gfx::BlueOf(b)) >> 1));
}
bool In(int x, int y, int x1, int y1, int x2, int y2) { return x >= x1 && x < x2 && y >= y1 && y < y2; }

void Fill(gfx::TDib& d, gfx::TColor (*f)(int, int)) {
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) d.SetPixelColor(x, y, f(x, y));
}

// The picture stretched into a w x h box by the canvas, as the zoom effects draw it.
gfx::TDib Stretched(gfx::TColor (*f)(int, int), int w, int h) {
  gfx::TDib src(W, H, gfx::TPixelFormat::pf24bit), out(w, h, gfx::TPixelFormat::pf24bit);
  Fill(src, f);
  out.Canvas().StretchMode = gfx::TStretchMode::smDefault;
  out.Canvas().StretchDraw({0, 0, w, h}, src);
  return out;
}

using TExpect = std::function<gfx::TColor(int x, int y)>;

}  // namespace

TEST(TransitionFrames, EveryEffectAtStartHalfAndEnd) {
  const gfx::TDib zoomEnd = Stretched(E, 4, 3), zoomStart = Stretched(S, 4, 3);
  const TExpect start = S, end = E;
  struct Case {
    TOXTransitionType effect;
    TExpect at0, at512, at1024;
  } cases[] = {
      {oxttCrossDissolve, start, [](int x, int y) { return Half(S(x, y), E(x, y)); }, end},
      {oxttFadeOut, start, [](int x, int y) { return Half(S(x, y), kBg); }, [](int, int) { return kBg; }},
      {oxttFadeIn, [](int, int) { return kBg; }, [](int x, int y) { return Half(kBg, E(x, y)); }, end},
      {oxttFadeOutIn, start, [](int, int) { return kBg; }, end},
      {oxttLeftRight1, start, [](int x, int y) { return x < 4 ? E(x, y) : S(x, y); }, end},
      {oxttLeftRight2, [](int x, int y) { return x == 0 ? kRed : S(x, y); },
       [](int x, int y) { return x == 4 ? kRed : x < 4 ? E(x, y) : S(x, y); }, end},
      {oxttRightLeft1, start, [](int x, int y) { return x >= 4 ? E(x, y) : S(x, y); }, end},
      {oxttRightLeft2, start, [](int x, int y) { return x == 4 ? kRed : x > 4 ? E(x, y) : S(x, y); },
       [](int x, int y) { return x == 0 ? kRed : E(x, y); }},
      {oxttUpDown1, start, [](int x, int y) { return y < 3 ? E(x, y) : S(x, y); }, end},
      {oxttUpDown2, [](int x, int y) { return y == 0 ? kRed : S(x, y); },
       [](int x, int y) { return y == 3 ? kRed : y < 3 ? E(x, y) : S(x, y); }, end},
      {oxttDownUp1, start, [](int x, int y) { return y >= 3 ? E(x, y) : S(x, y); }, end},
      {oxttDownUp2, start, [](int x, int y) { return y == 3 ? kRed : y > 3 ? E(x, y) : S(x, y); },
       [](int x, int y) { return y == 0 ? kRed : E(x, y); }},
      {oxttFromUpLeft, start, [](int x, int y) { return x < 4 && y < 3 ? E(x + 4, y + 3) : S(x, y); }, end},
      {oxttFromUpRight, start, [](int x, int y) { return x >= 4 && y < 3 ? E(x - 4, y + 3) : S(x, y); }, end},
      {oxttFromBottomLeft, start, [](int x, int y) { return x < 4 && y >= 3 ? E(x + 4, y - 3) : S(x, y); }, end},
      {oxttFromBottomRight, start, [](int x, int y) { return x >= 4 && y >= 3 ? E(x - 4, y - 3) : S(x, y); }, end},
      {oxttMoveLeftRight1, start, [](int x, int y) { return x < 4 ? E(x + 4, y) : S(x - 4, y); }, end},
      {oxttMoveLeftRight2, start, [](int x, int y) { return x < 4 ? E(x, y) : S(x - 4, y); }, end},
      {oxttMoveRightLeft1, start, [](int x, int y) { return x < 4 ? S(x + 4, y) : E(x - 4, y); }, end},
      {oxttMoveRightLeft2, start, [](int x, int y) { return x < 4 ? S(x, y) : E(x - 4, y); }, end},
      {oxttMoveUpDown1, start, [](int x, int y) { return y < 3 ? E(x, y + 3) : S(x, y - 3); }, end},
      {oxttMoveUpDown2, start, [](int x, int y) { return y < 3 ? E(x, y) : S(x, y - 3); }, end},
      {oxttMoveDownUp1, start, [](int x, int y) { return y < 3 ? S(x, y + 3) : E(x, y - 3); }, end},
      {oxttMoveDownUp2, start, [](int x, int y) { return y < 3 ? S(x, y + 3) : E(x, y); }, end},
      {oxttCenter1, start, [](int x, int y) { return In(x, y, 2, 2, 6, 5) ? E(x, y) : S(x, y); }, end},
      {oxttCenter2, start, [](int x, int y) { return In(x, y, 2, 2, 6, 5) ? S(x, y) : E(x, y); }, end},
      {oxttCenterZoom1, start,
       [&zoomEnd](int x, int y) { return In(x, y, 2, 2, 6, 5) ? zoomEnd.GetPixelColor(x - 2, y - 2) : S(x, y); }, end},
      {oxttCenterZoom2, start,
       [&zoomStart](int x, int y) { return In(x, y, 2, 2, 6, 5) ? zoomStart.GetPixelColor(x - 2, y - 2) : E(x, y); },
       end},
  };
  for (const Case& c : cases) {
    TOXTransitionEffects t(nullptr);
    t.SetSize(W, H);
    Fill(t.StartPicture(), S);
    Fill(t.EndPicture(), E);
    t.Background = kBg;
    t.Transition = c.effect;
    // In order, as a running transition composes them.
    for (auto [p, want] : {std::pair{0, &c.at0}, {512, &c.at512}, {1024, &c.at1024}}) {
      t.ComposeFrame(p);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          ASSERT_EQ(t.Frame().GetPixelColor(x, y), (*want)(x, y)) << "effect " << c.effect << " p " << p << " at " << x << "," << y;
    }
  }
}

// n = round(p x per x (p / 180) / 1024) elements by p, per = W points a row or (W x H) div 64 boxes, worked
// out by hand for 32 x 24: points 16, 85, 182 and boxes 6, 32, 68 at p = 300, 700, 1024. Only the increase
// is drawn: each point turns at most one pixel white, each box at most 64.
TEST(TransitionFrames, RandomEffectsDrawOnlyTheIncreaseOfEndPixels) {
  struct Case {
    TOXTransitionType effect;
    int counts[3];  // n at p = 300, 700, 1024
    int pixelsEach;
  } cases[] = {{oxttRandomPoints, {16, 85, 182}, 24}, {oxttRandomBoxes, {6, 32, 68}, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    TOXTransitionEffects t(nullptr);
    t.SetSize(32, 24);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) {
        t.StartPicture().SetPixelColor(x, y, 0x000000);
        t.EndPicture().SetPixelColor(x, y, 0xFFFFFF);
      }
    t.Transition = c.effect;
    int whiteBefore = 0;
    int64_t drawnBefore = 0;
    const struct {
      int p;
      int64_t n;
    } steps[] = {{0, 0}, {300, c.counts[0]}, {300, c.counts[0]}, {700, c.counts[1]}, {1024, c.counts[2]}};
    for (const auto& step : steps) {
      t.ComposeFrame(step.p);
      EXPECT_EQ(t.DrawnCount(), step.n) << "p " << step.p;
      int white = 0;
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
          const gfx::TColor px = t.Frame().GetPixelColor(x, y);
          ASSERT_TRUE(px == 0 || px == 0xFFFFFF);
          white += px != 0;
        }
      EXPECT_GE(white, whiteBefore) << "p " << step.p;
      EXPECT_LE(white - whiteBefore, (step.n - drawnBefore) * c.pixelsEach) << "p " << step.p;
      whiteBefore = white;
      drawnBefore = step.n;
    }
    EXPECT_GT(whiteBefore, 32 * 24 / 2);
  }
}

class TransitionView : public ViewFixture {
 protected:
  uint32_t now = 1000;
  void SetUp() override {
    ViewFixture::SetUp();
    Make(W, H, Numbered(W, H));
    view->TransitionEffects().Clock = [this] { return now; };
  }
  // The back buffer is what the screen shows.
  gfx::TColor Shown(int x, int y) { return Px(view->BackBuffer(), x, y); }
  void Capture() {
    view->Assign(&startPic);
    view->CaptureTransitionStart();
    view->Assign(&endPic);
  }
  gfx::TDib startPic = Numbered(W, H), endPic = Numbered(2, 2);  // the end picture leaves background around it
};

TEST_F(TransitionView, FramesFollowTheElapsedTimeAndTheViewRepaintsAtTheEnd) {
  Capture();
  int finished = 0;
  view->TransitionEffects().OnFinished = [&] { ++finished; };
  view->PlayTransition(oxttLeftRight1, 800);
  TOXTransitionEffects& t = view->TransitionEffects();
  ASSERT_TRUE(t.Running());
  EXPECT_EQ(view->UpdateBlockCount(), 1);
  EXPECT_FALSE(view->PaintBackBuffer());  // its own painting waits
  t.Tick();  // t = 0: the start picture
  EXPECT_EQ(Shown(7, 0), Px(startPic, 7, 0));
  EXPECT_EQ(t.Progress(), 0);
  now += 400;
  t.Tick();  // drawn with the progress of the tick before, then half way
  EXPECT_EQ(t.Progress(), 512);
  EXPECT_EQ(Shown(3, 5), Px(startPic, 3, 5));
  now += 200;
  t.Tick();  // the left half is the end's: background beside its 2 x 2 picture
  EXPECT_EQ(Shown(3, 5), kBack);
  EXPECT_EQ(Shown(4, 5), Px(startPic, 4, 5));
  EXPECT_EQ(t.Progress(), 768);
  now += 200;
  t.Tick();
  EXPECT_FALSE(t.Running());
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(view->UpdateBlockCount(), 0);
  ASSERT_TRUE(view->PaintBackBuffer());
  EXPECT_EQ(Shown(7, 0), kBack);
  EXPECT_EQ(Shown(0, 0), Px(endPic, 0, 0));

  // However few the ticks, the transition ends when its time is up.
  Capture();
  view->PlayTransition(oxttCrossDissolve, 800);
  t.Tick();
  now += 5000;
  t.Tick();
  EXPECT_FALSE(t.Running());
  EXPECT_EQ(finished, 2);
}

TEST_F(TransitionView, ZeroDurationNoEffectAndCaptureWhileRunning) {
  TOXTransitionEffects& t = view->TransitionEffects();
  for (int duration : {0, -5}) {
    Capture();
    view->PlayTransition(oxttCenter1, duration);
    ASSERT_TRUE(t.Running());
    t.Tick();  // the first tick ends it, and the view shows the end picture
    EXPECT_FALSE(t.Running());
    EXPECT_EQ(view->UpdateBlockCount(), 0);
    ASSERT_TRUE(view->PaintBackBuffer());
    EXPECT_EQ(Shown(0, 0), Px(endPic, 0, 0));
  }
  Capture();
  view->PlayTransition(oxttNone, 800);
  EXPECT_FALSE(t.Running());
  EXPECT_EQ(view->UpdateBlockCount(), 0);
  EXPECT_EQ(view->TransitionEffect(), oxttNone);
  // A capture while running stops the transition first.
  Capture();
  view->PlayTransition(oxttFadeIn, 800);
  ASSERT_TRUE(t.Running());
  view->CaptureTransitionStart();
  EXPECT_FALSE(t.Running());
  EXPECT_EQ(view->UpdateBlockCount(), 0);
}

// The effect may be switched off while one runs: stopping, or the time running out, still ends it.
TEST_F(TransitionView, SwitchingTheEffectOffWhileRunningStillStops) {
  TOXTransitionEffects& t = view->TransitionEffects();
  int finished = 0;
  t.OnFinished = [&] { ++finished; };
  Capture();
  view->PlayTransition(oxttFadeIn, 800);
  ASSERT_TRUE(t.Running());
  t.Transition = oxttNone;
  t.Stop();
  EXPECT_FALSE(t.Running());
  EXPECT_EQ(view->UpdateBlockCount(), 0);
  EXPECT_EQ(finished, 1);

  Capture();
  view->PlayTransition(oxttFadeIn, 800);
  ASSERT_TRUE(t.Running());
  t.Transition = oxttNone;
  now += 1000;
  t.Tick();
  EXPECT_FALSE(t.Running());
  EXPECT_EQ(view->UpdateBlockCount(), 0);
  EXPECT_EQ(finished, 2);
}
