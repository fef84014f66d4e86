// Benchmark: the open dialog's preview pane on 24-megapixel JPEGs: a file selected to its preview shown, and
// a folder of 200 such files stepped through as fast as the arrow keys go (the longest the user-interface
// thread is held by one step, which must stay under 50 ms for the dialog to feel alive).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

#include "imaging/dialogs/oxpreviewpane.h"
#include "imaging/io/oxio.h"

namespace {

constexpr int kPicW = 6000, kPicH = 4000;
constexpr int kFolderFiles = 200;

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "bench_chooser";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return std::make_unique<QApplication>(argc, argv);
  }();
}

// A folder of 200 names for one photo-like JPEG (hard links: the decode is what is timed, not the disk).
const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    const auto dir = std::filesystem::temp_directory_path() / "vantrel-bench-chooser";
    std::filesystem::create_directories(dir);
    const auto first = dir / "photo000.jpg";
    if (!std::filesystem::exists(first)) {
      gfx::TDib d(kPicW, kPicH, gfx::TPixelFormat::pf24bit);
      std::mt19937 rng(3);
      for (int y = 0; y < kPicH; ++y) {
        uint8_t* r = d.ScanLine(y);
        for (int x = 0; x < kPicW; ++x, r += 3) {
          const int n = int(rng() >> 29);
          r[0] = uint8_t((x / 24 + n) & 0xFF), r[1] = uint8_t((y / 16 + n) & 0xFF), r[2] = uint8_t(((x + y) / 40) & 0xFF);
        }
      }
      ox::TOrvexIO io;
      io.SetAttachedBitmap(&d);
      io.Params.JpegQuality = 90;
      io.SaveToFile(first.string());
    }
    for (int i = 1; i < kFolderFiles; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "photo%03d.jpg", i);
      std::error_code ignored;
      std::filesystem::create_hard_link(first, dir / name, ignored);
    }
    return dir;
  }();
  return folder;
}

std::string File(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "photo%03d.jpg", i);
  return (Folder() / name).string();
}

std::unique_ptr<ox::TOXPreviewPane> Pane() {
  EnsureApplication();
  auto pane = std::make_unique<ox::TOXPreviewPane>(ox::msEnglish);
  pane->resize(260, 420);
  pane->show();
  return pane;
}

// Selecting a file until its preview is in the view.
void BM_SelectToPreview(benchmark::State& state) {
  auto pane = Pane();
  int i = 0;
  for (auto _ : state) {
    pane->ShowFile(File(i++ % kFolderFiles));
    pane->FinishLoading();
    QApplication::processEvents();
  }
  state.counters["shown"] = pane->PreviewsShown();
}
BENCHMARK(BM_SelectToPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arrow keys held down: a step every 30 ms (a key's repeat rate), the events handled in between. The longest
// single hold of the user-interface thread is the stall a user would feel.
void BM_StepThroughFolder(benchmark::State& state) {
  constexpr int kRepeatMs = 30;
  for (auto _ : state) {
    auto pane = Pane();
    qint64 longest = 0;
    QElapsedTimer clock;
    for (int i = 0; i < kFolderFiles; ++i) {
      clock.start();
      pane->ShowFile(File(i));
      QApplication::processEvents();
      longest = std::max(longest, clock.elapsed());
      QElapsedTimer wait;
      wait.start();
      while (wait.elapsed() < kRepeatMs) {
        clock.start();
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, clock.elapsed());
      }
    }
    pane->FinishLoading();
    state.counters["longest_stall_ms"] = double(longest);
    state.counters["previews_shown"] = pane->PreviewsShown();
  }
}
BENCHMARK(BM_StepThroughFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
