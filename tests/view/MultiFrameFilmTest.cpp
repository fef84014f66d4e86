// TOrvexMIO with films, over a recording stand-in for the video reader: frames into entries in one pass with the
// stream's frame time, a header's frame count never trusted for storage, the byte budget, a frame the store
// refuses, safe progress.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "imaging/io/VideoFrames.h"
#include "imaging/io/oxmodernformats.h"
#include "imaging/model/oxthreadpool.h"
#include "imaging/view/OrvexMIO.h"
#include "imaging/view/OrvexMView.h"
#include "tests/support/RecordingVideoReader.h"
#include "tests/support/TempDir.h"

namespace ox {
namespace {

using testsupport::TRecordingVideoReader;
using testsupport::TVideoCalls;

struct TFilmGrid {
  TOXThreadPool pool{1};
  TOrvexMView grid{nullptr, nullptr, &pool};
  TOrvexMIO mio;
  std::shared_ptr<TVideoCalls> calls = std::make_shared<TVideoCalls>();
  std::vector<int> progress;
  TFilmGrid() {
    mio.SetAttachedMView(&grid);
    mio.OnProgress = [this](TOrvexMIO*, int percent) { progress.push_back(percent); };
  }
  void Load(int w, int h, int stated, int real, int delayMs) {
    std::string reason;
    auto reader = std::make_unique<TRecordingVideoReader>(w, h, stated, real, delayMs, calls);
    auto source = TVideoFrameSource::FromReader(std::move(reader), reason);
    ASSERT_TRUE(source) << reason;
    mio.LoadVideoFrames(std::move(source), "clip.avi");
  }
  // Frame k's colour as the grid reads it back (0x00BBGGRR).
  static gfx::TColor Expected(int k) {
    uint8_t b, g, r;
    TRecordingVideoReader::Colour(k, b, g, r);
    return gfx::TColor(r) | gfx::TColor(g) << 8 | gfx::TColor(b) << 16;
  }
};

TEST(MultiFrameFilm, FramesBecomeEntriesInOnePassWithTheStreamsFrameTime) {
  TFilmGrid f;
  f.grid.AddEntry();
  f.grid.AddEntry();
  f.grid.SetSelectedIndex(1);
  f.Load(8, 6, 5, 5, 40);  // 25 frames a second
  EXPECT_FALSE(f.mio.Aborted);
  ASSERT_EQ(f.grid.EntryCount(), 7);
  EXPECT_EQ(f.calls->frames, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(f.progress, (std::vector<int>{0, 20, 40, 60, 80}));
  for (int k = 0; k < 5; ++k) {
    const int index = 1 + k;
    gfx::TColor c = 0;
    ASSERT_TRUE(f.grid.PicturePixel(index, 7, 5, c));
    EXPECT_EQ(c, TFilmGrid::Expected(k)) << k;
    EXPECT_EQ(f.grid.FrameDelay(index), 40);
    const TIOParamsVals* p = f.mio.FrameParams(index);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->FileType, oxffVideo);
    EXPECT_EQ(p->FileName, "clip.avi");
    EXPECT_EQ(p->Width, 8);
    EXPECT_EQ(p->BitsPerSample * p->SamplesPerPixel, 24);
    EXPECT_EQ(p->GifImageIndex, index);
  }
}

TEST(MultiFrameFilm, AStatedCountIsNotTrustedAndTheBudgetBoundsTheFramesRead) {
  {
    // A header claiming a million frames over three real ones: three entries, then the failed read ends it.
    TFilmGrid f;
    f.Load(4, 4, 1000000, 3, 40);
    EXPECT_TRUE(f.mio.Aborted);
    EXPECT_EQ(f.grid.EntryCount(), 3);
    EXPECT_EQ(f.mio.FrameParamsCount(), 3);
    EXPECT_EQ(f.calls->frames, (std::vector<int>{0, 1, 2, 3}));
  }
  {
    // A budget of four frames' pictures reads four of ten.
    TFilmGrid f;
    f.mio.VideoBudgetBytes = 4 * 16 * 16 * 3;
    f.Load(16, 16, 10, 10, 40);
    EXPECT_FALSE(f.mio.Aborted);
    EXPECT_EQ(f.grid.EntryCount(), 4);
    EXPECT_EQ(f.calls->frames, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(f.progress, (std::vector<int>{0, 25, 50, 75}));
  }
}

TEST(MultiFrameFilm, AFrameTheStoreRefusesEndsTheLoadKeepingTheFramesBefore) {
  TFilmGrid f;
  f.grid.SetStoreType(oxtThumb);
  // After the second frame the cells shrink to nothing, so the third has no room to be stored.
  f.mio.OnProgress = [&](TOrvexMIO*, int percent) {
    f.progress.push_back(percent);
    if (f.progress.size() == 2) f.grid.SetThumbWidth(0);
  };
  f.Load(8, 6, 5, 5, 40);
  EXPECT_TRUE(f.mio.Aborted);
  EXPECT_EQ(f.grid.EntryCount(), 2);
  EXPECT_EQ(f.mio.FrameParamsCount(), 2);
  EXPECT_EQ(f.calls->frames, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(f.progress, (std::vector<int>{0, 20}));
}

TEST(MultiFrameFilm, NoFramesOrNoFrameRateDivideNothing) {
  {
    TFilmGrid f;
    f.Load(4, 4, 0, 0, 40);
    EXPECT_EQ(f.grid.EntryCount(), 0);
    EXPECT_TRUE(f.progress.empty());
  }
  {
    TFilmGrid f;
    f.Load(4, 4, 2, 2, 0);  // a stream without a rate
    ASSERT_EQ(f.grid.EntryCount(), 2);
    EXPECT_EQ(f.grid.FrameDelay(0), 100);
    EXPECT_EQ(f.grid.FrameDelay(1), 100);
  }
  {
    // Without a source (no video in this build, or not a film) the load reports failure and adds nothing.
    TFilmGrid f;
    f.mio.LoadVideoFrames(nullptr, "clip.avi");
    EXPECT_TRUE(f.mio.Aborted);
    EXPECT_EQ(f.grid.EntryCount(), 0);
  }
}

// The same through FFmpeg on a file: a raw-video AVI of four red frames at 25 a second.
TEST(MultiFrameFilm, AnAviFileLoadsThroughThePlatformsReader) {
  if (!platform::VideoBuilt()) GTEST_SKIP() << "built without FFmpeg";
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "the ffmpeg tool is not installed";
  testsupport::TTempDir dir;
  const std::string avi = dir / "clip.avi";
  ASSERT_EQ(std::system(("ffmpeg -v quiet -f lavfi -i color=c=red:s=8x6:r=25:d=0.16 -c:v rawvideo -pix_fmt bgr24 '" +
                         avi + "'")
                            .c_str()),
            0);
  TFilmGrid f;
  f.mio.LoadFramesFromFile(avi);
  EXPECT_FALSE(f.mio.Aborted);
  ASSERT_EQ(f.grid.EntryCount(), 4);
  EXPECT_EQ(f.progress, (std::vector<int>{0, 25, 50, 75}));
  for (int k : {0, 3}) {
    gfx::TColor c = 0;
    ASSERT_TRUE(f.grid.PicturePixel(k, 4, 3, c));
    // ffmpeg's colour source passes through YUV: red comes out a shade short of full.
    EXPECT_GE(c & 0xFF, 250u) << k;
    EXPECT_EQ(c >> 8, 0u) << k;
  }
  EXPECT_EQ(f.grid.FrameDelay(3), 40);
  EXPECT_EQ(f.mio.FrameParams(3)->FileName, avi);
}

}  // namespace
}  // namespace ox
