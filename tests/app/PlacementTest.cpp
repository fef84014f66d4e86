// The main window stays on the screen: full-screen round trips give its placement back, restored ones fit.
#include <QGuiApplication>
#include <QScreen>

#include "AppTestUtil.h"
#include "app/Placement.h"
#include "app/settings/IniFile.h"

TEST(Placement, FitIntoAreaCutsAndMovesOnlyWhatSticksOut) {
  const QRect area(0, 0, 1000, 700);
  struct TCase {
    QRect bounds, expected;
  };
  const TCase cases[] = {
      {{100, 100, 600, 400}, {100, 100, 600, 400}},   // inside: untouched
      {{-1, -30, 600, 400}, {0, 0, 600, 400}},        // walked off at the top left
      {{900, 650, 600, 400}, {400, 300, 600, 400}},   // hanging over the bottom right
      {{50, 60, 1554, 1200}, {0, 0, 1000, 700}},      // larger than the screen
      {{5000, 5000, 10, 10}, {990, 690, 10, 10}},     // on a screen no longer there
  };
  for (const TCase& c : cases) EXPECT_EQ(app::FitIntoArea(c.bounds, area), c.expected) << c.bounds.x();
  // On a second screen to the right the area's own origin counts.
  EXPECT_EQ(app::FitIntoArea({900, 10, 300, 200}, {1000, 0, 800, 600}), QRect(1000, 10, 300, 200));
  EXPECT_EQ(app::FitIntoArea({1, 2, 3, 4}, QRect()), QRect(1, 2, 3, 4));
}

TEST_F(TMainFrmTest, FullScreenRoundTripsGiveThePlacementBack) {
  realWindowControl = true;
  options.SwitchToAlwaysOnTopOnFullScreen = true;  // the flag change re-creates the native window
  Start();
  frm->setGeometry(120, 90, 500, 350);
  const QRect client = frm->geometry(), frame = frm->frameGeometry();
  for (int i = 0; i < 10; ++i) {
    Click("FullScreenItem");
    ASSERT_TRUE(frm->isFullScreen()) << i;
    Click("FullScreenItem");
    ASSERT_FALSE(frm->isFullScreen()) << i;
  }
  EXPECT_EQ(frm->geometry(), client);
  EXPECT_EQ(frm->frameGeometry(), frame);
  frm->IdleSave();
  app::TIniFile ini(IniPath());
  EXPECT_EQ(ini.ReadInteger("Position", "Left", 0), frame.x());
  EXPECT_EQ(ini.ReadInteger("Position", "Top", 0), frame.y());
}

TEST_F(TMainFrmTest, ARestoredPlacementFitsTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  {
    app::TIniFile ini(IniPath());
    ini.WriteInteger("Position", "Left", area.x() - 1);
    ini.WriteInteger("Position", "Top", area.y() - 30);
    ini.WriteInteger("Position", "Width", area.width() + 754);
    ini.WriteInteger("Position", "Height", area.height() * 2);
  }
  Start();
  EXPECT_TRUE(area.contains(QRect(frm->pos(), frm->size()))) << frm->x() << "," << frm->y() << " " << frm->width()
                                                            << "x" << frm->height();
}
