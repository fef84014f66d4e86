// Tests of the thumbnails window's listing on large folders: no file of the folder is read on the user-interface
// thread (opens counted by inotify), the workers read the cells on screen only, and the preview comes reduced.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <future>
#include <set>
#include <string>

#include "imaging/model/oxthreadpool.h"
#include "imaging/view/OXPreviewLoader.h"
#include "imaging/view/Orvex.h"
#include "imaging/view/OrvexMView.h"
#include "tests/support/TempDir.h"
#include "windows/TP.h"

namespace {

// The files of one folder opened since the last Take, as the kernel reports each open when it happens.
class TOpenCounter {
 public:
  explicit TOpenCounter(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK)) {
    inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
  }
  ~TOpenCounter() { close(fd_); }
  std::set<std::string> Take() {
    std::set<std::string> names;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* p = buffer; p < buffer + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if (e->len > 0 && !(e->mask & IN_ISDIR)) names.insert(e->name);
        p += sizeof(inotify_event) + e->len;
      }
    return names;
  }

 private:
  int fd_;
};

struct TListingFixture : ::testing::Test {
  testsupport::TTempDir pictures, settings;
  // One worker held at a gate: what the window hands to the pool waits until the test opens it.
  ox::TOXThreadPool pool{1};
  std::promise<void> gate;
  TListingFixture() {
    pool.Submit([opened = gate.get_future().share()] { opened.wait(); });
  }
  ~TListingFixture() override {
    Open();
    pool.WaitIdle();
  }
  void Open() {
    if (!opened_) gate.set_value();
    opened_ = true;
  }
  app::TThumbnailsFrmSetup WindowSetup() {
    app::TThumbnailsFrmSetup s;
    s.settingsPath = settings / "vantrel.ini";
    s.startFolder = pictures.path.string();
    s.pool = &pool;
    s.sharedCache = false;
    return s;
  }

 private:
  bool opened_ = false;
};

TEST_F(TListingFixture, TenThousandFilesAreListedWithoutReadingOneOnTheUserThread) {
  constexpr int kFiles = 10000;
  char name[32];
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(name, sizeof name, "p%d.ppm", i);
    testsupport::WritePpm(pictures / name, 2, 2, i);
  }
  TOpenCounter opens(pictures.path.string());
  app::TThumbnailsFrm t(WindowSetup());
  t.show();
  ox::TOrvexMView& g = *t.OrvexMView;
  ASSERT_EQ(g.EntryCount(), kFiles);
  EXPECT_EQ(g.BottomCaption(10)->Caption(), "p10.ppm");  // natural order: p9 before p10
  EXPECT_EQ(g.BottomCaption(9)->Caption(), "p9.ppm");
  g.RequestVisible();
  EXPECT_EQ(opens.Take(), std::set<std::string>{});

  Open();
  pool.WaitIdle();
  g.DeliverPending();
  t.PreviewLoader().Finish();
  std::set<std::string> onScreen;
  for (int i = 0; i < kFiles; ++i)
    if (g.CellVisibility(i) > 0) onScreen.insert(g.BottomCaption(i)->Caption());
  const std::set<std::string> opened = opens.Take();
  ASSERT_FALSE(opened.empty());
  for (const std::string& n : opened) EXPECT_TRUE(onScreen.count(n)) << n << " was read but is not on screen";
  EXPECT_EQ(g.InfoCaption(0)->Caption(), "2x2x24b");
  EXPECT_EQ(g.InfoCaption(kFiles - 1)->Caption(), "");
  EXPECT_EQ(t.OrvexView->Picture().Width(), 2);
}

TEST_F(TListingFixture, ThePreviewIsReducedToThePaneAndOnlyTheLastSelectionArrives) {
  testsupport::WritePpm(pictures / "a.ppm", 1600, 1200, 1);
  testsupport::WritePpm(pictures / "b.ppm", 40, 30, 2);
  testsupport::WritePpm(pictures / "c.ppm", 50, 20, 3);
  app::TThumbnailsFrm t(WindowSetup());
  t.show();
  ox::TOrvexMView& g = *t.OrvexMView;
  ASSERT_EQ(g.EntryCount(), 3);
  // The arrow keys pass over b on the way to c: b is dropped before a worker starts it.
  g.HandleKey(Qt::Key_Right, Qt::NoModifier);
  g.HandleKey(Qt::Key_Right, Qt::NoModifier);
  std::vector<std::string> arrived;
  t.PreviewLoader().OnLoaded = [&](const ox::TThumbRequest& r, ox::TThumbResult&) { arrived.push_back(r.fileName); };
  Open();
  pool.WaitIdle();
  t.PreviewLoader().Finish();
  EXPECT_EQ(arrived, std::vector<std::string>{pictures / "c.ppm"});
  EXPECT_EQ(pool.QueuedCount(), 0u);

  t.PreviewLoader().OnLoaded = [&](const ox::TThumbRequest&, ox::TThumbResult& r) {
    t.OrvexView->Picture() = std::move(r.picture);
  };
  g.SetSelectedIndex(0);
  t.PreviewLoader().Finish();
  const gfx::TDib& shown = t.OrvexView->Picture();
  const int paneW = int(t.OrvexView->width() * t.OrvexView->devicePixelRatioF());
  EXPECT_LE(shown.Width(), std::max(paneW, 256));
  EXPECT_LT(shown.Width(), 1600);
  EXPECT_NEAR(double(shown.Width()) / shown.Height(), 4.0 / 3.0, 0.02);
}

}  // namespace
