// Colour management's cost: a 24-megapixel picture and a full-HD view frame converted out of a wide-gamut
// profile (compare with bench_jpegpng's BM_JpegReader, the decode of the same size).
#include <benchmark/benchmark.h>

#include "imaging/proc/oxcolourmanage.h"
#include "tests/support/WideGamutProfile.h"

namespace {

gfx::TDib Gradient(int w, int h) {
  gfx::TDib dib(w, h, gfx::TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = dib.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x + y);
  }
  return dib;
}

void Convert(benchmark::State& state, int w, int h) {
  const std::vector<uint8_t> profile = testsupport::WideGamutProfile();
  const auto transform = platform::TransformToDisplay(profile);
  if (!transform) {
    state.SkipWithError("built without Little CMS 2");
    return;
  }
  gfx::TDib dib = Gradient(w, h);
  for (auto _ : state) {
    ox::ApplyColourTransform(dib, transform.get());
    benchmark::DoNotOptimize(dib.Bits());
  }
}

void BM_ColourManagePicture24MP(benchmark::State& state) { Convert(state, 6000, 4000); }
BENCHMARK(BM_ColourManagePicture24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColourManageFrameFullHD(benchmark::State& state) { Convert(state, 1920, 1080); }
BENCHMARK(BM_ColourManageFrameFullHD)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
