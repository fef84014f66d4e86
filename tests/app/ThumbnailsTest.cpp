// Tests of the thumbnails window: opened by V, listing a folder with its captions, the preview, folder changes,
// pictures opened in the main window and the keys of section [Thumbnails].
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QUrl>
#include <QMimeData>
#include <QDropEvent>
#include <QTreeView>
#include <QFontMetrics>
#include <QMenuBar>
#include <QSlider>
#include <QWheelEvent>
#include <QTest>
#include <QThread>
#include <sys/inotify.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/settings/IniFile.h"
#include "imaging/model/oxthreadpool.h"
#include "imaging/view/OXPreviewLoader.h"
#include "imaging/view/Orvex.h"
#include "imaging/view/OrvexMView.h"
#include "tests/app/AppTestUtil.h"
#include "windows/TP.h"
#include "windows/TPOrder.h"

namespace {

class TThumbnailsTest : public TMainFrmTest {
 protected:
  testsupport::TTempDir cache;
  void SetUp() override { setenv("XDG_CACHE_HOME", cache.path.c_str(), 1); }
  // The windows go first: the grid waits for its decodes, which read the variable.
  void TearDown() override {
    frm = nullptr;
    ctx.reset();
    unsetenv("XDG_CACHE_HOME");
  }
  app::TThumbnailsFrm& Thumbs() { return ctx->ThumbnailsFrm(); }
  // The workers' part done: the cells on screen filled, with their information captions, and the preview.
  void Settle() {
    app::TThumbnailsFrm& t = Thumbs();
    t.OrvexMView->RequestVisible();
    ox::TOXThreadPool::Instance().WaitIdle();
    t.OrvexMView->DeliverPending();
    t.PreviewLoader().Finish();
  }
  int PreviewWidth() {
    Thumbs().PreviewLoader().Finish();
    return Thumbs().OrvexView->Picture().Width();
  }
};

TEST_F(TThumbnailsTest, KeyVOpensTheWindowOnTheFolderWithItsCaptionsAndPreview) {
  Picture("b.ppm", 7, 5);
  Picture("a.ppm", 30, 20);
  std::ofstream(dir / "notes.txt") << "not a picture";
  std::ofstream(dir / "broken.bmp") << "not a bitmap";
  Start();
  // V belongs to the thumbnails command alone; the vertical flip keeps its menu item.
  int withV = 0;
  for (QAction* a : frm->findChildren<QAction*>()) withV += a->shortcut() == QKeySequence(Qt::Key_V);
  EXPECT_EQ(withV, 1);
  EXPECT_EQ(frm->Item("ThumbnailsItem")->shortcut(), QKeySequence(Qt::Key_V));
  EXPECT_TRUE(frm->Item("VerticalItem")->shortcut().isEmpty());

  app::TThumbnailsFrm& t = Thumbs();
  EXPECT_FALSE(t.isVisible());
  ox::TOrvexMView& g = *t.OrvexMView;
  EXPECT_EQ(g.EntryCount(), 0);  // the folder is listed at the first showing, not at program start
  Click("ThumbnailsItem");
  EXPECT_TRUE(t.isVisible());
  EXPECT_FALSE(t.isModal());
  EXPECT_EQ(t.windowTitle(), "Thumbnails");
  ASSERT_EQ(g.EntryCount(), 3);
  Settle();
  const struct { const char* name; const char* info; } rows[] = {
      {"a.ppm", "30x20x24b"}, {"b.ppm", "7x5x24b"}, {"broken.bmp", "?"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g.TopCaption(i)->Caption(), std::to_string(i));
    EXPECT_EQ(g.BottomCaption(i)->Caption(), rows[i].name);
    EXPECT_EQ(g.InfoCaption(i)->Caption(), rows[i].info);
    EXPECT_EQ(g.BottomCaption(i)->Background, app::TThumbnailsFrm::kNameBackground);
  }
  EXPECT_GT(g.UpperGap(), 2);  // the captions made room for themselves
  EXPECT_EQ(g.SelectedIndex(), 0);
  EXPECT_EQ(PreviewWidth(), 30);  // a small picture is not enlarged
  g.SetSelectedIndex(1);
  EXPECT_EQ(PreviewWidth(), 7);
  g.SetSelectedIndex(2);  // a damaged file: the preview is not updated and nothing is reported
  EXPECT_EQ(PreviewWidth(), 7);
  EXPECT_TRUE(ui.Boxes.empty());

  // Another folder; then an empty one, which leaves the preview as it was.
  testsupport::TTempDir other;
  testsupport::WritePpm(other / "c.ppm", 11, 3, 1);
  t.SetFolder(other.path.string());
  ASSERT_EQ(g.EntryCount(), 1);
  EXPECT_EQ(g.EntryFile(0), (other / "c.ppm"));
  EXPECT_EQ(PreviewWidth(), 11);
  testsupport::TTempDir empty;
  t.SetFolder(empty.path.string());
  EXPECT_EQ(g.EntryCount(), 0);
  EXPECT_EQ(PreviewWidth(), 11);

  // F5 lists again: a picture added meanwhile appears.
  testsupport::WritePpm(empty / "d.ppm", 4, 4, 2);
  t.UpdateItem->trigger();
  EXPECT_EQ(g.EntryCount(), 1);

  // Closing hides; the grid keeps its entries.
  t.close();
  EXPECT_FALSE(t.isVisible());
  EXPECT_EQ(g.EntryCount(), 1);
  Click("ThumbnailsItem");
  EXPECT_TRUE(t.isVisible());
}

TEST_F(TThumbnailsTest, PlacesBoxNamesThePlaceOfTheFolderShown) {
  Start();
  app::TThumbnailsFrm& t = Thumbs();
  const std::string home = QDir::homePath().toStdString();
  for (const std::string& folder : {home, home + "/Pictures/2026"}) {
    t.SetFolder(folder);
    EXPECT_EQ(t.DirectoryBox->currentText().toStdString(), home) << folder;
  }
  t.SetFolder("/");
  EXPECT_EQ(t.DirectoryBox->currentText(), "/");
  // A name that only starts like home's lies elsewhere.
  t.SetFolder(home + "x");
  EXPECT_NE(t.DirectoryBox->currentText().toStdString(), home);
}

TEST_F(TThumbnailsTest, OptionsAndFolderLiveInTheirSection) {
  Picture("a.ppm", 3, 3);
  Start();
  app::TThumbnailsFrm& t = Thumbs();
  // Defaults as designed.
  EXPECT_TRUE(t.DirectoryTreeItem->isChecked());
  EXPECT_TRUE(t.PreviewItem->isChecked());
  EXPECT_TRUE(t.ACDStyleItem->isChecked());
  EXPECT_FALSE(t.OnTopItem->isChecked());
  EXPECT_TRUE(t.RememberLastFolderItem->isChecked());
  EXPECT_FALSE(t.ResizeWindowItem->isChecked());
  EXPECT_EQ(t.geometry().width(), 830);
  EXPECT_EQ(t.geometry().height(), 540);
  EXPECT_EQ(t.Folder(), dir.path.string());

  Click("ThumbnailsItem");
  t.PreviewItem->trigger();
  t.ACDStyleItem->trigger();
  EXPECT_FALSE(t.OrvexView->isVisible());
  EXPECT_EQ(t.OrvexMView->SelectionStyle(), ox::oxssAround);
  testsupport::TTempDir other;
  t.SetFolder(other.path.string());
  t.ApplicationEventsIdle();
  t.move(40, 60);
  t.SavePosItemClick();
  {
    app::TIniFile ini(IniPath());
    EXPECT_FALSE(ini.ReadBool("Thumbnails", "Preview", true));
    EXPECT_FALSE(ini.ReadBool("Thumbnails", "ACD style", true));
    EXPECT_TRUE(ini.ReadBool("Thumbnails", "Directory tree", false));
    EXPECT_FALSE(ini.ReadBool("Thumbnails", "Maximized", true));
    EXPECT_EQ(ini.ReadInteger("Thumbnails", "Width", 0), 830);
  }
  // The next start remembers the folder (written at the end) and the options.
  Start();
  EXPECT_EQ(Thumbs().Folder(), other.path.string());
  EXPECT_FALSE(Thumbs().PreviewItem->isChecked());
  EXPECT_FALSE(Thumbs().ACDStyleItem->isChecked());

  // Without "Remember Last Folder" a showing starts in the main window's picture's folder, else at home.
  Thumbs().RememberLastFolderItem->trigger();
  Click("ThumbnailsItem");
  EXPECT_EQ(Thumbs().Folder(), QDir::homePath().toStdString());
  Thumbs().close();
  testsupport::TTempDir elsewhere;
  testsupport::WritePpm(elsewhere / "e.ppm", 2, 2, 1);
  ASSERT_TRUE(frm->OpenFile(elsewhere / "e.ppm", app::kOpenCommandSteps));
  Thumbs().SetFolder(other.path.string());
  Thumbs().show();
  EXPECT_EQ(Thumbs().Folder(), elsewhere.path.string());
}

TEST_F(TThumbnailsTest, DoubleClickOrEnterOpensThePictureInTheMainWindow) {
  Picture("a.ppm", 5, 5);
  Picture("b.ppm", 6, 6);
  Picture("c.ppm", 7, 7);
  Start({dir / "a.ppm"});
  // The command opens the browser on the picture's folder with the picture selected.
  Click("ThumbnailsItem");
  app::TThumbnailsFrm& t = Thumbs();
  ox::TOrvexMView& g = *t.OrvexMView;
  EXPECT_EQ(t.Folder(), dir.path.string());
  EXPECT_EQ(g.SelectedIndex(), 0);
  EXPECT_EQ(t.focusWidget(), &g);  // the keys go to the grid at once

  QTest::keyClick(&g, Qt::Key_Right);
  QTest::keyClick(&g, Qt::Key_Return);
  EXPECT_EQ(frm->CurrentFile(), dir / "b.ppm");
  EXPECT_EQ(Width(), 6);
  EXPECT_TRUE(ui.Boxes.empty());
  // The main window's folder stepping goes on from the picture opened.
  ASSERT_TRUE(frm->StepPicture(app::TFolderStep::Next));
  EXPECT_EQ(frm->CurrentFile(), dir / "c.ppm");

  // An edited picture is not replaced without the question: Cancel keeps it, No lets it go.
  frm->ImageModified = true;
  ui.Answers = {platform::TMsgAnswer::Cancel, platform::TMsgAnswer::No};
  const QPoint first = QPoint(g.EntryColumn(0) * 104 + 4 + 20, 40);
  QTest::mouseDClick(&g, Qt::LeftButton, Qt::NoModifier, first);
  ASSERT_EQ(ui.Boxes.size(), 1u);
  EXPECT_EQ(frm->CurrentFile(), dir / "c.ppm");
  EXPECT_TRUE(frm->ImageModified);
  QTest::mouseDClick(&g, Qt::LeftButton, Qt::NoModifier, first);
  EXPECT_EQ(ui.Boxes.size(), 2u);
  EXPECT_EQ(frm->CurrentFile(), dir / "a.ppm");
  EXPECT_FALSE(frm->ImageModified);

  // Asked again from a picture far down a long folder, the browser selects it and scrolls to it.
  for (int i = 0; i < 60; ++i) Picture("z" + std::to_string(i) + ".ppm", 2, 2);
  t.UpdateItemClick();
  ASSERT_TRUE(frm->OpenFile(dir / "z59.ppm", app::kOpenCommandSteps));
  Click("ThumbnailsItem");
  ASSERT_EQ(g.EntryFile(g.SelectedIndex()), dir / "z59.ppm");
  EXPECT_EQ(g.CellVisibility(g.SelectedIndex()), 2);
}

TEST_F(TThumbnailsTest, ProgramStartOpensNothingInTheBrowsersFolder) {
  // The tree lists every folder on the way to the one it shows: the files beside them too.
  testsupport::TTempDir photos;
  for (const char* n : {"a.ppm", "b.ppm"}) testsupport::WritePpm(photos / n, 4, 4, 1);
  testsupport::WriteFile(photos / "notes", "a file whose type only its content tells");
  std::filesystem::create_directory(photos.path / "holiday");
  testsupport::WritePpm(photos / "holiday/c.ppm", 4, 4, 1);
  {
    app::TIniFile ini(IniPath());
    ini.WriteString("Thumbnails", "Directory", (photos.path / "holiday").string());
  }
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, photos.path.c_str(), IN_OPEN), 0);
  auto opens = [&] {
    alignas(inotify_event) char buffer[4096];
    ssize_t total = 0;
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) total += n;
    return total;
  };
  Start();
  // The folder tree lists in a thread of its own and reports on the event loop: give it time to.
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
  EXPECT_EQ(opens(), 0) << "the hidden thumbnails window read its folder at program start";
  Click("ThumbnailsItem");
  Settle();
  EXPECT_GT(opens(), 0);
  close(watch);
}

TEST_F(TThumbnailsTest, AFolderWithALineBreakInItsNameIsShownButNotRemembered) {
  testsupport::TTempDir odd;
  const std::filesystem::path folder = odd.path / "two\nlines";
  std::filesystem::create_directory(folder);
  testsupport::WritePpm(folder / "a.ppm", 3, 3, 1);
  Start();
  Click("ThumbnailsItem");
  app::TThumbnailsFrm& t = Thumbs();
  t.SetFolder(folder.string());
  EXPECT_EQ(t.OrvexMView->EntryCount(), 1);
  // Showing again, the idle writes and the end write the settings file around the name.
  t.close();
  Click("ThumbnailsItem");
  t.RememberLastFolderItem->trigger();
  t.RememberLastFolderItem->trigger();
  t.ApplicationEventsIdle();
  frm = nullptr;
  ctx.reset();
  app::TIniFile ini(IniPath());
  EXPECT_EQ(ini.ReadString("Thumbnails", "Directory", ""), dir.path.string());
  EXPECT_TRUE(ini.ReadBool("Thumbnails", "Remember last folder", false));
}

TEST_F(TThumbnailsTest, ShowInTaskBarGivesTheWindowAnEntryOfItsOwn) {
  Start();
  Click("ThumbnailsItem");
  app::TThumbnailsFrm& t = Thumbs();
  // Checked by default: a top-level window with no transient parent.
  EXPECT_EQ(t.parentWidget(), nullptr);
  t.ShowInTaskBarItem->trigger();
  EXPECT_EQ(t.parentWidget(), frm);
  EXPECT_TRUE(t.isVisible());
  EXPECT_TRUE(t.isWindow());
  t.ShowInTaskBarItem->trigger();
  EXPECT_EQ(t.parentWidget(), nullptr);
  EXPECT_TRUE(t.isVisible());
  t.ApplicationEventsIdle();
  // Unchecked at the next start, the window is made as the main window's own.
  t.ShowInTaskBarItem->trigger();
  t.ApplicationEventsIdle();
  Start();
  EXPECT_EQ(Thumbs().parentWidget(), frm);
}

TEST(ThumbnailsOrderTest, NaturalOrderByDefaultAndEachKeyBothWays) {
  // name, modified, size
  const std::vector<app::TFolderFile> files = {
      {"img10.png", 300, 5}, {"img2.jpg", 100, 7}, {"IMG1.png", 200, 7}, {"b.tif", 400, 1}, {"img02.jpg", 100, 2}};
  const struct {
    app::TThumbSort by;
    bool descending;
    std::vector<std::string> order;
  } rows[] = {
      {app::tsName, false, {"b.tif", "IMG1.png", "img02.jpg", "img2.jpg", "img10.png"}},
      {app::tsName, true, {"img10.png", "img2.jpg", "img02.jpg", "IMG1.png", "b.tif"}},
      // Equal keys keep the natural name order.
      {app::tsDate, false, {"img02.jpg", "img2.jpg", "IMG1.png", "img10.png", "b.tif"}},
      {app::tsDate, true, {"b.tif", "img10.png", "IMG1.png", "img02.jpg", "img2.jpg"}},
      {app::tsSize, false, {"b.tif", "img02.jpg", "img10.png", "IMG1.png", "img2.jpg"}},
      {app::tsSize, true, {"IMG1.png", "img2.jpg", "img10.png", "img02.jpg", "b.tif"}},
      {app::tsType, false, {"img02.jpg", "img2.jpg", "IMG1.png", "img10.png", "b.tif"}},
      {app::tsType, true, {"b.tif", "IMG1.png", "img10.png", "img02.jpg", "img2.jpg"}},
  };
  for (const auto& r : rows) {
    std::vector<app::TFolderFile> sorted = files;
    app::SortFolderFiles(sorted, r.by, r.descending);
    std::vector<std::string> names;
    for (const app::TFolderFile& f : sorted) names.push_back(f.name);
    EXPECT_EQ(names, r.order) << "key " << r.by << (r.descending ? " descending" : "");
  }
}

TEST_F(TThumbnailsTest, TheChosenOrderListsTheFolderKeepsTheSelectionAndIsRemembered) {
  Picture("img10.ppm", 2, 2);
  Picture("img2.ppm", 9, 9);  // the largest file
  Picture("img1.ppm", 3, 3);
  Start();
  Click("ThumbnailsItem");
  app::TThumbnailsFrm& t = Thumbs();
  ox::TOrvexMView& g = *t.OrvexMView;
  auto names = [&] {
    std::vector<std::string> n;
    for (int i = 0; i < g.EntryCount(); ++i) n.push_back(g.BottomCaption(i)->Caption());
    return n;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"img1.ppm", "img2.ppm", "img10.ppm"}));
  g.SetSelectedIndex(2);
  t.SortItems[app::tsSize]->trigger();
  t.SortDescendingItem->trigger();
  EXPECT_EQ(names(), (std::vector<std::string>{"img2.ppm", "img1.ppm", "img10.ppm"}));
  EXPECT_EQ(g.EntryFile(g.SelectedIndex()), dir / "img10.ppm");
  EXPECT_EQ(g.TopCaption(0)->Caption(), "0");
  t.ApplicationEventsIdle();
  Start();
  EXPECT_TRUE(Thumbs().SortItems[app::tsSize]->isChecked());
  EXPECT_FALSE(Thumbs().SortItems[app::tsName]->isChecked());
  EXPECT_TRUE(Thumbs().SortDescendingItem->isChecked());
}

TEST_F(TThumbnailsTest, SizeControlAndCtrlWheelRemakeThePicturesAtTheNewSizeAndAreRemembered) {
  Picture("a.ppm", 400, 300);
  Start();
  Click("ThumbnailsItem");
  app::TThumbnailsFrm& t = Thumbs();
  ox::TOrvexMView& g = *t.OrvexMView;
  EXPECT_EQ(t.ThumbSize(), app::TThumbnailsFrm::kDefaultThumbSize);
  Settle();
  int w = 0, h = 0;
  ASSERT_TRUE(g.PictureSize(0, w, h));
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 96);
  // The picture gets the whole size below the captions.
  EXPECT_EQ(g.ThumbHeight() - g.UpperGap() - g.BottomGap() - QFontMetrics(g.InfoCaption(0)->Font).height(), 128);

  auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
    QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&g, &e);
  };
  wheel(120, Qt::ControlModifier);
  EXPECT_EQ(t.ThumbSize(), 144);
  EXPECT_EQ(g.ThumbWidth(), 144);
  EXPECT_EQ(t.SizeSlider->value(), 144);
  EXPECT_EQ(g.ScrollY(), 0);
  Settle();
  ASSERT_TRUE(g.PictureSize(0, w, h));
  EXPECT_EQ(w, 144);
  wheel(0, Qt::ControlModifier);  // the end of a touchpad gesture changes nothing
  EXPECT_EQ(t.ThumbSize(), 144);

  t.SizeSlider->setValue(1000);
  EXPECT_EQ(t.ThumbSize(), app::TThumbnailsFrm::kMaxThumbSize);
  wheel(-120, Qt::ControlModifier);
  EXPECT_EQ(t.ThumbSize(), 496);
  t.SetThumbSize(1);
  EXPECT_EQ(t.ThumbSize(), app::TThumbnailsFrm::kMinThumbSize);
  t.SetThumbSize(200);
  t.ApplicationEventsIdle();
  Start();
  EXPECT_EQ(Thumbs().ThumbSize(), 200);
  EXPECT_EQ(Thumbs().SizeSlider->value(), 200);
}

TEST_F(TThumbnailsTest, ThreePicturesChosenWithCtrlAndShiftGoToTheTrashAfterTheMainWindowsQuestion) {
  for (const char* n : {"a.ppm", "b.ppm", "c.ppm", "d.ppm", "e.ppm"}) Picture(n, 4, 4);
  Start();
  Click("ThumbnailsItem");
  app::TThumbnailsFrm& t = Thumbs();
  ox::TOrvexMView& g = *t.OrvexMView;
  auto at = [&](int i) { return QPoint(g.EntryColumn(i) * (g.ThumbWidth() + 4) + 10, g.EntryRow(i) * (g.ThumbHeight() + 4) + 10); };
  g.SetSelectedIndex(1);
  g.SelectAt(at(2).x(), at(2).y(), Qt::ShiftModifier);
  g.SelectAt(at(4).x(), at(4).y(), Qt::ControlModifier);
  EXPECT_EQ(t.SelectedEntries(), (std::vector<int>{1, 2, 4}));

  // Copy Path puts the three paths on the clipboard, one a line; Open in New Window starts an instance each.
  t.CopyPathItem->trigger();
  EXPECT_EQ(clipboard.Text, dir / "b.ppm" + "\n" + dir / "c.ppm" + "\n" + dir / "e.ppm");
  t.OpenInNewWindowItem->trigger();
  ASSERT_EQ(shell.Log.size(), 3u);
  EXPECT_NE(shell.Log[2].find(dir / "e.ppm"), std::string::npos);
  EXPECT_EQ(shell.Log[0].rfind("instance", 0), 0u);
  shell.Log.clear();

  // "No" keeps them all.
  ui.Answers = {platform::TMsgAnswer::No};
  t.TrashItem->trigger();
  ASSERT_EQ(ui.Boxes.size(), 1u);
  EXPECT_EQ(ui.Boxes[0].caption, "Delete file");
  EXPECT_EQ(ui.Boxes[0].text, "Delete 3 files\n\nto Trash?");
  EXPECT_EQ(g.EntryCount(), 5);
  EXPECT_TRUE(shell.Log.empty());

  ui.Answers = {platform::TMsgAnswer::Yes};
  t.TrashItem->trigger();
  EXPECT_EQ(shell.Log, (std::vector<std::string>{"trash " + dir / "e.ppm", "trash " + dir / "c.ppm",
                                                  "trash " + dir / "b.ppm"}));
  ASSERT_EQ(g.EntryCount(), 2);
  EXPECT_EQ(g.EntryFile(0), dir / "a.ppm");
  EXPECT_EQ(g.EntryFile(1), dir / "d.ppm");
  EXPECT_EQ(g.TopCaption(1)->Caption(), "1");
  // One picture: the main window's own question, with its path.
  g.SetSelectedIndex(0);
  ui.Answers = {platform::TMsgAnswer::No};
  t.TrashItem->trigger();
  EXPECT_EQ(ui.Boxes.back().text, "Delete file \n\n\"" + dir / "a.ppm" + "\"\n\nto Trash?");
}

TEST_F(TThumbnailsTest, CopyAndMoveToAFolderReplaceOnlyWhatTheUserAllows) {
  Picture("a.ppm", 4, 4, 1);
  Picture("b.ppm", 5, 5, 2);
  Picture("c.ppm", 6, 6, 3);
  testsupport::TTempDir other;
  testsupport::WriteFile(other / "b.ppm", "theirs");
  const std::string a = testsupport::ReadFile(dir / "a.ppm"), b = testsupport::ReadFile(dir / "b.ppm");
  Start();
  Click("ThumbnailsItem");
  app::TThumbnailsFrm& t = Thumbs();
  ox::TOrvexMView& g = *t.OrvexMView;
  auto chooseAAndB = [&] {
    g.SetSelectedIndex(0);
    g.SelectAt(g.EntryColumn(1) * (g.ThumbWidth() + 4) + 10, 10, Qt::ShiftModifier);
    ASSERT_EQ(t.SelectedEntries(), (std::vector<int>{0, 1}));
  };

  // Copy: "No" at the name taken keeps their b; a is copied; the folder shown keeps all three.
  chooseAAndB();
  ui.FolderResults = {other.path.string()};
  ui.Answers = {platform::TMsgAnswer::No};
  t.CopyToItem->trigger();
  ASSERT_EQ(ui.Boxes.size(), 1u);
  EXPECT_EQ(ui.Boxes[0].caption, "Replace file");
  EXPECT_EQ(ui.Boxes[0].text, "\"b.ppm\" already exists in\n\"" + other.path.string() + "\".\n\nReplace it?");
  EXPECT_EQ(testsupport::ReadFile(other / "a.ppm"), a);
  EXPECT_EQ(testsupport::ReadFile(other / "b.ppm"), "theirs");
  EXPECT_EQ(g.EntryCount(), 3);

  // Cancel at the first question moves nothing.
  chooseAAndB();
  ui.FolderResults = {other.path.string()};
  ui.Answers = {platform::TMsgAnswer::Cancel};
  t.MoveToItem->trigger();
  EXPECT_TRUE(std::filesystem::exists(dir / "a.ppm"));
  EXPECT_EQ(g.EntryCount(), 3);

  // Move with "Yes" to both: they leave this folder and the grid, replacing what was there.
  chooseAAndB();
  ui.FolderResults = {other.path.string()};
  ui.Answers = {platform::TMsgAnswer::Yes, platform::TMsgAnswer::Yes};
  t.MoveToItem->trigger();
  EXPECT_FALSE(std::filesystem::exists(dir / "a.ppm"));
  EXPECT_FALSE(std::filesystem::exists(dir / "b.ppm"));
  EXPECT_EQ(testsupport::ReadFile(other / "b.ppm"), b);
  ASSERT_EQ(g.EntryCount(), 1);
  EXPECT_EQ(g.EntryFile(0), dir / "c.ppm");

  // Into the folder it is already in: refused, saying so.
  g.SetSelectedIndex(0);
  ui.FolderResults = {dir.path.string()};
  t.MoveToItem->trigger();
  EXPECT_NE(ui.Boxes.back().text.find("is already in"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir / "c.ppm"));
}

TEST_F(TThumbnailsTest, RenameNeverReplacesAFile) {
  Picture("a.ppm", 4, 4, 1);
  Picture("b.ppm", 5, 5, 2);
  Start();
  Click("ThumbnailsItem");
  app::TThumbnailsFrm& t = Thumbs();
  ox::TOrvexMView& g = *t.OrvexMView;
  g.SetSelectedIndex(0);
  const std::string bBefore = testsupport::ReadFile(dir / "b.ppm");
  ui.TextResults = {std::string("b.ppm"), std::string("x/y.ppm"), std::nullopt, std::string("holiday.ppm")};
  for (int i = 0; i < 3; ++i) t.RenameItem->trigger();
  EXPECT_EQ(ui.TextInitials, (std::vector<std::string>{"a.ppm", "a.ppm", "a.ppm"}));
  EXPECT_EQ(testsupport::ReadFile(dir / "b.ppm"), bBefore);
  EXPECT_TRUE(std::filesystem::exists(dir / "a.ppm"));
  ASSERT_EQ(ui.Boxes.size(), 2u);
  EXPECT_EQ(ui.Boxes[0].text, "\"b.ppm\" already exists: nothing was renamed.");
  t.RenameItem->trigger();
  EXPECT_FALSE(std::filesystem::exists(dir / "a.ppm"));
  EXPECT_TRUE(std::filesystem::exists(dir / "holiday.ppm"));
  EXPECT_EQ(g.EntryFile(0), dir / "holiday.ppm");
  EXPECT_EQ(g.BottomCaption(0)->Caption(), "holiday.ppm");
}

TEST_F(TThumbnailsTest, AFolderRefreshTakesInAddedAndRemovedFilesKeepingSelectionAndPictures) {
  Picture("a.ppm", 4, 4);
  Picture("c.ppm", 5, 5);
  Picture("e.ppm", 6, 6);
  Start();
  Click("ThumbnailsItem");
  app::TThumbnailsFrm& t = Thumbs();
  ox::TOrvexMView& g = *t.OrvexMView;
  g.SetSelectedIndex(1);
  Settle();
  ASSERT_EQ(g.PictureState(0), ox::TOrvexMView::psReady);
  auto names = [&] {
    std::vector<std::string> n;
    for (int i = 0; i < g.EntryCount(); ++i) n.push_back(g.BottomCaption(i)->Caption() + "#" + g.TopCaption(i)->Caption());
    return n;
  };
  Picture("b.ppm", 7, 7);
  Picture("d.ppm", 8, 8);
  std::filesystem::remove(dir / "e.ppm");
  t.RefreshFolder();
  EXPECT_EQ(names(), (std::vector<std::string>{"a.ppm#0", "b.ppm#1", "c.ppm#2", "d.ppm#3"}));
  EXPECT_EQ(g.EntryFile(g.SelectedIndex()), dir / "c.ppm");
  EXPECT_EQ(g.PictureState(0), ox::TOrvexMView::psReady);  // not made again

  // The selected file goes: the selection moves on and the preview follows.
  std::filesystem::remove(dir / "c.ppm");
  t.RefreshFolder();
  EXPECT_EQ(names(), (std::vector<std::string>{"a.ppm#0", "b.ppm#1", "d.ppm#2"}));
  EXPECT_EQ(g.EntryFile(g.SelectedIndex()), dir / "d.ppm");
  EXPECT_EQ(PreviewWidth(), 8);

  // Sorted by size, a file that grew moves to its new place.
  t.SortItems[app::tsSize]->trigger();
  EXPECT_EQ(names(), (std::vector<std::string>{"a.ppm#0", "b.ppm#1", "d.ppm#2"}));
  Picture("a.ppm", 9, 9);
  t.RefreshFolder();
  EXPECT_EQ(names(), (std::vector<std::string>{"b.ppm#0", "d.ppm#1", "a.ppm#2"}));
  EXPECT_EQ(g.EntryFile(g.SelectedIndex()), dir / "d.ppm");
}

TEST_F(TThumbnailsTest, WalkingTheTreeListsOnlyTheFolderTheSelectionRestsOn) {
  std::filesystem::create_directory(dir / "one");
  std::filesystem::create_directory(dir / "two");
  testsupport::WritePpm(dir / "two/t.ppm", 3, 3, 1);
  Start();
  Click("ThumbnailsItem");
  app::TThumbnailsFrm& t = Thumbs();
  auto* model = static_cast<QFileSystemModel*>(t.DirectoryTreeBox->model());
  t.DirectoryTreeBox->setCurrentIndex(model->index(QString::fromStdString(dir / "one")));
  t.DirectoryTreeBox->setCurrentIndex(model->index(QString::fromStdString(dir / "two")));
  EXPECT_EQ(t.Folder(), dir.path.string());  // passed over, not listed
  EXPECT_TRUE(t.TreeWalkPending());
  t.DirectoryTreeBoxChange();  // what the timer does once the selection rests
  EXPECT_EQ(t.Folder(), dir / "two");
  EXPECT_EQ(t.OrvexMView->EntryCount(), 1);
  EXPECT_FALSE(t.TreeWalkPending());
}

TEST_F(TThumbnailsTest, CaptionsOffGiveThePictureTheWholeCellAndComeBackWithTheirTexts) {
  Picture("a.ppm", 400, 400);
  Start();
  Click("ThumbnailsItem");
  app::TThumbnailsFrm& t = Thumbs();
  ox::TOrvexMView& g = *t.OrvexMView;
  Settle();
  EXPECT_EQ(g.InfoCaption(0)->Caption(), "400x400x24b");
  t.CaptionsItem->trigger();
  EXPECT_EQ(g.TopCaption(0)->Caption(), "");
  EXPECT_EQ(g.BottomCaption(0)->Caption(), "");
  EXPECT_EQ(g.InfoCaption(0)->Caption(), "");
  EXPECT_EQ(g.UpperGap() + g.BottomGap(), 0);
  EXPECT_EQ(g.ThumbHeight(), g.ThumbWidth());
  Settle();
  EXPECT_EQ(g.InfoCaption(0)->Caption(), "");  // stays off
  int w = 0, h = 0;
  ASSERT_TRUE(g.PictureSize(0, w, h));
  EXPECT_EQ(h, g.ThumbHeight());
  t.ApplicationEventsIdle();
  Start();
  app::TThumbnailsFrm& again = Thumbs();
  EXPECT_FALSE(again.CaptionsItem->isChecked());
  Click("ThumbnailsItem");
  EXPECT_EQ(again.OrvexMView->BottomCaption(0)->Caption(), "");
  again.CaptionsItem->trigger();
  Settle();
  ox::TOrvexMView& g2 = *again.OrvexMView;
  EXPECT_EQ(g2.TopCaption(0)->Caption(), "0");
  EXPECT_EQ(g2.BottomCaption(0)->Caption(), "a.ppm");
  EXPECT_EQ(g2.InfoCaption(0)->Caption(), "400x400x24b");
  EXPECT_GT(g2.UpperGap(), 2);
}

// A drop on the grid as a file manager makes it.
void DropOnGrid(app::TThumbnailsFrm& t, const std::vector<std::string>& files, Qt::DropAction action) {
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& f : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(f)));
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(20, 20), action, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(t.OrvexMView, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(20, 20), action, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(t.OrvexMView, &drop);
}

TEST_F(TThumbnailsTest, DroppedFilesAreCopiedOrMovedInNeverReplacingUnasked) {
  Picture("a.ppm", 4, 4, 1);
  testsupport::TTempDir other;
  testsupport::WritePpm(other / "a.ppm", 5, 5, 2);
  testsupport::WritePpm(other / "b.ppm", 6, 6, 3);
  testsupport::WritePpm(other / "c.ppm", 7, 7, 4);
  const std::string ours = testsupport::ReadFile(dir / "a.ppm");
  Start();
  Click("ThumbnailsItem");
  app::TThumbnailsFrm& t = Thumbs();
  ASSERT_EQ(t.OrvexMView->EntryCount(), 1);

  // Copy: "No" at the taken name keeps ours; b comes in and shows.
  ui.Answers = {platform::TMsgAnswer::No};
  DropOnGrid(t, {other / "a.ppm", other / "b.ppm"}, Qt::CopyAction);
  ASSERT_EQ(ui.Boxes.size(), 1u);
  EXPECT_EQ(ui.Boxes[0].caption, "Replace file");
  EXPECT_EQ(testsupport::ReadFile(dir / "a.ppm"), ours);
  EXPECT_TRUE(std::filesystem::exists(other / "b.ppm"));
  EXPECT_EQ(t.OrvexMView->EntryCount(), 2);

  // Move: c leaves its folder for this one.
  DropOnGrid(t, {other / "c.ppm"}, Qt::MoveAction);
  EXPECT_FALSE(std::filesystem::exists(other / "c.ppm"));
  EXPECT_TRUE(std::filesystem::exists(dir / "c.ppm"));
  EXPECT_EQ(t.OrvexMView->EntryCount(), 3);

  // Files of the folder itself dropped back change nothing and ask nothing.
  ui.Boxes.clear();
  DropOnGrid(t, {dir / "a.ppm"}, Qt::MoveAction);
  EXPECT_TRUE(ui.Boxes.empty());
  EXPECT_EQ(testsupport::ReadFile(dir / "a.ppm"), ours);
}

TEST_F(TThumbnailsTest, ADragCarriesTheSelectionWhenItStartsOnIt) {
  Picture("a.ppm", 4, 4, 1);
  Picture("b.ppm", 4, 4, 2);
  Picture("c.ppm", 4, 4, 3);
  Start();
  Click("ThumbnailsItem");
  app::TThumbnailsFrm& t = Thumbs();
  ox::TOrvexMView& g = *t.OrvexMView;
  g.SetSelectedIndex(0);
  g.SelectAt(g.EntryColumn(1) * (g.ThumbWidth() + 4) + 10, 10, Qt::ShiftModifier);
  ASSERT_EQ(t.SelectedEntries(), (std::vector<int>{0, 1}));
  EXPECT_EQ(t.DragFiles(1), (std::vector<std::string>{dir / "a.ppm", dir / "b.ppm"}));
  EXPECT_TRUE(t.DragFiles(2).empty());  // a press outside the selection selects; it drags nothing
  EXPECT_TRUE(t.DragFiles(-1).empty());
}

TEST_F(TThumbnailsTest, APictureOfTheGridBecomesTheWallpaperOrTheRefusalIsSaid) {
  const std::string png = dir / "sea.png";
  {
    gfx::TDib dib(8, 6, gfx::TPixelFormat::pf24bit);
    ox::TOrvexIO io;
    io.SetAttachedBitmap(&dib);
    io.SaveToFile(png);
  }
  Start();
  Click("ThumbnailsItem");
  app::TThumbnailsFrm& t = Thumbs();
  ASSERT_NE(t.WallpaperMenu, nullptr);
  t.OrvexMView->SetSelectedIndex(0);
  t.WallpaperItems[1]->trigger();
  ASSERT_EQ(desktop.Sets.size(), 1u);
  EXPECT_EQ(desktop.Sets[0], png);
  EXPECT_EQ(desktop.Style, platform::TWallpaperStyle::Stretched);
  EXPECT_TRUE(ui.Boxes.empty());

  desktop.SetResult = false;
  t.WallpaperItems[2]->trigger();
  ASSERT_EQ(ui.Boxes.size(), 1u);
  EXPECT_NE(ui.Boxes[0].text.find("\"" + png + "\" is not the wallpaper."), std::string::npos);
  EXPECT_NE(ui.Boxes[0].text.find(desktop.Needs), std::string::npos);
}

}  // namespace
