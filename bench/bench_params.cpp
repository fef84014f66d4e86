// Benchmark: one preview update of the parameters dialog (a JPEG quality change) on a 24-megapixel picture.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSlider>
#include <cstdlib>
#include <random>

#include "imaging/dialogs/iopreviews.h"
#include "imaging/io/oxparamspreview.h"

namespace {

const gfx::TDib& BigPicture() {
  static const gfx::TDib pic = [] {
    gfx::TDib d(6000, 4000, gfx::TPixelFormat::pf24bit);
    std::mt19937 rng(1);
    for (int y = 0; y < d.Height(); ++y) {
      uint8_t* r = d.ScanLine(y);
      for (int x = 0; x < d.Width(); ++x, r += 3) {
        const uint8_t n = uint8_t(rng() >> 28);
        r[0] = uint8_t(x * 255 / d.Width() + n);
        r[1] = uint8_t(y * 255 / d.Height() + ((x / 40 + y / 30) % 2) * 60 + n);
        r[2] = uint8_t((x + y) / 40 + n);
      }
    }
    return d;
  }();
  return pic;
}

// The encode and decode of one update: the centre crop in JPEG and back.
void BM_PreviewEncodeDecode(benchmark::State& state) {
  const gfx::TDib region = ox::PreviewRegion(BigPicture());
  ox::TIOParamsVals params;
  int quality = 40;
  for (auto _ : state) {
    params.JpegQuality = quality = quality == 40 ? 41 : 40;
    gfx::TDib result;
    benchmark::DoNotOptimize(ox::RunParamsPreview(region, 6000, 4000, ox::oxffJPEG, params, result));
  }
}
BENCHMARK(BM_PreviewEncodeDecode)->Unit(benchmark::kMillisecond);

// What the user waits for when the quality slider moves: the whole handler of the dialog, with the result
// view taking the decoded picture.
void BM_DialogQualityChange(benchmark::State& state) {
  gfx::TDib picture = BigPicture();
  ox::TOrvexIO io;
  io.SetAttachedBitmap(&picture);
  io.PreviewsParams = ox::ioppDefaultLockPreview;
  ox::TfIOPreviews dialog(io);
  dialog.SelectPages(ox::ppfJPEG);
  int quality = 40;
  for (auto _ : state) {
    dialog.Jpeg.QualityBar->setValue(quality = quality == 40 ? 41 : 40);
    QApplication::processEvents();
  }
}
BENCHMARK(BM_DialogQualityChange)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
