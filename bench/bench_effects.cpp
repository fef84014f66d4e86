// Benchmark: relief, lens, wave and morphology on a 2048 x 2048 picture, and the 2-D transform against
// FFTW3's single-precision one (the ratio is reported as the counter "ours_per_fftw").
#include <benchmark/benchmark.h>

#include <chrono>
#include <complex>
#include <random>
#include <vector>

#include "imaging/proc/oxeffects.h"
#include "imaging/proc/oxfft.h"

#ifdef VANTREL_HAVE_FFTW3
#include <fftw3.h>
#endif

namespace {

constexpr int kSide = 2048;

const gfx::TDib& Picture() {
  // Built once on the first call and shared by every benchmark; the fixed seed makes each run draw
  // the same picture.
  static const gfx::TDib pic = [] {
    gfx::TDib d(kSide, kSide, gfx::TPixelFormat::pf24bit);
    std::mt19937 rng(1);
    for (int y = 0; y < kSide; ++y) {
      uint8_t* r = d.ScanLine(y);
      for (int x = 0; x < kSide; ++x) {
        // The top four bits of the 32-bit generator's output, so n is 0 to 15, a small noise added
        // to each channel.
        const int n = int(rng() >> 28);
        // Gradients in stripes that wrap at 255; e.g. x = 100 and n = 5 give 100 / 24 + 5 = 9 in
        // the first channel.
        r[3 * x] = uint8_t((x / 24 + n) & 255);
        r[3 * x + 1] = uint8_t((y / 16 + n) & 255);
        r[3 * x + 2] = uint8_t(((x + y) / 40 + n) & 255);
      }
    }
    return d;
  }();
  return pic;
}

// Each iteration works on a fresh copy; the copy is excluded from the timing.
template <class Op>
void Run(benchmark::State& state, Op op) {
  gfx::TDib work;
  for (auto _ : state) {
    state.PauseTiming();
    // The operations change the picture in place, so each iteration restores the untouched copy;
    // without it every pass would work on the previous one's output.
    work = Picture();
    state.ResumeTiming();
    op(work);
    benchmark::DoNotOptimize(work.Bits());
  }
}

void BM_BumpMap(benchmark::State& s) {
  Run(s, [](gfx::TDib& d) { ox::BumpMap(d, 0, 0, kSide, kSide, 1000, 900, 800, 800, 0xFFE0C0, 40); });
}
void BM_Lens(benchmark::State& s) {
  Run(s, [](gfx::TDib& d) { ox::Lens(d, 1024, 1024, 1800, 1600, 1.8); });
}
void BM_Wave(benchmark::State& s) {
  Run(s, [](gfx::TDib& d) { ox::Wave(d, 12, 40, 30, false); });
}
void BM_MorphOpening3(benchmark::State& s) {
  Run(s, [](gfx::TDib& d) { ox::MorphFilter(d, 3, int(ox::TMorphKind::Opening), 0, 0, kSide, kSide); });
}
void BM_FtImageColour(benchmark::State& s) {
  ox::TOXFtImage ft;
  for (auto _ : s) benchmark::DoNotOptimize(ft.BuildFT(Picture(), ox::TOXFtImage::ModeColour));
}

std::vector<std::complex<float>> Plane() {
  // 2048 * 2048 = 4,194,304 values of 8 bytes each, about 32 MiB.
  std::vector<std::complex<float>> p(size_t(kSide) * kSide);
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> v(-1, 1);
  for (auto& c : p) c = {v(rng), v(rng)};
  return p;
}

void BM_FFT2D_Own(benchmark::State& s) {
  std::vector<std::complex<float>> p = Plane();
  for (auto _ : s) {
    // Transformed in place with no reset, so each iteration works on the previous iteration's
    // output.
    ox::FFT2D(p.data(), kSide, false);
    benchmark::DoNotOptimize(p.data());
  }
}

#ifdef VANTREL_HAVE_FFTW3
void BM_FFT2D_FFTW(benchmark::State& s) {
  std::vector<std::complex<float>> p = Plane(), keep = p;
  // std::complex<float> has the same layout as two floats, which is what fftwf_complex is.
  auto* data = reinterpret_cast<fftwf_complex*>(p.data());
  // Planned once, outside the timing, with measurement: FFTW at its best.
  fftwf_plan plan = fftwf_plan_dft_2d(kSide, kSide, data, data, FFTW_FORWARD, FFTW_MEASURE);
  // Planning with FFTW_MEASURE overwrites the array, so the random plane is restored before
  // timing.
  p = keep;
  for (auto _ : s) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(p.data());
  }
  fftwf_destroy_plan(plan);
}

// Both transforms in turn in the same run; the counter is our time over FFTW's.
void BM_FFT2D_Ratio(benchmark::State& s) {
  std::vector<std::complex<float>> a = Plane(), b = a;
  auto* data = reinterpret_cast<fftwf_complex*>(b.data());
  fftwf_plan plan = fftwf_plan_dft_2d(kSide, kSide, data, data, FFTW_FORWARD, FFTW_MEASURE);
  // The planner has overwritten b, so it gets a's starting values again.
  b = a;
  using Clock = std::chrono::steady_clock;
  Clock::duration own{}, fftw{};
  for (auto _ : s) {
    // Timed by hand so the two transforms can be measured apart within one iteration, each on its
    // own buffer.
    auto t0 = Clock::now();
    ox::FFT2D(a.data(), kSide, false);
    auto t1 = Clock::now();
    fftwf_execute(plan);
    auto t2 = Clock::now();
    own += t1 - t0;
    fftw += t2 - t1;
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
  }
  fftwf_destroy_plan(plan);
  // Above 1 means ours is slower; e.g. 120 ms against 40 ms gives 3.
  s.counters["ours_per_fftw"] = double(own.count()) / double(fftw.count());
}
BENCHMARK(BM_FFT2D_FFTW)->Unit(benchmark::kMillisecond);
// A fixed five iterations, since each one runs both full transforms.
BENCHMARK(BM_FFT2D_Ratio)->Unit(benchmark::kMillisecond)->Iterations(5);
#endif

}  // namespace

BENCHMARK(BM_BumpMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MorphOpening3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FtImageColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FFT2D_Own)->Unit(benchmark::kMillisecond);
