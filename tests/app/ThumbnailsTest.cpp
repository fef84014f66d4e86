// Tests of the thumbnails window: opened by V, listing a folder with its captions, the preview, folder changes
// and the keys of section [Thumbnails].
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QMenuBar>
#include <cstdlib>
#include <fstream>

#include "app/settings/IniFile.h"
#include "imaging/view/Orvex.h"
#include "imaging/view/OrvexMView.h"
#include "tests/app/AppTestUtil.h"
#include "windows/TP.h"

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
  EXPECT_EQ(t.OrvexView->Picture().Width(), 30);
  g.SetSelectedIndex(1);
  EXPECT_EQ(t.OrvexView->Picture().Width(), 7);
  g.SetSelectedIndex(2);  // a damaged file: the preview is not updated and nothing is reported
  EXPECT_TRUE(ui.Boxes.empty());

  // Another folder; then an empty one, which leaves the preview as it was.
  testsupport::TTempDir other;
  testsupport::WritePpm(other / "c.ppm", 11, 3, 1);
  t.SetFolder(other.path.string());
  ASSERT_EQ(g.EntryCount(), 1);
  EXPECT_EQ(g.EntryFile(0), (other / "c.ppm"));
  EXPECT_EQ(t.OrvexView->Picture().Width(), 11);
  testsupport::TTempDir empty;
  t.SetFolder(empty.path.string());
  EXPECT_EQ(g.EntryCount(), 0);
  EXPECT_EQ(t.OrvexView->Picture().Width(), 11);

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

  // Without "Remember Last Folder" every showing returns to the program's folder.
  Thumbs().RememberLastFolderItem->trigger();
  Click("ThumbnailsItem");
  EXPECT_EQ(Thumbs().Folder(), QCoreApplication::applicationDirPath().toStdString());
}

}  // namespace
