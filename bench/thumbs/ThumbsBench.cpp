// Benchmark of the thumbnail grid on a folder: time to the first screenful and to the whole folder, and the
// peak memory, with the shared thumbnail cache of $XDG_CACHE_HOME (cold on its first run, warm after).
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "imaging/io/oxio.h"
#include "imaging/io/oxregistry.h"
#include "imaging/view/OrvexMView.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// Takes in what the workers finished until every cell on screen has its picture (or failed).
void WaitForScreen(ox::TOrvexMView& grid) {
  grid.RequestVisible();
  for (;;) {
    grid.DeliverPending();
    bool done = true;
    for (int i = 0; i < grid.EntryCount() && done; ++i)
      if (grid.CellVisibility(i) > 0 && grid.PictureState(i) == ox::TOrvexMView::psQueued) done = false;
    if (done) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: thumbs-bench FOLDER\n");
    return 2;
  }
  const auto start = Clock::now();
  // The grid as the thumbnails window has it: 100 x 100 cells with their captions, a 560 x 440 area.
  ox::TOrvexMView grid;
  grid.SetScrollBars(ox::ssBoth);
  grid.SetStoreType(ox::oxtThumb);
  grid.SetGridWidth(-1);
  grid.SetSharedThumbnailCache(true);
  grid.resize(560, 440);
  ox::TOrvexIO info;
  const QFileInfoList files = QDir(argv[1]).entryInfoList(QDir::Files, QDir::Name);
  for (const QFileInfo& fi : files) {
    const std::string path = fi.absoluteFilePath().toStdString();
    if (!ox::IsKnownFileExtension(path)) continue;
    const int n = grid.AddEntry();
    grid.SetEntryFile(n, path);
    grid.TopCaption(n)->SetCaption(std::to_string(n));
    grid.BottomCaption(n)->SetCaption(fi.fileName().toStdString());
    info.ReadParamsFromFile(path);
    grid.InfoCaption(n)->SetCaption(std::to_string(info.Params.Width) + "x" + std::to_string(info.Params.Height));
  }
  const double listed = Ms(start);
  int onScreen = 0;
  for (int i = 0; i < grid.EntryCount(); ++i) onScreen += grid.CellVisibility(i) > 0;
  WaitForScreen(grid);
  const double first = Ms(start);
  // Then page by page to the end, as a user scrolling down who waits for each page.
  int maxX = 0, maxY = 0;
  grid.MaxScroll(maxX, maxY);
  for (int y = 0; y < maxY; ) {
    y = std::min(y + grid.ClientHeight(), maxY);
    grid.SetScrollY(y);
    WaitForScreen(grid);
  }
  const double all = Ms(start);
  int failed = 0;
  for (int i = 0; i < grid.EntryCount(); ++i) failed += grid.PictureState(i) != ox::TOrvexMView::psReady;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("files %d, on the first screen %d, listed in %.0f ms, first screenful %.0f ms, all %.0f ms, "
              "peak memory %.0f MB, decodes %d, not shown %d, threads %d\n",
              grid.EntryCount(), onScreen, listed, first, all, usage.ru_maxrss / 1024.0, grid.DecodeRequests(),
              failed, ox::TOXThreadPool::Instance().ThreadCount());
  return failed == 0 ? 0 : 1;
}
