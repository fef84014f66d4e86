// Benchmark: one preview update of the effects dialog on a 6000x4000 picture, as a slider move makes it (the
// page's adjustment of the visible part at preview size), and the refresh a zoom or scroll of the source makes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSlider>
#include <cstdlib>
#include <memory>
#include <random>

#include "imaging/dialogs/oxpreviews.h"
#include "imaging/view/Orvex.h"

namespace {

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "bench_previews";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return std::make_unique<QApplication>(argc, argv);
  }();
}

const gfx::TDib& BigPicture() {
  static const gfx::TDib pic = [] {
    gfx::TDib d(6000, 4000, gfx::TPixelFormat::pf24bit);
    std::mt19937 rng(1);
    for (int y = 0; y < d.Height(); ++y) {
      uint8_t* r = d.ScanLine(y);
      for (int x = 0; x < d.Width() * 3; ++x) r[x] = uint8_t(rng() >> 24);
    }
    return d;
  }();
  return pic;
}

// The dialog on the big picture with its preview locked, on one page.
std::unique_ptr<ox::TfPreviews> Dialog(int page) {
  EnsureApplication();
  auto d = std::make_unique<ox::TfPreviews>(BigPicture(), ox::PageBit(ox::ppAll), ox::TEffectsDialogOptions{});
  d->Activate();
  d->SelectPage(page);
  d->SetLockPreview(true);
  return d;
}

// Arg: the page. Each iteration moves a slider of the page by one step, which recomputes the preview.
void BM_SliderPreview(benchmark::State& state) {
  const int page = int(state.range(0));
  auto d = Dialog(page);
  QSlider* bar = d->Track(page, 0);
  int v = 0;
  for (auto _ : state) {
    v = v == 10 ? 11 : 10;
    bar->setValue(v);
  }
  state.counters["previews"] = d->PreviewCount();
}
BENCHMARK(BM_SliderPreview)->Arg(ox::ppContrast)->Arg(ox::ppHSL)->Arg(ox::ppHSV)->Unit(benchmark::kMillisecond);

// The refresh a zoom or scroll of the source view makes: the visible part is copied again (with the
// spectrum of the whole picture's thumbnail on the FFT page) and the page applied.
void BM_RefreshPreview(benchmark::State& state) {
  auto d = Dialog(int(state.range(0)));
  for (auto _ : state) d->RefreshPreview();
}
BENCHMARK(BM_RefreshPreview)->Arg(ox::ppContrast)->Arg(ox::ppBumpMap)->Arg(ox::ppFFT)->Unit(benchmark::kMillisecond);

}  // namespace
