// Moving pictures in the main window: an animated GIF played on a fake clock, paused and stepped, stopped by
// an edit and saved as the frame shown; the pages of a TIFF stepped and the folder after the last one.
#include <QAction>
#include <QTest>
#include <cstdlib>

#include "AppTestUtil.h"
#include "app/FramePlayer.h"
#include "imaging/io/GIFFilt.h"
#include "imaging/io/GIFFrames.h"
#include "tests/io/CodecTestUtil.h"

using platform::TMsgAnswer;

namespace {

#define NEED_CONVERT() \
  if (!codectest::HaveTool("convert")) GTEST_SKIP() << "ImageMagick's convert is not installed"

// A canvas of 6 x 4; three frames: red (200 ms), a blue 2 x 2 square at (1, 1) (no delay: 100 ms), a green
// one at (3, 1) (50 ms), each left in place.
std::string MakeAnimation(const testsupport::TTempDir& dir) {
  const std::string gif = dir / "anim.gif";
  std::system(("convert -dispose none -delay 20 -size 6x4 xc:red -delay 0 \\( -size 2x2 xc:blue -set page +1+1 \\) "
               "-delay 5 \\( -size 2x2 xc:lime -set page +3+1 \\) -loop 0 '" + gif + "' 2>/dev/null").c_str());
  return gif;
}

constexpr std::array<int, 3> kRed{0, 0, 255}, kBlue{255, 0, 0}, kGreen{0, 255, 0};

}  // namespace

TEST(FramePlayer, HoldsEachFrameForItsDelayOnTheClock) {
  NEED_CONVERT();
  testsupport::TTempDir dir;
  int64_t now = 1000;
  app::TFramePlayer player(std::make_unique<ox::TFrameSequence>(ox::TGifFrameSource::Open(MakeAnimation(dir))),
                           [&] { return now; });
  ASSERT_EQ(player.FrameCount(), 3);
  EXPECT_EQ(player.MsToNextFrame(), -1);
  player.Play();
  // (time, frame shown after the tick, time to the next frame)
  const struct {
    int64_t at;
    int shown;
    int64_t next;
  } steps[] = {{1000, 0, 200}, {1199, 0, 1}, {1200, 1, 100}, {1300, 2, 50}, {1349, 2, 1}, {1350, 0, 200},
               // A tick that comes late skips the frames whose time has passed.
               {1350 + 200 + 100 + 10, 2, 40},
               // Falling behind by more than the lag bound goes on from now.
               {1350 + 200 + 100 + 50 + 5000, 0, 200}};
  for (const auto& s : steps) {
    now = s.at;
    player.Advance();
    EXPECT_EQ(player.Shown(), s.shown) << s.at;
    EXPECT_EQ(player.MsToNextFrame(), s.next) << s.at;
  }
  player.Step(-1);
  EXPECT_FALSE(player.Playing());
  EXPECT_EQ(player.Shown(), 2);
  EXPECT_FALSE(player.Advance());
  player.Step(+2);
  EXPECT_EQ(player.Shown(), 1);
}

class TFramesWindowTest : public TMainFrmTest {
 protected:
  int64_t now = 0;
  void StartWithClock() {
    now = 0;
    Start();
    frm->FrameClock = [this] { return now; };
  }
  // The timer's tick at `t`, as the timer would run it.
  void TickAt(int64_t t) {
    now = t;
    frm->FrameTimerTick();
  }
  bool Enabled(const char* item) const { return frm->Item(item)->isEnabled(); }
};

TEST_F(TFramesWindowTest, AnAnimatedGifPlaysAsItOpensAndStepsWhenPaused) {
  NEED_CONVERT();
  StartWithClock();
  ASSERT_FALSE(Enabled("PlayPauseItem"));
  EXPECT_EQ(frm->Item("PlayPauseItem")->shortcut(), QKeySequence(Qt::Key_K));
  EXPECT_EQ(frm->Item("NextFrameItem")->shortcut(), QKeySequence(Qt::Key_Period));
  EXPECT_EQ(frm->Item("PrevFrameItem")->shortcut(), QKeySequence(Qt::Key_Comma));
  ASSERT_TRUE(frm->OpenFile(MakeAnimation(dir), app::kOpenCommandSteps));
  ASSERT_NE(frm->Player(), nullptr);
  EXPECT_TRUE(frm->Player()->Playing());
  EXPECT_TRUE(Enabled("PlayPauseItem"));
  EXPECT_TRUE(frm->FrameTimer().isActive());
  EXPECT_EQ(frm->FrameTimer().interval(), 200);
  EXPECT_EQ(Width(), 6);
  EXPECT_EQ(Height(), 4);
  EXPECT_TRUE(frm->StatusPanel(1).endsWith("/ frame 1/3")) << frm->StatusPanel(1).toStdString();

  TickAt(200);
  EXPECT_EQ(Pixel(1, 1), kBlue);
  EXPECT_EQ(Pixel(0, 0), kRed);
  EXPECT_EQ(frm->FrameTimer().interval(), 100);
  TickAt(300);
  EXPECT_EQ(Pixel(1, 1), kBlue);  // left in place under the next frame
  EXPECT_EQ(Pixel(3, 1), kGreen);
  EXPECT_TRUE(frm->StatusPanel(1).endsWith("/ frame 3/3"));
  EXPECT_FALSE(frm->ImageModified);

  Click("PlayPauseItem");
  EXPECT_FALSE(frm->Player()->Playing());
  EXPECT_FALSE(frm->FrameTimer().isActive());
  Click("NextFrameItem");  // wraps to the first frame
  EXPECT_EQ(frm->Player()->Shown(), 0);
  EXPECT_EQ(Pixel(1, 1), kRed);
  Click("PrevFrameItem");
  Click("PrevFrameItem");
  EXPECT_EQ(frm->Player()->Shown(), 1);
  EXPECT_EQ(Pixel(3, 1), kRed);
  EXPECT_EQ(Pixel(1, 1), kBlue);
  Click("PlayPauseItem");
  EXPECT_TRUE(frm->Player()->Playing());
  EXPECT_EQ(frm->FrameTimer().interval(), 100);
  EXPECT_FALSE(frm->ImageModified);
  // A new background is no edit: the film goes on.
  frm->Orvex->SetBackground(0x123456);
  ASSERT_NE(frm->Player(), nullptr);
  EXPECT_TRUE(frm->Player()->Playing());
}

// Animated WebP and JPEG XL play as a GIF does; a still one of either shows no player.
TEST_F(TFramesWindowTest, AnimatedWebPAndJpegXlPlayAsTheyOpen) {
  NEED_CONVERT();
  for (const char* tool : {"img2webp", "cjxl"})
    if (!codectest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  StartWithClock();
  const std::string r = dir / "r.ppm", b = dir / "b.ppm", g = dir / "g.ppm";
  ASSERT_EQ(std::system(("convert -size 6x4 xc:red " + r + " && convert -size 6x4 xc:blue " + b +
                         " && convert -size 6x4 xc:lime " + g + " && img2webp -lossless -d 120 " + r + " " + b + " " +
                         g + " -o " + (dir / "a.webp") + " >/dev/null 2>&1 && img2webp -lossless " + r + " -o " +
                         (dir / "still.webp") + " >/dev/null 2>&1 && convert -delay 12 " + r + " " + b + " " + g +
                         " " + (dir / "a.gif") + " && cjxl -d 0 " + (dir / "a.gif") + " " + (dir / "a.jxl") +
                         " >/dev/null 2>&1")
                            .c_str()),
            0);
  for (const char* name : {"a.webp", "a.jxl"}) {
    ASSERT_TRUE(frm->OpenFile(dir / name, app::kOpenCommandSteps)) << name;
    ASSERT_NE(frm->Player(), nullptr) << name;
    EXPECT_TRUE(frm->Player()->Playing());
    EXPECT_EQ(frm->Player()->FrameCount(), 3);
    EXPECT_EQ(frm->FrameTimer().interval(), 120) << name;
    EXPECT_TRUE(frm->StatusPanel(1).endsWith("/ frame 1/3")) << frm->StatusPanel(1).toStdString();
    EXPECT_EQ(Pixel(2, 2), kRed) << name;
    TickAt(now + 120);
    EXPECT_EQ(Pixel(2, 2), kBlue) << name;
    Click("PlayPauseItem");
    Click("NextFrameItem");
    EXPECT_EQ(Pixel(2, 2), kGreen) << name;
    Click("PrevFrameItem");
    Click("PrevFrameItem");
    EXPECT_EQ(Pixel(2, 2), kRed) << name;
    EXPECT_FALSE(frm->ImageModified);
  }
  ASSERT_TRUE(frm->OpenFile(dir / "still.webp", app::kOpenCommandSteps));
  EXPECT_EQ(frm->Player(), nullptr);
  EXPECT_FALSE(Enabled("PlayPauseItem"));
}

TEST_F(TFramesWindowTest, AGifOnTheCommandLinePlaysFromTheStart) {
  NEED_CONVERT();
  Start({MakeAnimation(dir)});
  ASSERT_NE(frm->Player(), nullptr);
  EXPECT_TRUE(frm->Player()->Playing());
  EXPECT_FALSE(frm->ImageModified);
}

TEST_F(TFramesWindowTest, AnEditStopsPlaybackAndSavingAsksBeforeReplacingTheFrames) {
  NEED_CONVERT();
  const std::string gif = MakeAnimation(dir);
  for (TMsgAnswer answer : {TMsgAnswer::No, TMsgAnswer::Yes}) {
    StartWithClock();
    ASSERT_TRUE(frm->OpenFile(gif, app::kOpenCommandSteps));
    TickAt(200);
    Click("NegativeItem");
    EXPECT_EQ(frm->Player(), nullptr);
    EXPECT_FALSE(frm->FrameTimer().isActive());
    EXPECT_FALSE(Enabled("NextFrameItem"));
    EXPECT_TRUE(frm->ImageModified);
    EXPECT_EQ(Pixel(1, 1), (std::array<int, 3>{0, 255, 255}));  // the blue square of frame 2, inverted
    ui.Boxes.clear();
    ui.Answers = {answer};
    EXPECT_EQ(frm->SaveItemClick(), answer == TMsgAnswer::Yes);
    ASSERT_EQ(ui.Boxes.size(), 1u);
    EXPECT_EQ(ui.Boxes[0].text, "\"anim.gif\" holds 3 pictures. Replace the file with the one shown?");
    EXPECT_EQ(ox::GifFrameCount(gif), answer == TMsgAnswer::Yes ? 1 : 3);
  }
  // The saved frame is the whole canvas as it was shown.
  StartWithClock();
  ASSERT_TRUE(frm->OpenFile(gif, app::kOpenCommandSteps));
  EXPECT_EQ(frm->Player(), nullptr);
  EXPECT_EQ(Width(), 6);
  EXPECT_EQ(Pixel(1, 1), (std::array<int, 3>{0, 255, 255}));
  EXPECT_EQ(Pixel(0, 0), (std::array<int, 3>{255, 255, 0}));
}

TEST_F(TFramesWindowTest, TiffPagesStepWithCtrlPageKeysAndTheFolderGoesOnAfterThem) {
  NEED_CONVERT();
  std::filesystem::create_directory(dir / "pages");
  // Pages told apart by their widths; b.ppm follows the TIFF in the folder.
  ASSERT_EQ(std::system(("convert -size 3x2 xc:red -size 4x2 xc:lime -size 5x2 xc:blue '" + dir / "pages/a.tif" +
                         "' && convert -size 7x2 xc:white '" + dir / "pages/b.ppm" + "'").c_str()),
            0);
  StartWithClock();
  frm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frm));
  ASSERT_TRUE(frm->OpenFile(dir / "pages/a.tif", app::kOpenCommandSteps));
  EXPECT_EQ(frm->Player(), nullptr);
  EXPECT_EQ(frm->PageCount(), 3);
  EXPECT_TRUE(Enabled("NextPageItem"));
  EXPECT_EQ(frm->Item("NextPageItem")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_PageDown));
  EXPECT_EQ(frm->Item("PrevPageItem")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_PageUp));
  EXPECT_TRUE(frm->StatusPanel(1).endsWith("/ page 1/3"));
  const struct {
    const char* item;
    int width;
    const char* status;
  } steps[] = {{"NextPageItem", 4, "/ page 2/3"}, {"NextPageItem", 5, "/ page 3/3"},
               {"PrevPageItem", 4, "/ page 2/3"}, {"NextPageItem", 5, "/ page 3/3"},
               {"NextPageItem", 7, " bytes"}};
  for (const auto& s : steps) {
    // The keys themselves, with the view holding the focus as it does.
    QTest::keyClick(frm->Orvex, s.item == std::string("NextPageItem") ? Qt::Key_PageDown : Qt::Key_PageUp,
                    Qt::ControlModifier);
    EXPECT_EQ(Width(), s.width) << s.item << " " << s.status;
    EXPECT_TRUE(frm->StatusPanel(1).endsWith(s.status)) << frm->StatusPanel(1).toStdString();
  }
  EXPECT_EQ(frm->CurrentFile(), dir / "pages/b.ppm");
  EXPECT_FALSE(Enabled("NextPageItem"));
  // Back in the TIFF, the first page again.
  Click("PrevPictureItem");
  EXPECT_EQ(Width(), 3);
  EXPECT_EQ(frm->PageIndex(), 0);
}
