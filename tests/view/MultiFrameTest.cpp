// TOrvexMIO: GIF, WebP and JPEG XL frames (composed) and TIFF pages into grid entries before the current one,
// each with its own record kept in step with the grid's inserts and deletes; progress, stopping, unreadable
// files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "imaging/io/oxmodernformats.h"
#include "imaging/io/oxparamspages.h"
#include "imaging/model/oxthreadpool.h"
#include "imaging/view/OrvexMIO.h"
#include "imaging/view/OrvexMView.h"
#include "tests/support/TempDir.h"

namespace ox {
namespace {

// Expands to a bare if statement, so it is used as a statement; GTEST_SKIP returns from the test
// body.
#define NEED_CONVERT() \
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert is not installed"

// 6 x 4 canvas: red (delay 20), a blue square at (1, 1) (no delay), a green one at (3, 1) (delay 5).
std::string MakeGif(const testsupport::TTempDir& dir) {
  // The delays are 20, 0 and 5 hundredths, the green square sits at (3,1), and none of the frames
  // are disposed, so each one is drawn over the last.
  const std::string gif = dir / "anim.gif";
  std::system(("convert -dispose none -delay 20 -size 6x4 xc:red -delay 0 \\( -size 2x2 xc:blue -set page +1+1 \\) "
               "-delay 5 \\( -size 2x2 xc:lime -set page +3+1 \\) -loop 0 '" + gif + "' 2>/dev/null").c_str());
  return gif;
}

// The members are declared in this order because grid takes a pointer to pool, and mio is
// destroyed before the grid and pool it refers to.
struct TGrid {
  TOXThreadPool pool{1};
  TOrvexMView grid{nullptr, nullptr, &pool};
  TOrvexMIO mio;
  TGrid() { mio.SetAttachedMView(&grid); }
  // Records a test failure when the pixel cannot be read, and then returns 0.
  gfx::TColor Pixel(int index, int x, int y) {
    gfx::TColor c = 0;
    EXPECT_TRUE(grid.PicturePixel(index, x, y, c));
    return c;
  }
};

// TColor keeps red in its low byte (0x00BBGGRR).
constexpr gfx::TColor kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;

TEST(MultiFrame, GifFramesGoBeforeTheCurrentEntryComposedWithTheirOwnRecords) {
  NEED_CONVERT();
  testsupport::TTempDir dir;
  TGrid g;
  // AddEntry alone creates a record for each entry, as the count of 7 below shows.
  for (int i = 0; i < 7; ++i) g.grid.AddEntry();
  g.grid.SetSelectedIndex(5);
  EXPECT_EQ(g.mio.FrameParamsCount(), 7);
  std::vector<int> progress;
  g.mio.OnProgress = [&](TOrvexMIO*, int percent) { progress.push_back(percent); };
  g.mio.LoadFramesFromFile(MakeGif(dir));
  EXPECT_FALSE(g.mio.Aborted);
  // The three frames go in at the selected index, 5, so the selected entry moves to 8.
  ASSERT_EQ(g.grid.EntryCount(), 10);
  ASSERT_EQ(g.mio.FrameParamsCount(), 10);
  EXPECT_EQ(g.grid.SelectedIndex(), 8);  // the former entry 5
  // Percent is reported before each frame as k * 100 / 3 with integer division: 0, 33, 66.
  EXPECT_EQ(progress, (std::vector<int>{0, 33, 66}));
  // Entries 5, 6, 7 hold the whole canvas as shown.
  int w = 0, h = 0;
  // Entries hold the composed 6 x 4 canvas, not the frame's own 2 x 2 size.
  ASSERT_TRUE(g.grid.PictureSize(6, w, h));
  EXPECT_EQ(w, 6);
  EXPECT_EQ(h, 4);
  EXPECT_EQ(g.Pixel(5, 1, 1), kRed);
  EXPECT_EQ(g.Pixel(6, 1, 1), kBlue);
  EXPECT_EQ(g.Pixel(7, 1, 1), kBlue);
  // (1,1) stays blue in the third entry because the green square covers only x 3 to 4.
  EXPECT_EQ(g.Pixel(7, 3, 1), kGreen);
  // Each record is its frame's own, numbered by its place in the grid.
  const TIOParamsVals* second = g.mio.FrameParams(6);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->FileType, oxffGIF);
  EXPECT_EQ(second->GifLeft, 1);
  EXPECT_EQ(second->Width, 2);
  // The record keeps the file's own delay of 0, not the delay the grid uses for playback.
  EXPECT_EQ(second->GifDelayTime, 0);
  EXPECT_EQ(second->GifImageCount, 3);
  // The index records the entry's place in the grid (6), not the frame's number in the file (1).
  EXPECT_EQ(second->GifImageIndex, 6);
  EXPECT_EQ(g.mio.FrameParams(7)->GifDelayTime, 5);
  // Index 10 is past the last entry, so no record is returned.
  EXPECT_EQ(g.mio.FrameParams(10), nullptr);

  // Deleting and inserting keeps the records in step and renumbered.
  g.grid.DeleteEntry(5);
  EXPECT_EQ(g.mio.FrameParamsCount(), 9);
  // The blue frame's record moves from index 6 to 5 and takes 5 as its new index.
  EXPECT_EQ(g.mio.FrameParams(5)->GifLeft, 1);
  EXPECT_EQ(g.mio.FrameParams(5)->GifImageIndex, 5);
  g.grid.InsertEntryQuiet(6);
  // Index 6 held the green frame's record (GifLeft 3); the inserted entry copies it, and the
  // original moves to index 7.
  EXPECT_EQ(g.mio.FrameParams(6)->GifLeft, 3);  // a copy of the record that was there
  EXPECT_EQ(g.mio.FrameParams(7)->GifLeft, 3);
  EXPECT_EQ(g.mio.FrameParams(7)->TiffImageIndex, 7);
}

TEST(MultiFrame, TheProgressHandlerStopsTheLoadAndUnreadableFilesAbort) {
  NEED_CONVERT();
  testsupport::TTempDir dir;
  TGrid g;
  // Sets Aborted at the first progress call, which stops the load.
  g.mio.OnProgress = [&](TOrvexMIO* sender, int) { sender->Aborted = true; };
  g.mio.LoadGifFrames(MakeGif(dir));
  EXPECT_TRUE(g.mio.Aborted);
  EXPECT_EQ(g.grid.EntryCount(), 1);  // the frame read before the stop stays

  TGrid empty;
  // A bare GIF signature with nothing after it.
  testsupport::WriteFile(dir / "not.gif", "GIF89a");
  empty.mio.LoadGifFrames(dir / "not.gif");
  EXPECT_TRUE(empty.mio.Aborted);
  empty.mio.LoadTiffPages(dir / "missing.tif");
  EXPECT_TRUE(empty.mio.Aborted);
  EXPECT_EQ(empty.grid.EntryCount(), 0);
  EXPECT_EQ(empty.mio.FrameParamsCount(), 0);
  // Without a grid nothing happens.
  TOrvexMIO alone;
  // With no attached grid there is nowhere to put frames: no records are made and Aborted stays
  // false.
  alone.LoadGifFrames(MakeGif(dir));
  EXPECT_FALSE(alone.Aborted);
  EXPECT_EQ(alone.FrameParamsCount(), 0);
}

TEST(MultiFrame, TiffPagesEachBecomeAnEntry) {
  NEED_CONVERT();
  testsupport::TTempDir dir;
  const std::string tif = dir / "pages.tif";
  // Three pages, widths 3, 4 and 5, so each entry's width shows which page it came from.
  ASSERT_EQ(std::system(("convert -size 3x2 xc:red -size 4x2 xc:lime -size 5x2 xc:blue '" + tif + "'").c_str()), 0);
  TGrid g;
  g.mio.LoadFramesFromFile(tif);
  EXPECT_FALSE(g.mio.Aborted);
  ASSERT_EQ(g.grid.EntryCount(), 3);
  for (int i = 0; i < 3; ++i) {
    int w = 0, h = 0;
    ASSERT_TRUE(g.grid.PictureSize(i, w, h));
    EXPECT_EQ(w, 3 + i);
    EXPECT_EQ(g.mio.FrameParams(i)->FileType, oxffTIFF);
    EXPECT_EQ(g.mio.FrameParams(i)->TiffImageIndex, i);
  }
  EXPECT_EQ(g.Pixel(2, 0, 0), kBlue);
}

TEST(MultiFrame, WebPAndJpegXlFramesEachBecomeAnEntryWithItsDelay) {
  NEED_CONVERT();
  for (const std::string tool : {"img2webp", "cjxl"})
    if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0)
      GTEST_SKIP() << tool << " is not installed";
  testsupport::TTempDir dir;
  const std::string r = dir / "r.ppm", b = dir / "b.ppm";
  ASSERT_EQ(std::system(("convert -size 4x3 xc:red " + r + " && convert -size 4x3 xc:blue " + b +
                         " && img2webp -lossless -d 70 " + r + " -d 5 " + b + " -o " + (dir / "a.webp") +
                         " >/dev/null 2>&1 && convert -delay 7 " + r + " -delay 1 " + b + " " + (dir / "a.gif") +
                         " && cjxl -d 0 " + (dir / "a.gif") + " " + (dir / "a.jxl") + " >/dev/null 2>&1")
                            .c_str()),
            0);
  // The entry checked below must carry the format's own file type.
  for (const auto& [name, type] : {std::pair{"a.webp", oxffWebP}, {"a.jxl", oxffJXL}}) {
    TGrid g;
    g.mio.LoadFramesFromFile(dir / name);
    EXPECT_FALSE(g.mio.Aborted) << name;
    ASSERT_EQ(g.grid.EntryCount(), 2) << name;
    EXPECT_EQ(g.Pixel(0, 3, 2), kRed);
    EXPECT_EQ(g.Pixel(1, 3, 2), kBlue);
    // 70 ms as given; 10 ms or less shows 100 ms, as the main window plays it.
    EXPECT_EQ(g.grid.FrameDelay(0), 70) << name;
    // WebP is given 5 ms and the GIF 1 hundredth (10 ms); both come out as 100.
    EXPECT_EQ(g.grid.FrameDelay(1), 100) << name;
    EXPECT_EQ(g.mio.FrameParams(1)->FileType, type);
    EXPECT_EQ(g.mio.FrameParams(1)->Width, 4);
  }
}

// The hook stands in for the dialog: it records what it was shown, changes the delay, and returns
// ok.
TEST(MultiFrame, TheParametersDialogEditsTheEntrysOwnRecord) {
  NEED_CONVERT();
  testsupport::TTempDir dir;
  TGrid g;
  g.mio.LoadGifFrames(MakeGif(dir));
  ASSERT_EQ(g.grid.EntryCount(), 3);
  // The entry must be the selected one; with no selection the call returns false.
  EXPECT_FALSE(g.mio.ShowParamsDialog(1, ppfGIF));  // no current picture yet
  g.grid.SetSelectedIndex(1);
  // ParamsDialogHook is global, so it is saved here and restored at the end.
  const TParamsDialogHook saved = ParamsDialogHook;
  for (bool ok : {false, true}) {
    int shownWidth = 0, shownLeft = -1;
    ParamsDialogHook = [&](TOrvexIO& io, int) {
      shownWidth = io.Bitmap()->Width();
      shownLeft = io.Params.GifLeft;
      io.Params.GifDelayTime = 77;
      return ok;
    };
    EXPECT_EQ(g.mio.ShowParamsDialog(1, ppfGIF), ok);
    EXPECT_EQ(shownWidth, 6);  // the composed frame
    EXPECT_EQ(shownLeft, 1);   // the frame's own record
    // The edit is kept only when the dialog returns true; when it returns false, the delay stays
    // at its file value of 0.
    EXPECT_EQ(g.mio.FrameParams(1)->GifDelayTime, ok ? 77 : 0);
  }
  ParamsDialogHook = saved;
  // Another entry's record is left as it was: entry 0 keeps the red frame's delay of 20.
  EXPECT_EQ(g.mio.FrameParams(0)->GifDelayTime, 20);
}

// The pool is made first so that it outlives the grid, which is destroyed at the end of its own
// scope while mio is still alive.
TEST(MultiFrame, AGridDestroyedFirstIsForgotten) {
  auto pool = std::make_unique<TOXThreadPool>(1);
  TOrvexMIO mio;
  {
    TOrvexMView grid(nullptr, nullptr, pool.get());
    mio.SetAttachedMView(&grid);
    grid.AddEntry();
    EXPECT_EQ(mio.FrameParamsCount(), 1);
  }
  // Once the grid is destroyed, mio no longer holds a pointer to it.
  EXPECT_EQ(mio.AttachedMView(), nullptr);
}

}  // namespace
}  // namespace ox
