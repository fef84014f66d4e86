// View > "Show Animation": four steps through the folder's next pictures (wrapping) with transitions.
#include <QAction>
#include <QCoreApplication>
#include <filesystem>

#include "AppTestUtil.h"

TEST_F(TMainFrmTest, ShowAnimationOpensTheNextFourPicturesOneTransitionAfterAnother) {
  std::filesystem::create_directory(dir / "five");
  // The width of each picture is 10 plus its number, so p1 to p5 are 11 to 15 pixels wide and the
  // checks below can tell them apart by width alone.
  for (int i = 1; i <= 5; ++i) Picture("five/p" + std::to_string(i) + ".ppm", 10 + i, 8, i);
  Start({dir / "five/p3.ppm"});
  ox::TOXTransitionEffects& t = frm->Orvex->TransitionEffects();
  uint32_t now = 0;
  // The transitions read this clock, so time moves only when the test adds to now.
  t.Clock = [&now] { return now; };
  EXPECT_EQ(frm->Item("ShowAnimationItem")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F5));

  Click("ShowAnimationItem");
  const char* expected[] = {"p4.ppm", "p5.ppm", "p1.ppm", "p2.ppm"};
  for (int step = 0; step < 4; ++step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(frm->CurrentFile(), dir / (std::string("five/") + expected[step]));
    EXPECT_EQ(frm->RecentList[0], frm->CurrentFile());
    // Traced: p4 gives 14 and p5 gives 15, then wrapping p1 gives 11 and p2 gives 12.
    EXPECT_EQ(Width(), step < 2 ? 14 + step : step - 1 + 10);
    EXPECT_EQ(frm->AnimationCounter, (step + 1) % 4);
    ASSERT_TRUE(t.Running());
    EXPECT_EQ(t.Duration, 800);
    EXPECT_GE(int(t.Transition), 1);
    EXPECT_LE(int(t.Transition), 29);
    // The next step waits until this transition has run its time.
    t.Tick();
    QCoreApplication::processEvents();
    EXPECT_EQ(frm->CurrentFile(), dir / (std::string("five/") + expected[step]));
    // Adding the full 800 makes the next tick find the transition over.
    now += 800;
    t.Tick();
    EXPECT_FALSE(t.Running());
    QCoreApplication::processEvents();
  }
  EXPECT_FALSE(frm->AnimationRunning());
  EXPECT_EQ(frm->CurrentFile(), dir / "five/p2.ppm");
  // No update block is left held once the animation ends.
  EXPECT_EQ(frm->Orvex->UpdateBlockCount(), 0);
  EXPECT_TRUE(ui.Boxes.empty());
}
