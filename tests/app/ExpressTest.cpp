// The express panel ("Speed Dial"): slots assigned through their dialogs and by drops, clicks that set the
// wallpaper through the main window's hand-over, the section on disk, and the desktop set for real.
#include <QCheckBox>
#include <QGroupBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "app/settings/IniFile.h"
#include "tests/app/AppTestUtil.h"
#include "tests/support/Env.h"
#include "windows/EP.h"

using app::TExpressFrm;
using platform::TWallpaperStyle;
using State = app::TSlotPicture::TState;
using testsupport::TEnv;

namespace {

// Adds helpers that drive the panel as the user does: the menu item, real mouse clicks, the slot's
// open dialog and drag-and-drop, plus reading the settings file back as written.
class TExpressTest : public TMainFrmTest {
 protected:
  // The hand-over pictures and the thumbnail cache stay in the test's folder.
  TEnv data{"XDG_DATA_HOME", dir / "data"};
  TEnv cache{"XDG_CACHE_HOME", dir / "cache"};

  TExpressFrm& Open() {
    // The main window is started only if none runs yet, so a test that set desktop fields first
    // still starts through here, and a second call reuses the running window.
    if (!frm) Start();
    Click("SpeedDial1Item");
    return ctx->ExpressFrm();
  }
  // What the settings file on disk holds, read as another process would.
  std::string OnDisk(const std::string& key, const std::string& section = TExpressFrm::kSection) const {
    return app::TIniFile(IniPath()).ReadString(section, key, "<none>");
  }
  // Kept in "Parameters", the section the main window's wallpaper commands also use, so panel and
  // menu share one remembered previous wallpaper.
  std::string LastWallpaper() const { return OnDisk("Path to last WallPaper", "Parameters"); }
  // A real click on the slot's picture, on its tab.
  static void ClickSlot(TExpressFrm& p, int slot) {
    // The slot's tab is chosen first; integer division maps slot 8 to tab 8 / kSlotsPerTab. Its
    // picture widget must be on the current tab for the mouse click to reach it.
    p.PageControl->setCurrentIndex(slot / TExpressFrm::kSlotsPerTab);
    QTest::mouseClick(p.DesktopWallPaper[slot], Qt::LeftButton);
  }
  // Assigned through the slot's dialog, as the user does it.
  void Assign(TExpressFrm& p, int slot, const std::string& file) {
    // Queues the answer for the stub open dialog, so each Assign needs exactly one queued result.
    ui.OpenResults.push_back({file});
    p.openClick(slot);
  }
  // A drag that enters the slot's picture and is dropped there.
  static void Drop(TExpressFrm& p, int slot, const QList<QUrl>& urls) {
    p.PageControl->setCurrentIndex(slot / TExpressFrm::kSlotsPerTab);
    // Stack objects are enough: sendEvent delivers synchronously, so the MIME data outlives both
    // events.
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.DesktopWallPaper[slot], &enter);
    // The drop is sent only if the enter was accepted, as a real drag does. A refused URL list
    // (folder, several files, remote address) never reaches the drop handler.
    if (!enter.isAccepted()) return;
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.DesktopWallPaper[slot], &drop);
  }
};

TEST_F(TExpressTest, SlotsClicksPlacementsAndKeys) {
  // Gives the first wallpaper click something to replace, which must then show up as the
  // remembered previous wallpaper.
  desktop.Wallpaper = "/usr/share/backgrounds/old.jpg";
  TExpressFrm& p = Open();
  ASSERT_TRUE(p.isVisible());
  EXPECT_EQ(p.windowTitle(), "Speed Dial");
  EXPECT_EQ(p.PageControl->count(), 3);
  EXPECT_EQ(p.PageControl->tabText(2), "Express [3]");
  EXPECT_NE(frm->Item("SpeedDial2Item"), nullptr);
  EXPECT_TRUE(p.ch1->isChecked());

  struct TCase {
    int slot;
    // Each case pairs a slot on its own tab with a getter for that slot's radio button, so one
    // loop covers all four placements.
    QRadioButton* (*radio)(TExpressFrm&, int);
    TWallpaperStyle style;
  } cases[] = {
      {0, [](TExpressFrm& f, int i) { return f.center[i]; }, TWallpaperStyle::Centered},
      {4, [](TExpressFrm& f, int i) { return f.stretch[i]; }, TWallpaperStyle::Stretched},
      {8, [](TExpressFrm& f, int i) { return f.Tiled[i]; }, TWallpaperStyle::Tiled},
      {2, [](TExpressFrm& f, int i) { return f.Zoom[i]; }, TWallpaperStyle::Zoomed},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.slot);
    const std::string name = "slot" + std::to_string(c.slot) + ".ppm";
    const std::string file = Picture(name, 6, 4, c.slot);
    // An empty slot's click opens its dialog and sets nothing.
    ui.OpenResults.push_back({file});
    // Counts are taken before each click, so the expectations stay relative to earlier iterations.
    const size_t choosers = ui.Choosers.size(), sets = desktop.Sets.size();
    ClickSlot(p, c.slot);
    EXPECT_EQ(ui.Choosers.size(), choosers + 1);
    EXPECT_EQ(desktop.Sets.size(), sets);
    EXPECT_EQ(p.Assignment(c.slot), file);
    EXPECT_EQ(OnDisk(TExpressFrm::SlotKey(c.slot)), file);
    EXPECT_EQ(p.fr[c.slot]->title().toStdString(), name);

    // Picking a placement sets nothing by itself; the next click on the now-assigned slot sets the
    // wallpaper with that style.
    c.radio(p, c.slot)->click();
    EXPECT_EQ(p.Placement(c.slot), c.style);
    const std::string before = desktop.Wallpaper;
    ClickSlot(p, c.slot);
    ASSERT_EQ(desktop.Sets.size(), sets + 1);
    // The same hand-over as "Set as Wallpaper": a PNG made from the portable pixmap.
    EXPECT_EQ(desktop.Sets.back(), frm->WallpaperPicture(file));
    EXPECT_EQ(desktop.Style, c.style);
    // The wallpaper this click replaced is written as the previous one, so each iteration
    // remembers the picture set in the one before.
    EXPECT_EQ(LastWallpaper(), before);
  }
  // None of the four assignments or wallpaper sets showed a message box.
  EXPECT_TRUE(ui.Boxes.empty());

  // Unchecking writes "0" at once; Escape then hides the panel and its position is on disk.
  p.ch1->click();
  EXPECT_EQ(OnDisk(TExpressFrm::kOnTopKey), "0");
  QTest::keyClick(&p, Qt::Key_Escape);
  EXPECT_FALSE(p.isVisible());
  EXPECT_EQ(OnDisk(TExpressFrm::kLeftKey), std::to_string(p.pos().x()));
  EXPECT_EQ(OnDisk(TExpressFrm::kTopKey), std::to_string(p.pos().y()));
  Click("SpeedDial1Item");
  EXPECT_TRUE(p.isVisible());

  // A new program start finds the slots, the check box and the placements back at "Centered".
  Start();
  // The new main window reads the panel back from the settings file written above.
  TExpressFrm& again = ctx->ExpressFrm();
  EXPECT_EQ(again.Assignment(4), dir / "slot4.ppm");
  EXPECT_FALSE(again.ch1->isChecked());
  EXPECT_EQ(again.Placement(4), TWallpaperStyle::Centered);
  // The Zoom button is shown here because the desktop stub zooms by default.
  EXPECT_FALSE(again.Zoom[4]->isHidden());
}

TEST_F(TExpressTest, FillOnlyWhereTheDesktopZooms) {
  // The stub desktop offers no zoom placement, so every slot hides its Zoom button while the other
  // placements stay.
  desktop.Zooms = false;
  TExpressFrm& p = Open();
  for (int i = 0; i < TExpressFrm::kSlots; ++i) EXPECT_TRUE(p.Zoom[i]->isHidden()) << i;
  EXPECT_TRUE(p.Tiled[0]->isVisible());
}

// Nothing waits for the panel's destruction: a process killed right after the choice finds it on disk.
TEST_F(TExpressTest, AssignmentIsOnDiskAtOnce) {
  TExpressFrm& p = Open();
  const std::string file = Picture("kept.ppm", 4, 4);
  Assign(p, 2, file);
  // Slot index 2 is stored under "Ex3"; slot keys count from one, as slot 6 and "Ex7" show below.
  EXPECT_EQ(OnDisk("Ex3"), file);
}

TEST_F(TExpressTest, DamagedAndMissingSlotsBetweenGoodOnes) {
  TExpressFrm& p = Open();
  // 300×200 exceeds the thumbnail space: the expected 249×166 keeps the ratio 1.5 (249/166 = 1.5),
  // while 40×30 stays as it is.
  Assign(p, 0, Picture("good1.ppm", 300, 200, 1));
  const std::string broken = dir / "broken.png";
  // Starts like a PNG but cannot be decoded, so the slot must end up Damaged, not Missing.
  testsupport::WriteFile(broken, "\x89PNG\r\n\x1a\n not really");
  Assign(p, 1, broken);
  Assign(p, 2, Picture("good2.ppm", 40, 30, 2));
  const std::string gone = Picture("gone.ppm", 4, 4);
  Assign(p, 3, gone);
  // Removed after assignment, so the setting still names a file that no longer exists.
  std::filesystem::remove(gone);
  p.hide();
  p.show();
  // Hiding and showing the panel makes it look at its slots again; states are checked only after
  // loading is finished.
  p.FinishLoading();

  EXPECT_EQ(p.DesktopWallPaper[0]->State(), State::Shown);
  // Scaled down to fit, its shape kept; a small picture is not enlarged.
  EXPECT_EQ(p.DesktopWallPaper[0]->Picture().size(), QSize(249, 166));
  EXPECT_EQ(p.DesktopWallPaper[2]->Picture().size(), QSize(40, 30));
  EXPECT_EQ(p.DesktopWallPaper[1]->State(), State::Damaged);
  EXPECT_EQ(p.DesktopWallPaper[2]->State(), State::Shown);
  // The damaged slot's tooltip holds the path followed by ": " and a reason.
  EXPECT_NE(p.DesktopWallPaper[1]->toolTip().toStdString().find(broken + ": "), std::string::npos);
  EXPECT_EQ(p.DesktopWallPaper[3]->State(), State::Missing);
  EXPECT_EQ(p.DesktopWallPaper[3]->Note(), "gone.ppm");
  EXPECT_EQ(p.fr[3]->title(), "Click");

  // A gone file sets nothing, says so, and the previous wallpaper stays as it was.
  ClickSlot(p, 3);
  EXPECT_TRUE(desktop.Sets.empty());
  ASSERT_EQ(ui.Boxes.size(), 1u);
  EXPECT_NE(ui.Boxes[0].text.find("no longer exists"), std::string::npos) << ui.Boxes[0].text;
  // The refused click wrote no previous wallpaper.
  EXPECT_EQ(LastWallpaper(), "<none>");
}

TEST_F(TExpressTest, RefusedWallpaperNamesTheDesktopAndKeepsThePreviousOne) {
  desktop.Wallpaper = "/usr/share/backgrounds/old.jpg";
  // The stub desktop refuses every picture: the set is still attempted once, the box names what
  // the desktop needs, and nothing is remembered.
  desktop.SetResult = false;
  TExpressFrm& p = Open();
  Assign(p, 0, Picture("a.ppm", 4, 4));
  ClickSlot(p, 0);
  ASSERT_EQ(desktop.Sets.size(), 1u);
  ASSERT_EQ(ui.Boxes.size(), 1u);
  EXPECT_NE(ui.Boxes[0].text.find(desktop.Needs), std::string::npos) << ui.Boxes[0].text;
  EXPECT_EQ(LastWallpaper(), "<none>");
}

TEST_F(TExpressTest, ResetEmptiesTheSlotsAtOnce) {
  TExpressFrm& p = Open();
  for (int i : {0, 5}) Assign(p, i, Picture("r" + std::to_string(i) + ".ppm", 8, 8, i));
  p.FinishLoading();
  ASSERT_EQ(p.DesktopWallPaper[5]->State(), State::Shown);
  // Every slot, assigned or not, must be empty on screen and on disk right after this click.
  p.Button1->click();
  for (int i = 0; i < TExpressFrm::kSlots; ++i) {
    EXPECT_EQ(p.DesktopWallPaper[i]->State(), State::Empty) << i;
    EXPECT_TRUE(p.DesktopWallPaper[i]->Picture().isNull()) << i;
    EXPECT_EQ(p.fr[i]->title(), "Click") << i;
    EXPECT_EQ(OnDisk(TExpressFrm::SlotKey(i)), "") << i;
  }
  // The next click asks for a picture instead of setting the old one.
  const size_t choosers = ui.Choosers.size();
  ClickSlot(p, 5);
  EXPECT_EQ(ui.Choosers.size(), choosers + 1);
  EXPECT_TRUE(desktop.Sets.empty());
}

TEST_F(TExpressTest, DroppedFileAssignsTheSlot) {
  TExpressFrm& p = Open();
  const std::string file = Picture("dropped.ppm", 5, 5);
  Drop(p, 6, {QUrl::fromLocalFile(QString::fromStdString(file))});
  EXPECT_EQ(p.Assignment(6), file);
  EXPECT_EQ(OnDisk("Ex7"), file);
  // Neither a folder, several files nor a remote address takes a slot.
  for (const QList<QUrl>& urls : {QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(dir.path.string()))},
                                  QList<QUrl>{QUrl::fromLocalFile("/a.png"), QUrl::fromLocalFile("/b.png")},
                                  QList<QUrl>{QUrl("https://example.org/a.png")}})
    Drop(p, 7, urls);
  // All three drops were refused, so slot 7 stays unassigned.
  EXPECT_EQ(p.Assignment(7), "");
}

TEST_F(TExpressTest, PreviousWallpaperBringsBackThePairItFound) {
  const std::string light = dir / "light.png", dark = dir / "dark.png";
  testsupport::WriteFile(light, "light");
  testsupport::WriteFile(dark, "dark");
  // A light and dark pair: setting a slot gives both the same picture, and both previous paths are
  // saved so the menu can restore each.
  desktop.Wallpaper = light;
  desktop.DarkWallpaper = dark;
  TExpressFrm& p = Open();
  Assign(p, 0, Picture("new.ppm", 4, 4));
  ClickSlot(p, 0);
  EXPECT_EQ(desktop.DarkWallpaper, desktop.Wallpaper);
  EXPECT_EQ(LastWallpaper(), light);
  EXPECT_EQ(OnDisk("Path to last dark WallPaper", "Parameters"), dark);
  Click("LastWallpaperStretchItem");
  EXPECT_EQ(desktop.Wallpaper, light);
  EXPECT_EQ(desktop.DarkWallpaper, dark);
}

bool HasProgram(const std::string& name) {
  // `command -v` exits with 0 only when the program is found on PATH; its output is discarded.
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Output(const std::string& command) {
  // Reads the whole output in 512-byte chunks and strips trailing newlines, since gsettings ends
  // with one; a failed popen gives "".
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST_F(TExpressTest, SetForRealThroughGSettings) {
  if (!HasProgram("gsettings")) GTEST_SKIP() << "gsettings is not installed (libglib2.0-bin)";
  TEnv home("HOME", dir.path.string()), config("XDG_CONFIG_HOME", dir / "config");
  // The keyfile backend keeps gsettings' writes in a file under XDG_CONFIG_HOME, which points into
  // the test folder.
  TEnv backend("GSETTINGS_BACKEND", "keyfile");
  if (Output("gsettings list-keys org.gnome.desktop.background").find("picture-options") == std::string::npos)
    GTEST_SKIP() << "the desktop schemas are not installed (gsettings-desktop-schemas)";
  const std::string light = dir / "light.png", dark = dir / "dark.png";
  testsupport::WriteFile(light, "light");
  testsupport::WriteFile(dark, "dark");
  const std::string get = "gsettings get org.gnome.desktop.background ";
  const std::string set = "gsettings set org.gnome.desktop.background ";
  // Seeds the real settings with the pair that "Previous Wallpaper" must bring back.
  std::system((set + "picture-uri '" + platform::TDesktopLinux::FileUri(light) + "'").c_str());
  std::system((set + "picture-uri-dark '" + platform::TDesktopLinux::FileUri(dark) + "'").c_str());
  platform::TDesktopLinux gnome({}, "GNOME");
  // Set before Open starts the main window, and the gsettings checks below expect the wallpaper to
  // reach it rather than the stub.
  realDesktop = &gnome;
  TExpressFrm& p = Open();
  const std::string file = Picture("real wall.ppm", 6, 4);
  Assign(p, 1, file);
  p.Zoom[1]->click();
  ClickSlot(p, 1);
  EXPECT_TRUE(ui.Boxes.empty());
  const std::string handed = frm->WallpaperPicture(file);
  // gsettings prints string values in single quotes, hence the quoted expectations.
  EXPECT_EQ(Output("gsettings get org.gnome.desktop.background picture-options"), "'zoom'");
  for (const char* key : {"picture-uri", "picture-uri-dark"})
    EXPECT_EQ(Output(get + key), "'" + platform::TDesktopLinux::FileUri(handed) + "'") << key;
  // "Previous Wallpaper" puts back the two pictures the desktop had.
  Click("LastWallpaperCenterItem");
  EXPECT_EQ(Output(get + "picture-uri"), "'" + platform::TDesktopLinux::FileUri(light) + "'");
  EXPECT_EQ(Output(get + "picture-uri-dark"), "'" + platform::TDesktopLinux::FileUri(dark) + "'");
  EXPECT_EQ(Output(get + "picture-options"), "'centered'");
}

TEST_F(TExpressTest, SetForRealThroughFeh) {
  if (!HasProgram("feh")) GTEST_SKIP() << "feh is not installed";
  // feh draws on an X display, so none means skip.
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (run with DISPLAY set, or under xvfb-run)";
  TEnv home("HOME", dir.path.string());
  platform::TDesktopLinux feh({}, "");
  realDesktop = &feh;
  TExpressFrm& p = Open();
  const std::string file = Picture("tile.ppm", 6, 4);
  Assign(p, 8, file);
  p.Tiled[8]->click();
  ClickSlot(p, 8);
  EXPECT_TRUE(ui.Boxes.empty());
  // feh records the command it ran in ~/.fehbg; HOME points at the test folder, so the script is
  // read from there.
  const std::string script = testsupport::ReadFile(dir / ".fehbg");
  EXPECT_NE(script.find("--bg-tile"), std::string::npos) << script;
  EXPECT_NE(script.find("'" + frm->WallpaperPicture(file) + "'"), std::string::npos) << script;
}

}  // namespace
