// The browser with the rest of the desktop: files dropped in, the selection dragged out, a picture made the
// wallpaper from the grid.
#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <filesystem>

#include "imaging/view/OrvexMView.h"
#include "tests/app/AppTestUtil.h"
#include "windows/TP.h"

namespace {

class TThumbnailsDrag : public TMainFrmTest {
 protected:
  testsupport::TTempDir cache;
  void SetUp() override { setenv("XDG_CACHE_HOME", cache.path.c_str(), 1); }
  void TearDown() override {
    frm = nullptr;
    ctx.reset();
    unsetenv("XDG_CACHE_HOME");
  }
  app::TThumbnailsFrm& Open() {
    Start();
    Click("ThumbnailsItem");
    return ctx->ThumbnailsFrm();
  }
  // A drop on the grid as a file manager makes it.
  static void Drop(app::TThumbnailsFrm& t, const std::vector<std::string>& files, Qt::DropAction action) {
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
};

TEST_F(TThumbnailsDrag, DroppedFilesAreCopiedOrMovedInNeverReplacingUnasked) {
  Picture("a.ppm", 4, 4, 1);
  testsupport::TTempDir other;
  testsupport::WritePpm(other / "a.ppm", 5, 5, 2);
  testsupport::WritePpm(other / "b.ppm", 6, 6, 3);
  testsupport::WritePpm(other / "c.ppm", 7, 7, 4);
  const std::string ours = testsupport::ReadFile(dir / "a.ppm");
  app::TThumbnailsFrm& t = Open();
  ASSERT_EQ(t.OrvexMView->EntryCount(), 1);

  // Copy: "No" at the taken name keeps ours; b comes in and shows.
  ui.Answers = {platform::TMsgAnswer::No};
  Drop(t, {other / "a.ppm", other / "b.ppm"}, Qt::CopyAction);
  ASSERT_EQ(ui.Boxes.size(), 1u);
  EXPECT_EQ(ui.Boxes[0].caption, "Replace file");
  EXPECT_EQ(testsupport::ReadFile(dir / "a.ppm"), ours);
  EXPECT_TRUE(std::filesystem::exists(other / "b.ppm"));
  EXPECT_EQ(t.OrvexMView->EntryCount(), 2);

  // Move: c leaves its folder for this one.
  Drop(t, {other / "c.ppm"}, Qt::MoveAction);
  EXPECT_FALSE(std::filesystem::exists(other / "c.ppm"));
  EXPECT_TRUE(std::filesystem::exists(dir / "c.ppm"));
  EXPECT_EQ(t.OrvexMView->EntryCount(), 3);

  // Files of the folder itself dropped back change nothing and ask nothing.
  ui.Boxes.clear();
  Drop(t, {dir / "a.ppm"}, Qt::MoveAction);
  EXPECT_TRUE(ui.Boxes.empty());
  EXPECT_EQ(testsupport::ReadFile(dir / "a.ppm"), ours);
}

TEST_F(TThumbnailsDrag, ADragCarriesTheSelectionWhenItStartsOnIt) {
  Picture("a.ppm", 4, 4, 1);
  Picture("b.ppm", 4, 4, 2);
  Picture("c.ppm", 4, 4, 3);
  app::TThumbnailsFrm& t = Open();
  ox::TOrvexMView& g = *t.OrvexMView;
  g.SetSelectedIndex(0);
  g.SelectAt(g.EntryColumn(1) * (g.ThumbWidth() + 4) + 10, 10, Qt::ShiftModifier);
  ASSERT_EQ(t.SelectedEntries(), (std::vector<int>{0, 1}));
  EXPECT_EQ(t.DragFiles(1), (std::vector<std::string>{dir / "a.ppm", dir / "b.ppm"}));
  EXPECT_TRUE(t.DragFiles(2).empty());  // a press outside the selection selects; it drags nothing
  EXPECT_TRUE(t.DragFiles(-1).empty());
}

TEST_F(TThumbnailsDrag, APictureOfTheGridBecomesTheWallpaperOrTheRefusalIsSaid) {
  const std::string png = dir / "sea.png";
  {
    gfx::TDib dib(8, 6, gfx::TPixelFormat::pf24bit);
    ox::TOrvexIO io;
    io.SetAttachedBitmap(&dib);
    io.SaveToFile(png);
  }
  app::TThumbnailsFrm& t = Open();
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
