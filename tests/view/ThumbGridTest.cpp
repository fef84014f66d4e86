// Tests of the thumbnail grid: layout and hit-testing, selection by keys and mouse, pictures loaded for the
// painted cells only on the worker pool, a changed file reloaded, damaged files, the shared thumbnail cache.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QCryptographicHash>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/io/oxio.h"
#include "imaging/view/OXThumbCache.h"
#include "imaging/view/OrvexMLoad.h"
#include "imaging/view/OrvexMView.h"

namespace ox {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/vantrel-grid-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
};

gfx::TDib Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  gfx::TDib dib(w, h, gfx::TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = dib.ScanLine(y) + x * 3;
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  return dib;
}

void Save(const gfx::TDib& dib, const std::string& name) {
  gfx::TDib copy = dib;
  TOrvexIO io;
  io.SetAttachedBitmap(&copy);
  io.Params.JpegQuality = 95;
  io.SaveToFile(name);
  ASSERT_FALSE(io.Aborted) << name;
}

// Drives the grid's lazy loading without timing: a paint, the pool run dry, the results taken in.
void PaintAndDeliver(TOrvexMView& grid, TOXThreadPool& pool) {
  grid.grab();
  pool.WaitIdle();
  grid.DeliverPending();
}

// A grid of 100 x 100 cells, borders 4, with a client area that shows three columns and two rows.
struct GridFixture {
  TOXThreadPool pool{2};
  TOrvexMView grid{nullptr, nullptr, &pool};
  GridFixture() {
    grid.SetBorderStyle(bsNone);
    grid.SetGridWidth(-1);
    grid.resize(4 + 3 * 104, 4 + 2 * 104);
  }
};

TEST(ThumbGridTest, LayoutAndHitTestingOverCellSizesAndBorders) {
  const struct {
    int thumbW, thumbH, hb, vb, gridWidth, clientW;
    int columns;
    // A point in client coordinates and the index it hits (-1 none).
    int px, py, hit;
  } cases[] = {
      {100, 100, 4, 4, -1, 316, 3, 110, 5, 1},   // second cell
      {100, 100, 4, 4, -1, 316, 3, 106, 50, -1},  // the border between the first two cells
      {100, 100, 4, 4, -1, 316, 3, 5, 110, 3},    // first cell of the second row
      {100, 100, 4, 4, 0, 316, 0, 212, 5, 2},     // one row, whatever the width
      {100, 100, 4, 4, 2, 316, 2, 5, 110, 2},     // fixed two columns
      {100, 100, 4, 4, -1, 50, 0, 110, 5, 1},     // narrower than a cell: one row
      {50, 30, 0, 0, -1, 316, 6, 51, 31, 7},
      {0, 0, 0, 0, -1, 316, 1, 0, 0, -1},         // zero pitch: one column, nothing hit, no division
      {-5, 10, 0, 0, -1, 316, 1, 3, 3, -1},       // negative pitch likewise
      {10, 0, 0, -3, -1, 316, 31, 3, 3, -1},
  };
  for (const auto& c : cases) {
    TOXThreadPool pool(1);
    TOrvexMView grid(nullptr, nullptr, &pool);
    grid.SetBorderStyle(bsNone);
    grid.SetThumbWidth(c.thumbW);
    grid.SetThumbHeight(c.thumbH);
    grid.SetHorizBorder(c.hb);
    grid.SetVertBorder(c.vb);
    grid.SetGridWidth(c.gridWidth);
    grid.resize(c.clientW, 2000);
    for (int i = 0; i < 12; ++i) grid.AddEntry();
    SCOPED_TRACE(::testing::Message() << c.thumbW << "x" << c.thumbH << " borders " << c.hb << "," << c.vb
                                      << " grid width " << c.gridWidth);
    EXPECT_EQ(grid.Columns(), c.columns);
    EXPECT_EQ(grid.IndexAt(c.px, c.py), c.hit);
    for (int i = 0; i < 12; ++i) {
      const int cols = c.columns;
      EXPECT_EQ(grid.EntryRow(i), cols > 0 ? i / cols : 0);
      EXPECT_EQ(grid.EntryColumn(i), cols > 0 ? i % cols : i);
    }
    grid.grab();  // painting with any geometry draws without fault
  }
}

TEST(ThumbGridTest, ExtentScrollingAndVisibility) {
  GridFixture f;
  TOrvexMView& g = f.grid;
  EXPECT_EQ(g.ExtentW(), 104);  // an empty grid still has one cell
  for (int i = 0; i < 20; ++i) g.AddEntry();
  EXPECT_EQ(g.ExtentH(), 7 * 104 + 4);
  EXPECT_EQ(g.CellVisibility(0), 2);
  EXPECT_EQ(g.CellVisibility(6), 0);
  int maxX = 0, maxY = 0;
  g.MaxScroll(maxX, maxY);
  EXPECT_EQ(maxX, 0);
  EXPECT_EQ(maxY, 7 * 104 + 4 - g.ClientHeight());
  g.SetScrollY(100000);
  EXPECT_EQ(g.ScrollY(), maxY);
  g.SetScrollY(-5);
  EXPECT_EQ(g.ScrollY(), 0);
  // One wheel notch is one cell pitch, whatever the delta.
  QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -15), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&g, &wheel);
  EXPECT_EQ(g.ScrollY(), 104);
  EXPECT_EQ(g.CellVisibility(0), 0);
  EXPECT_EQ(g.CellVisibility(3), 2);
  g.SetScrollY(50);
  EXPECT_EQ(g.CellVisibility(0), 1);
  // A paint reports its progress over every entry, and 100 at the end.
  std::vector<int> progress;
  g.OnDrawProgress = [&](TOrvexMView*, int per, int) { progress.push_back(per); };
  g.grab();
  ASSERT_EQ(progress.size(), 21u);
  EXPECT_EQ(progress[10], 50);
  EXPECT_EQ(progress.back(), 100);
  // The wallpaper behind the cells: at the origin, stretched, or tiled.
  g.SetBackground(0x000000);
  g.SetWallPaper(Solid(8, 8, 0, 0, 255));
  const QPoint far(314, 150);  // in the border right of the last column
  const struct { TOXWallPaperStyle style; QRgb nearColour, farColour; } walls[] = {
      {oxwoNormal, qRgb(0, 0, 255), qRgb(0, 0, 0)}, {oxwoStretch, qRgb(0, 0, 255), qRgb(0, 0, 255)},
      {oxwoTile, qRgb(0, 0, 255), qRgb(0, 0, 255)}};
  g.SetScrollY(0);
  for (const auto& w : walls) {
    g.SetWallPaperStyle(w.style);
    const QImage shot = g.grab().toImage();
    EXPECT_EQ(shot.pixel(QPoint(2, 2)), w.nearColour) << w.style;
    EXPECT_EQ(shot.pixel(far), w.farColour) << w.style;
  }
}

TEST(ThumbGridTest, FitAndStoredThumbnailSize) {
  const struct { int w, h, bw, bh; bool ok; int fw, fh; } fits[] = {
      {40, 30, 100, 100, true, 100, 75}, {4000, 3000, 100, 100, true, 100, 75}, {1, 1000, 100, 100, true, 1, 100},
      {0, 30, 100, 100, false, 0, 0},    {40, 0, 100, 100, false, 0, 0},        {40, 30, 0, 100, false, 0, 0},
  };
  for (const auto& c : fits) {
    int fw = 0, fh = 0;
    EXPECT_EQ(FitInto(c.w, c.h, c.bw, c.bh, fw, fh), c.ok) << c.w << "x" << c.h;
    EXPECT_EQ(fw, c.fw);
    EXPECT_EQ(fh, c.fh);
  }
  GridFixture f;
  f.grid.SetStoreType(oxtThumb);
  f.grid.AddEntry();
  ASSERT_TRUE(f.grid.StorePicture(0, Solid(40, 30, 200, 10, 10)));
  int w = 0, h = 0;
  ASSERT_TRUE(f.grid.PictureSize(0, w, h));
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 75);
  EXPECT_FALSE(f.grid.StorePicture(0, gfx::TDib(0, 0, gfx::TPixelFormat::pf24bit)));
}

TEST(ThumbGridTest, KeyboardMovesTheSelectionAndScrolls) {
  GridFixture f;
  TOrvexMView& g = f.grid;
  g.resize(4 + 3 * 104, 4 + 2 * 104 + 50);
  for (int i = 0; i < 14; ++i) g.AddEntry();
  g.ClearSelection();
  std::vector<int> events;
  g.OnImageSelect = [&](TOrvexMView*, int idx) { events.push_back(idx); };
  const struct { int key; int selected; } steps[] = {
      {Qt::Key_Left, -1},  // nothing without a current entry
      {Qt::Key_Right, 0},   {Qt::Key_Right, 1},    {Qt::Key_Down, 4},     {Qt::Key_Down, 7},
      {Qt::Key_PageDown, 13},  // a page is two rows of three
      {Qt::Key_PageDown, 13},  // less than a page left: unchanged, but the event still comes
      {Qt::Key_Up, 10},     {Qt::Key_Home, 0},     {Qt::Key_Up, 0},       {Qt::Key_End, 13},
      {Qt::Key_Left, 12},
  };
  for (const auto& s : steps) {
    EXPECT_TRUE(g.HandleKey(s.key, Qt::NoModifier));
    EXPECT_EQ(g.SelectedIndex(), s.selected) << "after key " << s.key;
    if (s.selected >= 0) {
      EXPECT_EQ(g.CellVisibility(s.selected), 2) << "after key " << s.key;
    }
  }
  EXPECT_EQ(events.size(), std::size(steps) - 1);
  EXPECT_EQ(events[5], 13);
  EXPECT_FALSE(g.HandleKey(Qt::Key_A, Qt::NoModifier));
}

TEST(ThumbGridTest, MouseSelectionSingleAndMultiple) {
  GridFixture f;
  TOrvexMView& g = f.grid;
  for (int i = 0; i < 6; ++i) g.AddEntry();
  g.ClearSelection();
  int events = 0;
  g.OnImageSelect = [&](TOrvexMView*, int) { ++events; };
  auto click = [&](QPoint at) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, at, g.mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(&g, &e);
    }
  };
  click(QPoint(110, 10));
  EXPECT_EQ(g.SelectedIndex(), 1);
  click(QPoint(110, 10));  // the current one again
  click(QPoint(106, 10));  // the gap
  EXPECT_EQ(events, 1);
  EXPECT_EQ(g.SelectedIndex(), 1);

  g.SetEnableMultiSelect(true);
  g.SetSelectedIndex(0);
  g.SelectAt(5 + 2 * 104, 110, Qt::ShiftModifier);  // run 0..5
  EXPECT_EQ(g.MultiSelected(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  g.SelectAt(5 + 104, 5, Qt::ControlModifier);  // toggles 1 off
  EXPECT_FALSE(g.IsSelected(1));
  EXPECT_EQ(g.SelectedIndex(), -1);
  g.SelectAt(5, 5, Qt::NoModifier);  // a plain click starts again
  EXPECT_EQ(g.MultiSelected(), (std::vector<int>{0}));
  g.SetMultiSelectionOptions(1u << oxmoRegion);
  g.SelectAt(5 + 104, 110, Qt::ShiftModifier);  // rectangle of rows 0..1, columns 0..1
  EXPECT_EQ(g.MultiSelected(), (std::vector<int>{0, 1, 3, 4}));
}

TEST(ThumbGridTest, DrawingOfSelectionHighlightAndShortenedCaptionByPixels) {
  GridFixture f;
  TOrvexMView& g = f.grid;
  constexpr gfx::TColor kBack = 0x00FF00, kCell = 0x404040, kFrame = 0xFF0000;  // 0x00BBGGRR
  g.SetBackground(kBack);
  g.SetThumbnailsBackground(kCell);
  g.SetSelectionColor(kFrame);
  g.SetStyle(oxmsFlat);
  for (int i = 0; i < 2; ++i) g.AddEntry();
  g.StorePicture(0, Solid(100, 50, 255, 0, 0));
  g.StorePicture(1, Solid(100, 50, 255, 0, 0));
  auto pixel = [](const QImage& img, int x, int y) {
    const QRgb c = img.pixel(x, y);
    return gfx::TColor(qRed(c)) | gfx::TColor(qGreen(c)) << 8 | gfx::TColor(qBlue(c)) << 16;
  };
  // Cell 0 spans x 4..103, y 4..103; its picture rows 29..78.
  g.SetSelectedIndex(0);
  QImage img = g.grab().toImage();
  EXPECT_EQ(pixel(img, 50, 50), 0x0000FFu);  // the picture (red)
  EXPECT_EQ(pixel(img, 50, 10), kCell);      // around it, the cell's colour
  EXPECT_EQ(pixel(img, 3, 50), kFrame);      // a frame one pixel wide without the focus
  EXPECT_EQ(pixel(img, 2, 50), kBack);
  EXPECT_EQ(pixel(img, 110, 10), kCell);  // the other cell has no frame
  for (int x : {105, 106, 107}) EXPECT_EQ(pixel(img, x, 10), kBack) << x;  // the gap is painted whole
  EXPECT_EQ(pixel(img, 50, 105), kBack);
  g.SetSelectionWidth(3);
  g.show();
  g.activateWindow();
  g.setFocus();
  if (g.hasFocus()) {
    img = g.grab().toImage();
    for (int x : {1, 2, 3}) EXPECT_EQ(pixel(img, x, 50), kFrame) << x;  // three pixels with the focus
    EXPECT_EQ(pixel(img, 0, 50), kBack);
  }
  // The ACD style paints the selected cell's free part in the highlight colour instead of a frame.
  g.SetSelectionStyle(oxssACD);
  img = g.grab().toImage();
  EXPECT_NE(pixel(img, 50, 10), kCell);
  EXPECT_EQ(pixel(img, 50, 10), pixel(img, 8, 90));
  EXPECT_EQ(pixel(img, 3, 50), kBack);
  EXPECT_EQ(pixel(img, 50, 50), 0x0000FFu);

  // A name wider than the cell is shortened to fit, centred, inside its band.
  g.SetSelectionStyle(oxssAround);
  g.BottomCaption(1)->Background = 0xFFFFFF;
  g.BottomCaption(1)->SetCaption("a_very_long_file_name_of_a_holiday_photo_taken_in_2026.jpg");
  img = g.grab().toImage();
  const int band = QFontMetrics(g.BottomCaption(1)->Font).height();
  const int y0 = 4 + 100 - band - 1;
  int first = 1000, last = -1;
  for (int y = y0; y < 104; ++y)
    for (int x = 108; x < 208; ++x)
      if (pixel(img, x, y) != 0xFFFFFFu) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  ASSERT_GE(last, 0) << "no text drawn";
  EXPECT_GT(first, 108 + 1);
  EXPECT_LT(last, 207 - 1);
  EXPECT_LE(std::abs((first - 108) - (207 - last)), 4);
}

TEST(ThumbGridTest, APictureTheStoreCannotTakeIsOutOfSpaceNotDamaged) {
  TempDir dir;
  Save(Solid(40, 30, 0, 0, 255), (dir.path / "a.bmp").string());
  // The store's temporary file cannot be made in a folder that does not exist.
  const char* saved = std::getenv("TMPDIR");
  const std::string before = saved ? saved : "";
  setenv("TMPDIR", (dir.path / "missing").c_str(), 1);
  {
    GridFixture f;
    TOrvexMView& g = f.grid;
    g.SetRemoveCorrupted(true);
    g.AddEntry();
    g.SetEntryFile(0, (dir.path / "a.bmp").string());
    PaintAndDeliver(g, f.pool);
    ASSERT_EQ(g.EntryCount(), 1);  // kept: the file is fine
    EXPECT_EQ(g.PictureState(0), TOrvexMView::psNoRoom);
    g.grab();  // and painted with its reason
  }
  if (saved) setenv("TMPDIR", before.c_str(), 1);
  else unsetenv("TMPDIR");
}

TEST(ThumbGridTest, WheelEventsScrollByTheirKind) {
  GridFixture f;
  TOrvexMView& g = f.grid;
  for (int i = 0; i < 30; ++i) g.AddEntry();
  constexpr int kStart = 300, kPitch = 104;
  const struct {
    const char* what;
    QPoint pixel, angle;
    int moved;
  } rows[] = {
      {"a notch down", {}, {0, -120}, kPitch},
      {"a notch up", {}, {0, 120}, -kPitch},
      {"a fine wheel's step is still a row", {}, {0, -15}, kPitch},
      {"the empty event ending a gesture", {}, {0, 0}, 0},
      {"a tilt sideways", {}, {-120, 0}, 0},
      {"a touchpad moving 7 pixels", {0, -7}, {0, -56}, 7},
      {"a touchpad moving back 5 pixels", {0, 5}, {0, 40}, -5},
      {"a touchpad moving sideways", {-30, 0}, {-240, 0}, 0},
  };
  for (const auto& r : rows) {
    g.SetScrollY(kStart);
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), r.pixel, r.angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&g, &wheel);
    EXPECT_EQ(g.ScrollY() - kStart, r.moved) << r.what;
  }
}

TEST(ThumbGridTest, DoubleClickAndEnterOpenTheEntry) {
  GridFixture f;
  TOrvexMView& g = f.grid;
  for (int i = 0; i < 6; ++i) g.AddEntry();
  g.ClearSelection();
  std::vector<int> opened;
  g.OnImageOpen = [&](TOrvexMView*, int idx) { opened.push_back(idx); };
  auto key = [&](int k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(&g, &e);
  };
  key(Qt::Key_Return);  // nothing current yet
  EXPECT_TRUE(opened.empty());
  // As the platform delivers a double click: press, release, double click, release.
  auto doubleClick = [&](QPoint at) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, at, g.mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(&g, &e);
    }
  };
  doubleClick(QPoint(5 + 104, 110));
  EXPECT_EQ(opened, std::vector<int>{4});
  EXPECT_EQ(g.SelectedIndex(), 4);
  doubleClick(QPoint(106, 10));  // the gap between cells
  EXPECT_EQ(opened, std::vector<int>{4});
  g.HandleKey(Qt::Key_Left, Qt::NoModifier);
  key(Qt::Key_Return);
  key(Qt::Key_Enter);
  EXPECT_EQ(opened, (std::vector<int>{4, 3, 3}));
}

struct Folder {
  TempDir dir;
  std::vector<std::string> files;
  explicit Folder(int n) {
    for (int i = 0; i < n; ++i) {
      files.push_back((dir.path / ("p" + std::to_string(100 + i) + ".bmp")).string());
      Save(Solid(60 + i, 40, uint8_t(i * 7), 100, 50), files.back());
    }
  }
};

void Fill(TOrvexMView& g, const std::vector<std::string>& files) {
  for (const auto& name : files) g.SetEntryFile(g.AddEntry(), name);
}

TEST(ThumbGridTest, OnlyPaintedCellsAreDecodedAndScrollingDecodesTheNext) {
  Folder folder(30);
  GridFixture f;
  TOrvexMView& g = f.grid;
  g.SetStoreType(oxtThumb);
  Fill(g, folder.files);
  EXPECT_EQ(g.DecodeRequests(), 0);  // listing decodes nothing
  PaintAndDeliver(g, f.pool);
  EXPECT_EQ(g.DecodeRequests(), 6);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(g.PictureState(i), i < 6 ? TOrvexMView::psReady : TOrvexMView::psNone) << i;
  PaintAndDeliver(g, f.pool);
  EXPECT_EQ(g.DecodeRequests(), 6);  // nothing twice

  g.SetScrollY(2 * 104);
  PaintAndDeliver(g, f.pool);
  EXPECT_EQ(g.DecodeRequests(), 12);
  for (int i = 6; i < 12; ++i) EXPECT_EQ(g.PictureState(i), TOrvexMView::psReady) << i;
  int w = 0, h = 0;
  ASSERT_TRUE(g.PictureSize(7, w, h));
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 100 * 40 / 67);
  gfx::TColor c = 0;
  ASSERT_TRUE(g.PicturePixel(7, 3, 3, c));
  EXPECT_EQ(c, gfx::TColor(49 | 100 << 8 | 50 << 16));

  // A file rewritten on disk is decoded again the next time its cell is painted.
  Save(Solid(80, 40, 250, 0, 0), folder.files[7]);
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder.files[7].c_str(), times, 0), 0);
  PaintAndDeliver(g, f.pool);
  EXPECT_EQ(g.DecodeRequests(), 13);
  ASSERT_TRUE(g.PicturePixel(7, 3, 3, c));
  EXPECT_EQ(c, gfx::TColor(250));
}

TEST(ThumbGridTest, WorkForCellsScrolledAwayIsDroppedAndTheSelectedOneKept) {
  Folder folder(40);
  TOXThreadPool pool(1);
  TOrvexMView g(nullptr, nullptr, &pool);
  g.SetBorderStyle(bsNone);
  g.SetGridWidth(-1);
  g.resize(4 + 3 * 104, 4 + 2 * 104);
  g.SetStoreType(oxtThumb);
  Fill(g, folder.files);
  g.ClearSelection();
  // Hold the only worker so the requests stay queued.
  std::promise<void> open, started;
  std::shared_future<void> opened = open.get_future().share();
  pool.Submit([&] {
    started.set_value();
    opened.wait();
  }, 0, 100);
  started.get_future().wait();
  g.grab();
  EXPECT_EQ(g.PendingCount(), 6);
  g.SetSelectedIndex(2);
  g.SetScrollY(4 * 104);
  g.grab();
  EXPECT_EQ(g.PendingCount(), 7);  // six new ones, and the selected entry still wanted
  EXPECT_EQ(g.PictureState(0), TOrvexMView::psNone);
  EXPECT_EQ(g.PictureState(2), TOrvexMView::psQueued);
  open.set_value();
  pool.WaitIdle();
  g.DeliverPending();
  EXPECT_EQ(g.PendingCount(), 0);
  EXPECT_EQ(g.PictureState(2), TOrvexMView::psReady);
  ASSERT_NE(g.Image(), nullptr);  // the current entry's picture is lent out once it arrives
  EXPECT_EQ(g.Image()->Width(), 100);
}

TEST(ThumbGridTest, DamagedFilesShowAsSuchOrAreRemoved) {
  TempDir dir;
  const std::string bad = (dir.path / "broken.jpg").string(), good = (dir.path / "good.bmp").string();
  std::ofstream(bad) << "not a picture at all";
  Save(Solid(10, 10, 1, 2, 3), good);
  for (bool remove : {false, true}) {
    GridFixture f;
    f.grid.SetStoreType(oxtThumb);
    f.grid.SetRemoveCorrupted(remove);
    Fill(f.grid, {bad, good, (dir.path / "missing.png").string()});
    PaintAndDeliver(f.grid, f.pool);
    if (remove) {
      ASSERT_EQ(f.grid.EntryCount(), 1);
      EXPECT_EQ(f.grid.EntryFile(0), good);
    } else {
      EXPECT_EQ(f.grid.PictureState(0), TOrvexMView::psFailed);
      EXPECT_EQ(f.grid.PictureState(1), TOrvexMView::psReady);
      EXPECT_EQ(f.grid.PictureState(2), TOrvexMView::psFailed);
      f.grid.grab();  // painted again without asking again
      EXPECT_EQ(f.grid.DecodeRequests(), 3);
    }
  }
}

// Many deliveries while the grid scrolls, clears and is destroyed: the sanitizer builds watch for races.
TEST(ThumbGridTest, WorkersDeliverWhileTheGridChanges) {
  Folder folder(48);
  TOXThreadPool pool(3);
  for (int round = 0; round < 3; ++round) {
    TOrvexMView g(nullptr, nullptr, &pool);
    g.SetGridWidth(-1);
    g.SetStoreType(oxtThumb);
    g.resize(320, 220);
    Fill(g, folder.files);
    for (int y = 0; y < 8; ++y) {
      g.SetScrollY(y * 104);
      g.grab();
      g.DeliverPending();
      if (round == 1 && y == 4) {
        g.ClearEntries();
        Fill(g, folder.files);
      }
    }
    if (round == 2) {
      pool.WaitIdle();
      g.DeliverPending();
      for (int i = 0; i < g.EntryCount(); ++i) EXPECT_NE(g.PictureState(i), TOrvexMView::psQueued) << i;
    }
  }
  pool.WaitIdle();
}

// A JPEG of `main` whose EXIF block carries `thumb` as an uncompressed RGB thumbnail in its second directory.
void SaveWithExifThumbnail(const gfx::TDib& main, const gfx::TDib& thumb, const std::string& name) {
  Save(main, name);
  std::ifstream in(name, std::ios::binary);
  std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string t;  // the TIFF structure, little-endian
  auto u16 = [&](uint32_t v) { t += char(v & 0xFF), t += char(v >> 8 & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    u16(tag), u16(type), u32(count), u32(value);
  };
  const int w = thumb.Width(), h = thumb.Height();
  const uint32_t ifd1 = 8 + 2 + 2 * 12 + 4, ifd1Entries = 9, bitsAt = ifd1 + 2 + ifd1Entries * 12 + 4,
                 pixelsAt = bitsAt + 6;
  t += "II";
  u16(42), u32(8);
  u16(2), entry(0x100, 3, 1, 1), entry(0x101, 3, 1, 1), u32(ifd1);
  u16(ifd1Entries);
  entry(0x100, 3, 1, uint32_t(w)), entry(0x101, 3, 1, uint32_t(h)), entry(0x102, 3, 3, bitsAt);
  entry(0x103, 3, 1, 1), entry(0x106, 3, 1, 2), entry(0x111, 4, 1, pixelsAt), entry(0x115, 3, 1, 3);
  entry(0x116, 3, 1, uint32_t(h)), entry(0x117, 4, 1, uint32_t(w * h * 3));
  u32(0);
  u16(8), u16(8), u16(8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = thumb.ScanLine(y) + x * 3;
      t += char(p[2]), t += char(p[1]), t += char(p[0]);
    }
  const std::string block = std::string("Exif\0\0", 6) + t;
  const size_t len = block.size() + 2;
  ASSERT_LT(len, 65536u);
  const std::string app1 = std::string("\xFF\xE1") + char(len >> 8) + char(len & 0xFF) + block;
  std::ofstream(name, std::ios::binary) << jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

TEST(ThumbGridTest, ALargeEnoughExifThumbnailIsUsedInsteadOfDecoding) {
  TempDir dir;
  const std::string photo = (dir.path / "exif.jpg").string();
  SaveWithExifThumbnail(Solid(1600, 1200, 250, 0, 0), Solid(160, 120, 0, 250, 0), photo);
  TThumbRequest r;
  r.fileName = photo;
  TThumbResult res = LoadThumbnail(r);
  ASSERT_TRUE(res.ok);
  EXPECT_EQ(res.source, TThumbSource::ExifThumbnail);
  EXPECT_EQ(res.picture.Width(), 100);
  EXPECT_EQ(res.picture.ScanLine(10)[1], 250);
  // Cells larger than the thumbnail need the picture itself.
  r.boxW = r.boxH = 200;
  res = LoadThumbnail(r);
  EXPECT_EQ(res.source, TThumbSource::Decoded);
  EXPECT_EQ(res.picture.ScanLine(10)[2], 250);
}

TEST(ThumbGridTest, ThumbnailsCountTheFramesAndPagesOfAFile) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert is not installed";
  TempDir dir;
  const std::string d = dir.path.string();
  ASSERT_EQ(std::system(("convert -size 20x10 xc:red xc:blue xc:lime -loop 0 '" + d + "/a.gif' && "
                         "convert -size 20x10 xc:red xc:blue '" + d + "/p.tif' && "
                         "convert -size 20x10 xc:red '" + d + "/s.gif'").c_str()),
            0);
  std::vector<std::pair<std::string, int>> files{{"a.gif", 3}, {"p.tif", 2}, {"s.gif", 1}};
  // An animated PNG counts by its acTL chunk, an animated WebP by its frame chunks; a plain PNG is one.
  if (std::system(("ffmpeg -v quiet -f lavfi -i color=red:s=20x10:r=10 -frames:v 4 -plays 0 -f apng '" + d +
                   "/a.png' && convert -size 20x10 xc:red '" + d + "/s.png'").c_str()) == 0)
    files.insert(files.end(), {{"a.png", 4}, {"s.png", 1}});
  if (std::system(("convert -size 20x10 xc:red '" + d + "/r.ppm' && convert -size 20x10 xc:blue '" + d +
                   "/b.ppm' && img2webp -lossless '" + d + "/r.ppm' '" + d + "/b.ppm' -o '" + d +
                   "/a.webp' >/dev/null 2>&1").c_str()) == 0)
    files.emplace_back("a.webp", 2);
  for (const auto& [name, frames] : files) {
    TThumbRequest r;
    r.fileName = d + "/" + name;
    const TThumbResult res = LoadThumbnail(r);
    EXPECT_TRUE(res.ok) << name;
    EXPECT_EQ(res.frames, frames) << name;
  }
}

// ---------------------------------------------------------------- shared thumbnail cache

struct CacheHome {
  TempDir home;
  std::string saved;
  CacheHome() {
    if (const char* v = getenv("XDG_CACHE_HOME")) saved = v;
    setenv("XDG_CACHE_HOME", home.path.c_str(), 1);
  }
  ~CacheHome() { saved.empty() ? unsetenv("XDG_CACHE_HOME") : setenv("XDG_CACHE_HOME", saved.c_str(), 1); }
};

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

TEST(ThumbGridTest, SharedCacheIsWrittenAsTheStandardNamesIt) {
  CacheHome cache;
  TempDir dir;
  const std::string photo = (dir.path / "a photo #1.jpg").string();
  Save(Solid(1600, 1200, 30, 140, 220), photo);
  TThumbRequest r;
  r.fileName = photo;
  r.sharedCache = true;
  const TThumbResult first = LoadThumbnail(r);
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(first.source, TThumbSource::Decoded);
  EXPECT_EQ(first.sourceWidth, 200);  // decoded at 1/8, just covering the cache's 128 pixels
  EXPECT_EQ(first.picture.Width(), 100);
  EXPECT_EQ(first.picture.Height(), 75);

  // Another process finds the file by the MD5 of the URI and reads the keys.
  const std::string uri = "file://" + dir.path.string() + "/a%20photo%20%231.jpg";
  const std::string md5 = Shell("printf %s '" + uri + "' | md5sum | cut -c1-32");
  ASSERT_EQ(md5.size(), 33u);
  const std::string png = (cache.home.path / "thumbnails/normal" / (md5.substr(0, 32) + ".png")).string();
  struct stat st {};
  ASSERT_EQ(stat(png.c_str(), &st), 0) << png;
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  struct stat photoStat {};
  stat(photo.c_str(), &photoStat);
  if (Shell("command -v identify").empty()) GTEST_SKIP() << "ImageMagick identify not installed";
  EXPECT_EQ(Shell("identify -format '%w %h|%[Thumb::URI]|%[Thumb::MTime]' '" + png + "'"),
            "128 96|" + uri + "|" + std::to_string(photoStat.st_mtim.tv_sec));

  // The second load takes the cached file instead of decoding.
  const TThumbResult second = LoadThumbnail(r);
  EXPECT_EQ(second.source, TThumbSource::SharedCache);
  EXPECT_EQ(second.picture.Width(), 100);
}

TEST(ThumbGridTest, SharedCacheIsReadOnlyForTheSameFileAndTime) {
  CacheHome cache;
  TempDir dir;
  const std::string photo = (dir.path / "b.jpg").string();
  Save(Solid(800, 600, 200, 200, 200), photo);
  struct stat st {};
  stat(photo.c_str(), &st);
  const QString abs = QString::fromStdString(photo);
  // What another program left there: green, so that its use shows.
  QImage green(128, 96, QImage::Format_RGB32);
  green.fill(QColor(0, 255, 0));
  ASSERT_TRUE(WriteThumbCache(abs, st.st_mtim.tv_sec, st.st_size, 800, 600, green, TThumbCacheSize::Normal));
  EXPECT_EQ(ThumbCachePath(abs, TThumbCacheSize::Normal).toStdString(),
            (cache.home.path / "thumbnails/normal").string() + "/" +
                QCryptographicHash::hash(ThumbCacheUri(abs), QCryptographicHash::Md5).toHex().toStdString() + ".png");
  TThumbRequest r;
  r.fileName = photo;
  r.sharedCache = true;
  TThumbResult hit = LoadThumbnail(r);
  EXPECT_EQ(hit.source, TThumbSource::SharedCache);
  EXPECT_EQ(hit.picture.ScanLine(5)[1], 255);
  // Cache entries of an older time, or of another file, are not taken.
  ASSERT_TRUE(WriteThumbCache(abs, st.st_mtim.tv_sec - 10, st.st_size, 800, 600, green, TThumbCacheSize::Normal));
  EXPECT_EQ(LoadThumbnail(r).source, TThumbSource::Decoded);
  EXPECT_TRUE(ReadThumbCache(abs + "x", st.st_mtim.tv_sec, TThumbCacheSize::Normal).isNull());
  // Large cells go to the large size; the cache's own files are never cached again.
  r.boxW = r.boxH = 200;
  EXPECT_EQ(LoadThumbnail(r).source, TThumbSource::Decoded);
  EXPECT_FALSE(ReadThumbCache(abs, st.st_mtim.tv_sec, TThumbCacheSize::Large).isNull());
  EXPECT_FALSE(WriteThumbCache(ThumbCachePath(abs, TThumbCacheSize::Large), 1, 1, 1, 1, green,
                               TThumbCacheSize::Normal));
}

}  // namespace
}  // namespace ox

namespace ox {
namespace {

TEST(ThumbGridTest, PlaybackShowsEachEntryInTurnAndStoppingRestoresTheGrid) {
  GridFixture f;
  TOrvexMView& g = f.grid;
  g.SetStyle(oxmsFlat);
  const uint8_t colours[3][3] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}};
  for (int i = 0; i < 3; ++i) {
    g.AddEntry();
    ASSERT_TRUE(g.StorePicture(i, Solid(100, 100, colours[i][0], colours[i][1], colours[i][2])));
    g.SetFrameDelay(i, 10);
  }
  g.SetSelectedIndex(2);

  g.SetAnimating(true);
  EXPECT_EQ(g.DisplayMode(), mdSingle);
  EXPECT_EQ(g.SelectedIndex(), -1);
  EXPECT_EQ(g.ShownFrame(), 1);  // the first frame is on screen, the next one waits for its delay
  // While it plays, a new display mode waits for the stop and keys select nothing.
  g.SetDisplayMode(mdGrid);
  EXPECT_EQ(g.DisplayMode(), mdSingle);
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QCoreApplication::sendEvent(&g, &right);
  EXPECT_EQ(g.SelectedIndex(), -1);

  // Single display paints the shown entry, not the first one.
  g.SetShownFrame(2);
  const QRgb shown = g.grab().toImage().pixel(50, 50);
  EXPECT_EQ(qGreen(shown), 255);
  EXPECT_EQ(qRed(shown), 0);
  // The frame timer moves on, and after the last entry starts again.
  QEventLoop loop;
  for (int i = 0; i < 200 && g.ShownFrame() != 0; ++i) {
    QTimer::singleShot(15, &loop, &QEventLoop::quit);
    loop.exec();
  }
  EXPECT_EQ(g.ShownFrame(), 0);

  g.SetAnimating(false);
  EXPECT_EQ(g.DisplayMode(), mdGrid);
  EXPECT_EQ(g.SelectedIndex(), 2);

  // Inserting or clearing entries stops playback.
  g.SetAnimating(true);
  g.AddEntry();
  EXPECT_FALSE(g.Animating());
  g.SetAnimating(true);
  g.ClearEntries();
  EXPECT_FALSE(g.Animating());
  EXPECT_EQ(g.ShownFrame(), 0);
}

}  // namespace
}  // namespace ox
