// Camera RAW: opening a 12-megapixel DNG by its embedded full-size preview against the full demosaiced decode.
#include <benchmark/benchmark.h>

#include "imaging/io/oxio.h"
#include "imaging/io/oxmodernformats.h"
#include "tests/support/DngSample.h"

using namespace ox;

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr int kPreviewQuality = 90;

// Built once: a 4000 x 3000 gradient encoded in memory as a quality-90 JPEG, then wrapped by
// MakeDng as the DNG's full-size preview.
const std::vector<uint8_t>& Dng() {
  static const std::vector<uint8_t> file = [] {
    gfx::TDib preview(kWidth, kHeight, gfx::TPixelFormat::pf24bit);
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* p = preview.ScanLine(y);
      for (int x = 0; x < kWidth; ++x, p += 3)
        p[0] = uint8_t(y * 255 / kHeight), p[1] = 128, p[2] = uint8_t(x * 255 / kWidth);
    }
    TOrvexIO io;
    io.SetAttachedBitmap(&preview);
    io.Params.JpegQuality = kPreviewQuality;
    TOXMemoryStream jpeg;
    io.SaveToStreamFormat(jpeg, oxffJPEG);
    return dngsample::MakeDng(jpeg.Bytes(), kWidth, kHeight, 1, kWidth, kHeight);
  }();
  return file;
}

void Open(benchmark::State& state, bool full) {
  // When the RAW format is not registered there is nothing to open, so the benchmark is skipped.
  if (!FindFormatById(oxffRAW)) {
    state.SkipWithError("built without LibRaw");
    return;
  }
  const std::vector<uint8_t>& file = Dng();
  for (auto _ : state) {
    // The copy into the stream stands for the file read, which is not what is measured.
    state.PauseTiming();
    // A fresh stream each iteration, so every load reads from the start of the data.
    TOXMemoryStream s(file);
    state.ResumeTiming();
    gfx::TDib dib;
    TOrvexIO io;
    io.SetAttachedBitmap(&dib);
    // The only difference between the two benchmarks: the embedded preview or the full decode.
    io.Params.RawFullDecode = full;
    io.LoadFromStreamFormat(s, oxffRAW);
    // A load counts as failed when it is aborted or the picture does not come back 4000 pixels
    // wide.
    if (io.Aborted || dib.Width() != kWidth) state.SkipWithError("the DNG did not open");
    benchmark::DoNotOptimize(dib.ScanLine(0));
  }
}

void BM_RawEmbeddedPreview(benchmark::State& state) { Open(state, false); }
void BM_RawFullDecode(benchmark::State& state) { Open(state, true); }
BENCHMARK(BM_RawEmbeddedPreview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFullDecode)->Unit(benchmark::kMillisecond);

}  // namespace
