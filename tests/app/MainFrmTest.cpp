// The main window's start, state in the settings file, captions, closing and opening files.
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include "AppTestUtil.h"
#include "app/Placement.h"
#include "app/settings/IniFile.h"

using platform::TMsgAnswer;
using testsupport::ReadFile;

// With nothing remembered, the start opens the desktop wallpaper, and the home page goes to the
// shell once; Welcome, saved as false, stops a second opening.
TEST_F(TMainFrmTest, FirstStartOpensTheWallpaperAndTheHomePageOnce) {
  desktop.Wallpaper = Picture("wall.ppm", 30, 20);
  Start();
  // The default placement, moved onto the screen where it does not fit there.
  const QRect placed = app::FitIntoArea({100, 100, 777, 600}, frm->screen()->availableGeometry());
  EXPECT_EQ(frm->pos(), placed.topLeft());
  EXPECT_EQ(frm->size(), placed.size());
  EXPECT_EQ(frm->CurrentFile(), desktop.Wallpaper);
  EXPECT_EQ(Width(), 30);
  EXPECT_EQ(frm->windowTitle().toStdString(), desktop.Wallpaper + " - Vantrel");
  EXPECT_EQ(frm->ApplicationTitle().toStdString(), desktop.Wallpaper + " - Vantrel");
  EXPECT_FALSE(frm->ImageModified);
  // The home page is opened from a timer after the start, hence the wait before the shell log is
  // read.
  QTest::qWait(150);
  ASSERT_EQ(shell.Log.size(), 1u);
  EXPECT_EQ(shell.Log[0], "url file:///usr/share/vantrel/welcome.html");
  // IdleSave writes the settings file; the current file goes both to Path and to the first history
  // slot.
  frm->IdleSave();
  app::TIniFile ini(IniPath());
  EXPECT_FALSE(ini.ReadBool("Parameters", "Welcome", true));
  EXPECT_EQ(ini.ReadString("Parameters", "Path", ""), desktop.Wallpaper);
  EXPECT_EQ(ini.ReadString("History", "1", ""), desktop.Wallpaper);

  shell.Log.clear();
  Start();
  QTest::qWait(150);
  // The second start reads Welcome as false, so nothing reaches the shell and the start timer is
  // idle.
  EXPECT_TRUE(shell.Log.empty());
  EXPECT_FALSE(frm->StartupTimer().isActive());
}

TEST_F(TMainFrmTest, ArgumentIsMadeAbsoluteAndWrittenToPath) {
  options.OpenLatsFileInNewSession = false;
  Picture("a.ppm", 8, 6);
  Picture("b.ppm", 9, 9);
  // Relative names are taken against the test folder; only the first argument is opened, as the
  // width of 8 shows, and the second raises no box.
  Start({"a.ppm", "b.ppm"});
  EXPECT_EQ(frm->CurrentFile(), dir / "a.ppm");
  EXPECT_EQ(Width(), 8);
  EXPECT_EQ(app::TIniFile(IniPath()).ReadString("Parameters", "Path", ""), dir / "a.ppm");
  EXPECT_TRUE(ui.Boxes.empty());
}

TEST_F(TMainFrmTest, MissingArgumentIsReportedAndSkipsTheRestOfTheFirstShow) {
  options.CaptionFileProgram = false;  // first show would switch the empty radio group back on
  options.AskToSaveChangesOnExit = false;
  Start({"missing.ppm"});
  // The missing name gives exactly one box, captioned with the program name alone, and no file
  // becomes current.
  ASSERT_EQ(ui.Boxes.size(), 1u);
  EXPECT_EQ(ui.Boxes[0].caption, "Vantrel");
  EXPECT_NE(ui.Boxes[0].text.find("missing.ppm"), std::string::npos);
  EXPECT_EQ(frm->CurrentFile(), "");
  EXPECT_FALSE(options.CaptionFileProgram);
  EXPECT_FALSE(frm->CheckChanged().isActive());
  EXPECT_EQ(frm->windowTitle(), "Vantrel");
}

TEST_F(TMainFrmTest, MaximizedPlacementKeepsTheNormalKeys) {
  {
    app::TIniFile ini(IniPath());
    // The position keys and Welcome are written in one update before the start reads them.
    ini.BeginUpdate();
    ini.WriteInteger("Position", "Left", 40);
    ini.WriteInteger("Position", "Top", 30);
    ini.WriteInteger("Position", "Width", 500);
    ini.WriteInteger("Position", "Height", 400);
    ini.WriteBool("Position", "Maximized", true);
    ini.WriteBool("Parameters", "Welcome", false);
    ini.EndUpdate();
  }
  Start();
  EXPECT_TRUE(frm->windowState() & Qt::WindowMaximized);
  frm->IdleSave();
  app::TIniFile ini(IniPath());
  EXPECT_TRUE(ini.ReadBool("Position", "Maximized", false));
  // While maximized, the saved Left and Width stay the normal-state values from the file, not the
  // maximized geometry.
  EXPECT_EQ(ini.ReadInteger("Position", "Left", 0), 40);
  EXPECT_EQ(ini.ReadInteger("Position", "Width", 0), 500);
  frm->showNormal();
  frm->IdleSave();
  EXPECT_FALSE(app::TIniFile(IniPath()).ReadBool("Position", "Maximized", true));
}

TEST_F(TMainFrmTest, CaptionRadioGroups) {
  struct TCase {
    // Pointers to members let each case switch on one flag of each radio group in the shared
    // options.
    bool app::ViewerOptions::*caption;
    bool app::ViewerOptions::*taskBar;
    std::string title, iconText;
  };
  const std::string f = "/p/x.png";
  const TCase cases[] = {
      {&app::ViewerOptions::CaptionFileProgram, &app::ViewerOptions::TaskBarProgramFile, f + " - Vantrel",
       "Vantrel - " + f},
      {&app::ViewerOptions::CaptionProgramFile, &app::ViewerOptions::TaskBarFile, "Vantrel - " + f, f},
      {&app::ViewerOptions::CaptionFile, &app::ViewerOptions::TaskBarProgram, f, "Vantrel"},
      {&app::ViewerOptions::CaptionProgram, &app::ViewerOptions::TaskBarFileProgram, "Vantrel", f + " - Vantrel"},
  };
  Start();
  for (const TCase& c : cases) {
    // Both groups are cleared before each case so that exactly one flag per group is on; for
    // example, CaptionProgramFile with TaskBarFile puts the program name first in the title and
    // leaves the bare path /p/x.png as the task-bar text.
    options.CaptionFileProgram = options.CaptionProgramFile = options.CaptionFile = options.CaptionProgram = false;
    options.TaskBarFileProgram = options.TaskBarProgramFile = options.TaskBarFile = options.TaskBarProgram = false;
    options.*c.caption = options.*c.taskBar = true;
    frm->UpdateCaptions(f);
    EXPECT_EQ(frm->windowTitle().toStdString(), c.title);
    EXPECT_EQ(frm->ApplicationTitle().toStdString(), c.iconText);
  }
  // Both groups empty in the file: the first show picks file-program for both.
  options.CaptionFileProgram = options.CaptionProgramFile = options.CaptionFile = options.CaptionProgram = false;
  options.TaskBarFileProgram = options.TaskBarProgramFile = options.TaskBarFile = options.TaskBarProgram = false;
  Start();
  EXPECT_TRUE(options.CaptionFileProgram);
  EXPECT_TRUE(options.TaskBarFileProgram);
}

TEST_F(TMainFrmTest, CloseQuestions) {
  struct TCase {
    bool minToTray, modified, confirmExit;
    std::vector<TMsgAnswer> answers;
    bool closes;
    size_t boxes;
  };
  // Columns are minimize to tray, modified, confirm exit, queued answers, whether close succeeds
  // and the box count. Minimize to tray keeps the window open without asking even when modified; a
  // modified picture asks one question only, even with confirm exit on.
  const TCase cases[] = {
      {false, false, false, {}, true, 0},
      {true, true, true, {}, false, 0},
      {false, true, false, {TMsgAnswer::No}, true, 1},
      {false, true, false, {TMsgAnswer::Cancel}, false, 1},
      {false, true, true, {TMsgAnswer::No}, true, 1},
      {false, false, true, {TMsgAnswer::Yes}, true, 1},
      {false, false, true, {TMsgAnswer::No}, false, 1},
  };
  for (const TCase& c : cases) {
    options.MinToTrayOnClose = c.minToTray;
    options.ConfirmExit = c.confirmExit;
    Start();
    frm->ImageModified = c.modified;
    ui.Boxes.clear();
    // The boxes take the answers in order; a case with none expects no box.
    ui.Answers.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(frm->close(), c.closes);
    EXPECT_EQ(ui.Boxes.size(), c.boxes);
  }
}

TEST_F(TMainFrmTest, CloseWithYesSavesAndClosesOnlyWhenTheSaveWorked) {
  Start({Picture("a.ppm", 4, 4)});
  frm->ImageModified = true;
  // Yes saves first, and the close goes on because the save to a.ppm worked and cleared
  // ImageModified.
  ui.Answers = {TMsgAnswer::Yes};
  EXPECT_TRUE(frm->close());
  EXPECT_EQ(ui.Boxes[0].text, "Save changes in \"a.ppm\"?");
  EXPECT_FALSE(frm->ImageModified);

  // A folder by the file's name cannot be replaced: the save fails, the edits are kept and the window stays.
  std::filesystem::create_directory(dir / "b.ppm.d");
  Start();
  // Naming the folder as the current file makes it the save target.
  frm->UpdateCaptions(dir / "b.ppm.d");
  frm->ImageModified = true;
  ui.Boxes.clear();
  ui.Answers = {TMsgAnswer::Yes};
  EXPECT_FALSE(frm->close());
  EXPECT_TRUE(frm->ImageModified);
  // One box asks about saving and the second reports the failed save.
  EXPECT_EQ(ui.Boxes.size(), 2u);
}

TEST_F(TMainFrmTest, DropsOpenEveryFileInTurn) {
  options.AskToSaveChangesOnExit = false;
  Start();
  // Each name is opened in turn; the third does not exist yet, so it gives the single box while
  // the first two load.
  frm->OpenDroppedFiles({Picture("1.ppm", 3, 3), Picture("2.ppm", 4, 4), "3.ppm"});
  // A relative dropped name is taken against the start folder; a missing one is reported.
  EXPECT_EQ(ui.Boxes.size(), 1u);
  Picture("3.ppm", 5, 5);
  frm->OpenDroppedFiles({dir / "3.ppm"});
  EXPECT_EQ(Width(), 5);
  // Each opened file goes to the front of the recent list, so the last one opened comes first.
  EXPECT_EQ(frm->RecentList[0], dir / "3.ppm");
  EXPECT_EQ(frm->RecentList[1], dir / "2.ppm");
  EXPECT_EQ(frm->RecentList[2], dir / "1.ppm");

  // The same through the window's own drop event (straight to the widget: the application passes drop
  // events on only while a real drag is running).
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir / "1.ppm"))});
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(frm->acceptDrops());
  // Sent straight to the window's handler, the drop is accepted and opens the file, moving it to
  // the front of the recent list.
  static_cast<QObject*>(frm)->event(&drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(Width(), 3);
  EXPECT_EQ(frm->RecentList[0], dir / "1.ppm");
}

TEST_F(TMainFrmTest, DropOnAModifiedPicture) {
  Start({Picture("a.ppm", 6, 6)});
  const std::string b = Picture("b.ppm", 7, 7);
  frm->ImageModified = true;
  // Cancel on the save question leaves the current file and its unsaved state as they were.
  ui.Answers = {TMsgAnswer::Cancel};
  frm->OpenDroppedFiles({b});
  EXPECT_EQ(frm->CurrentFile(), dir / "a.ppm");
  EXPECT_TRUE(frm->ImageModified);

  // Yes saves a.ppm and then opens the dropped file, which starts unmodified.
  ui.Answers = {TMsgAnswer::Yes};
  frm->OpenDroppedFiles({b});
  EXPECT_EQ(frm->CurrentFile(), b);
  EXPECT_EQ(Width(), 7);
  EXPECT_FALSE(frm->ImageModified);
}

TEST_F(TMainFrmTest, LongDroppedPathIsUsedWhole) {
  options.AskToSaveChangesOnExit = false;
  Start();
  std::string folder = dir.path.string();
  while (folder.size() < 300) folder += "/" + std::string(40, 'd');
  std::filesystem::create_directories(folder);
  testsupport::WritePpm(folder + "/long.ppm", 5, 3);
  frm->OpenDroppedFiles({folder + "/long.ppm"});
  EXPECT_EQ(frm->CurrentFile(), folder + "/long.ppm");
  EXPECT_EQ(Width(), 5);
}

TEST_F(TMainFrmTest, FailedLoadKeepsThePictureAndTheCurrentFile) {
  Start({Picture("good.ppm", 6, 4, 7)});
  const auto before = Pixel(1, 1);
  struct TCase {
    std::string name, bytes;
  };
  // A PNG signature with nothing valid after it, a PPM header promising 100 x 100 pixels with
  // three bytes of data, and an extension no format claims.
  const TCase cases[] = {
      {"bad.png", "\x89PNG\r\n\x1a\nnot really"},
      {"short.ppm", "P6\n100 100\n255\nabc"},
      {"unknown.xyz", "whatever"},
  };
  for (const TCase& c : cases) {
    testsupport::WriteFile(dir / c.name, c.bytes);
    ui.Boxes.clear();
    frm->OpenDroppedFiles({dir / c.name});
    // Each failure shows one box naming the file, while the picture, the current file and the
    // first recent entry stay on good.ppm.
    ASSERT_EQ(ui.Boxes.size(), 1u) << c.name;
    EXPECT_EQ(ui.Boxes[0].caption, "Vantrel");
    EXPECT_NE(ui.Boxes[0].text.find(c.name), std::string::npos);
    EXPECT_EQ(frm->CurrentFile(), dir / "good.ppm") << c.name;
    EXPECT_EQ(Width(), 6);
    EXPECT_EQ(Pixel(1, 1), before);
    EXPECT_EQ(frm->RecentList[0], dir / "good.ppm");
  }
}

TEST_F(TMainFrmTest, StatusBarPanels) {
  Start();
  // With no file loaded the name is empty and the size shows as -1.
  EXPECT_EQ(frm->StatusPanel(1).toStdString(), " / -1 bytes");
  const std::string p = Picture("s.ppm", 4, 2);
  frm->OpenFile(p, app::kOpenCommandSteps);
  EXPECT_EQ(frm->StatusPanel(0), "4/2");
  EXPECT_EQ(frm->StatusPanel(1).toStdString(), "s.ppm / " + std::to_string(std::filesystem::file_size(p)) + " bytes");
  frm->Orvex->SelectionBase = ox::oxsbBitmap;
  // In bitmap coordinates, (1, 0) to (2, 1) shows as a 2 x 2 selection at 1, 0, both corners
  // counted.
  frm->Orvex->SelectRect(1, 0, 2, 1, false);
  EXPECT_TRUE(frm->StatusPanel(1).endsWith(" bytes / selection 2 x 2 at 1, 0")) << frm->StatusPanel(1).toStdString();
  frm->Orvex->ClearSelection();
  std::filesystem::create_directory(dir / "folder.png");
  // A folder has no file size, so the panel shows -1 as with no file, even though the name ends in
  // .png.
  frm->UpdateCaptions(dir / "folder.png");
  EXPECT_EQ(frm->StatusPanel(1).toStdString(), "folder.png / -1 bytes");
}

TEST_F(TMainFrmTest, IdleWritesAreOneWriteAndMenuStatesComeBack) {
  Start();
  Click("DragDropItem");
  Click("ScrollBarsItem");
  frm->IdleSave();
  const std::string once = ReadFile(IniPath());
  // Idle saves with nothing changed must leave the file the same byte for byte.
  for (int i = 0; i < 20; ++i) frm->IdleSave();
  EXPECT_EQ(ReadFile(IniPath()), once);
  for (const char* key : {"Image on center window", "Stay on top", "Scroll Bars", "Tool Bar", "Status Bar",
                          "Tranparent", "Auto resize image", "Drag and Drop", "Welcome", "Icons in Menu",
                          "Context Menu"})
    EXPECT_NE(once.find(std::string(key) + "="), std::string::npos) << key;

  // After a restart the two clicked items come back as saved: drag and drop off, along with the
  // window's drop acceptance, and scroll bars on in both directions.
  Start();
  EXPECT_FALSE(frm->Item("DragDropItem")->isChecked());
  EXPECT_FALSE(frm->acceptDrops());
  EXPECT_TRUE(frm->Item("ScrollBarsItem")->isChecked());
  EXPECT_EQ(frm->Orvex->ScrollBars(), ox::ssBoth);
}

TEST_F(TMainFrmTest, NewInstancesAndReload) {
  const std::string a = Picture("a.ppm", 3, 3), b = Picture("b.ppm", 4, 4);
  Start({a});
  ui.OpenResults = {{b}};
  Click("OpenInNewWindowItem");
  // The new instance gets the chosen file while this window keeps a.ppm; New Window starts one
  // with an empty argument, and Open Folder asks the shell to show the current file.
  EXPECT_EQ(shell.Log.back(), "instance " + b);
  EXPECT_EQ(frm->CurrentFile(), a);
  Click("NewWindowItem");
  EXPECT_EQ(shell.Log.back(), "instance ");
  Click("OpenFolderItem");
  EXPECT_EQ(shell.Log.back(), "show " + a);

  testsupport::WritePpm(a, 9, 2);
  frm->ImageModified = true;
  // The file was rewritten on disk as 9 x 2; reloading reads it again and clears the modified
  // flag.
  Click("ReloadFileItem");
  EXPECT_EQ(Width(), 9);
  EXPECT_FALSE(frm->ImageModified);

  ui.OpenResults = {{b}};
  Click("OpenItem");
  EXPECT_EQ(frm->CurrentFile(), b);
  EXPECT_EQ(ui.Filters.back().substr(0, 13), "All graphics|");
}

TEST_F(TMainFrmTest, RecentAndBookmarkLists) {
  Start();
  const std::string a = Picture("a.ppm", 3, 3), b = Picture("b.ppm", 4, 4);
  frm->OpenFile(a, app::kOpenCommandSteps);
  frm->OpenFile(b, app::kOpenCommandSteps);
  // Opening a again moves it to the front without a second entry, leaving the third slot empty and
  // its menu item hidden.
  frm->OpenFile(a, app::kOpenCommandSteps);
  EXPECT_EQ(frm->RecentList[0], a);
  EXPECT_EQ(frm->RecentList[1], b);
  EXPECT_EQ(frm->RecentList[2], "");
  EXPECT_TRUE(frm->Item("ReOpen2Item")->isVisible());
  EXPECT_FALSE(frm->Item("ReOpen3Item")->isVisible());
  std::filesystem::remove(b);
  // The missing b.ppm is dropped from the list and later entries move up, leaving slot two empty.
  Click("DeleteNotExistsRecentItem");
  EXPECT_EQ(frm->RecentList[0], a);
  EXPECT_EQ(frm->RecentList[1], "");

  Click("AddtoBookmarksItem");
  EXPECT_EQ(frm->BookmarkList[0], a);
  EXPECT_EQ(frm->Item("Fav1Item")->text().toStdString(), a);
  Click("DeleteAllItem");
  EXPECT_EQ(frm->BookmarkList[0], "");
}

TEST_F(TMainFrmTest, DroppedFilesGoToTheHomeCatalogWithoutOverwriting) {
  options.CopyOpenFileToHomeCatalog = true;
  options.AskToSaveChangesOnExit = false;
  std::filesystem::create_directory(dir / "home");
  Start({dir / "home"});  // a folder is no picture: reported at start, and it names the catalog
  ui.Boxes.clear();
  const std::string a = Picture("a.ppm", 3, 3, 1);
  // A dropped file is copied into the home catalog named at start, with no question while no copy
  // is there yet.
  frm->OpenDroppedFiles({a});
  EXPECT_EQ(ReadFile(dir / "home/a.ppm"), ReadFile(a));
  EXPECT_TRUE(ui.Boxes.empty());

  testsupport::WritePpm(a, 4, 4, 2);
  // Once the content has changed, the drop asks before replacing the copy; No keeps the old copy
  // and Yes replaces it.
  ui.Answers = {TMsgAnswer::No};
  frm->OpenDroppedFiles({a});
  ASSERT_EQ(ui.Boxes.size(), 1u);
  EXPECT_NE(ReadFile(dir / "home/a.ppm"), ReadFile(a));
  ui.Answers = {TMsgAnswer::Yes};
  frm->OpenDroppedFiles({a});
  EXPECT_EQ(ReadFile(dir / "home/a.ppm"), ReadFile(a));
  // The open command alone never copies.
  frm->OpenFile(Picture("b.ppm", 2, 2), app::kOpenCommandSteps);
  EXPECT_FALSE(std::filesystem::exists(dir / "home/b.ppm"));
}
