// Benchmark: the magic wand on a 6000x4000 photo-like picture with a large even sky, and a 2000-point lasso's mask.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "imaging/model/oxmask.h"
#include "imaging/view/OrvexMagicWand.h"

namespace {

constexpr int kW = 6000, kH = 4000;

// An even sky over the top 60 %, under it a noisy landscape whose skyline wanders.
const gfx::TDib& Photo() {
  static const gfx::TDib pic = [] {
    gfx::TDib d(kW, kH, gfx::TPixelFormat::pf24bit);
    std::mt19937 rng(7);
    for (int y = 0; y < kH; ++y) {
      uint8_t* r = d.ScanLine(y);
      for (int x = 0; x < kW; ++x, r += 3) {
        const int skyline = int(kH * 0.6 + 200 * std::sin(x / 300.0));
        if (y < skyline) {
          r[0] = 230, r[1] = 180, r[2] = 120;
        } else {
          const uint8_t n = uint8_t(rng() >> 27);
          r[0] = uint8_t(40 + n), r[1] = uint8_t(90 + (x + y) % 64), r[2] = uint8_t(60 + n);
        }
      }
    }
    return d;
  }();
  return pic;
}

void BM_MagicWandSky(benchmark::State& state) {
  const gfx::TDib& pic = Photo();
  size_t points = 0;
  for (auto _ : state) {
    std::vector<ox::TOXPoint> outline = ox::MagicWandOutline(pic, 3000, 500, {});
    points = outline.size();
    benchmark::DoNotOptimize(outline.data());
  }
  state.counters["outline points"] = double(points);
}
BENCHMARK(BM_MagicWandSky)->Unit(benchmark::kMillisecond);

void BM_LassoMask(benchmark::State& state) {
  // A wobbly freehand loop over most of the picture.
  std::vector<ox::TOXPoint> lasso;
  std::mt19937 rng(3);
  for (int i = 0; i < 2000; ++i) {
    const double a = 2 * std::numbers::pi * i / 2000;
    const double r = 1700 + int(rng() % 200);
    lasso.push_back({int(kW / 2 + 1.5 * r * std::cos(a)), int(kH / 2 + r * std::sin(a))});
  }
  ox::TOXMask mask;
  mask.Allocate(kW, kH, 1);
  for (auto _ : state) {
    mask.FillPolygons(1, lasso);
    benchmark::DoNotOptimize(mask.Data.data());
  }
}
BENCHMARK(BM_LassoMask)->Unit(benchmark::kMillisecond);

}  // namespace
