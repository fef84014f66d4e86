// Benchmark: the viewer's own paths on a 24-megapixel photo: open to first paint, the filtered fitted frame,
// a zoom step and a scroll step, and the peak memory of opening the picture.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "bench/ViewLayout.h"
#include "imaging/io/oxio.h"
#include "imaging/model/Rounding.h"
#include "imaging/model/oxholder.h"
#include "imaging/view/OrvexRender.h"
#include "imaging/view/OrvexView.h"
#include "platform/system/SystemDouble.h"

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr int kPicW = 6000, kPicH = 4000;

// Smooth gradients and soft shapes with a little sensor-like noise: compresses as a photo does.
gfx::TDib PhotoLike() {
  gfx::TDib d(kPicW, kPicH, gfx::TPixelFormat::pf24bit);
  std::mt19937 rng(7);
  std::normal_distribution<float> noise(0.0f, 3.0f);
  for (int y = 0; y < kPicH; ++y) {
    uint8_t* r = d.ScanLine(y);
    for (int x = 0; x < kPicW; ++x, r += 3) {
      const double fx = x / double(kPicW), fy = y / double(kPicH);
      const double wave = 40 * std::sin(fx * 9 + std::cos(fy * 7) * 2) * std::cos(fy * 5);
      const double v[3] = {90 + 100 * fy + wave, 60 + 120 * fx - wave / 2, 140 - 80 * fx * fy + wave / 3};
      for (int c = 0; c < 3; ++c) r[c] = uint8_t(std::clamp(v[c] + noise(rng), 0.0, 255.0));
    }
  }
  return d;
}

// The test JPEG (quality 90), written once by a child process so that the picture it is made from never
// counts in this process's peak memory.
const std::string& PhotoFile() {
  static const std::string path = [] {
    const auto dir = std::filesystem::temp_directory_path() / ("vantrel-bench-viewer-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "photo.jpg").string();
    const pid_t child = fork();
    if (child == 0) {
      gfx::TDib pic = PhotoLike();
      ox::TOrvexIO io;
      io.SetAttachedBitmap(&pic);
      io.Params.JpegQuality = 90;
      io.SaveToFile(file);
      _exit(io.Aborted ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "bench_viewer: cannot write %s\n", file.c_str());
      std::exit(1);
    }
    std::atexit([] { std::filesystem::remove_all(std::filesystem::path(PhotoFile()).parent_path()); });
    return file;
  }();
  return path;
}

// What the view gives the I/O component: its picture and its alpha plane.
class THolder : public ox::TOXImageHolder {
 public:
  gfx::TDib Picture;
  ox::TOXMask Alpha;
  gfx::TDib* HolderBitmap() override { return &Picture; }
  ox::TOXMask* HolderAlphaMask() override { return &Alpha; }
  gfx::TColor HolderBackground() const override { return 0; }
  void SetHolderBackground(gfx::TColor) override {}
  int HolderDpiX() const override { return 96; }
  int HolderDpiY() const override { return 96; }
  void SetHolderResolution(int, int) override {}
  void HolderImageChanged() override {}
};

void Open(THolder& h) {
  ox::TOrvexIO io;
  io.SetAttachedOrvex(&h);
  io.LoadFromFile(PhotoFile());
  if (io.Aborted || h.Picture.Width() != kPicW) std::abort();
}

double FitZoom(const gfx::TDib& pic) { return std::min(kH / (pic.Height() / 100.0), kW / (pic.Width() / 100.0)); }

// The view's layout for a zoom with the picture centred, scrolled to (sx, sy) when it is larger than the
// window (-1: the middle); the filter as the viewer has it by default.
ox::TOXRenderInput Input(const THolder& h, double zoom, int sx, int sy, int filterDelay,
                         const platform::ISystem& sys) {
  const gfx::TDib& pic = h.Picture;
  ox::TOXRenderInput in;
  in.Image = &pic;
  in.Alpha = !h.Alpha.Full && !h.Alpha.Data.empty() ? &h.Alpha : nullptr;
  in.AlphaSizeOk = h.Alpha.Width == pic.Width() && h.Alpha.Height == pic.Height();
  in.System = &sys;
  in.Background = 0x808080;
  in.Center = true;
  in.Filter = ox::rfLanczos3;
  in.FilterDelay = filterDelay;
  benchlayout::CentredLayout(in.Geometry, pic.Width(), pic.Height(), zoom, kW, kH, 0.5, sx, sy);
  return in;
}

long MaxRssKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Peak memory of opening the picture and painting its first frame, above the footprint before: first, so
// that nothing another benchmark allocated has raised the process's peak yet.
void BM_OpenPeakMemory(benchmark::State& state) {
  PhotoFile();
  platform::TRecordingSystem sys;
  gfx::TDib back(kW, kH, gfx::TPixelFormat::pf24bit);
  // An idle window has painted its back buffer before any picture comes: its pages are idle footprint,
  // not the picture's (untouched, the buffer's first frame counted 8 MB against the picture).
  std::memset(back.Bits(), 0x80, back.ByteSize());
  const long idle = MaxRssKiB();
  long opened = idle, peak = idle;
  for (auto _ : state) {
    THolder h;
    Open(h);
    opened = MaxRssKiB();
    ox::RenderFullInto(back, Input(h, FitZoom(h.Picture), -1, -1, 0, sys));
    peak = MaxRssKiB();
  }
  const double above = double(peak - idle) * 1024.0, picture = double(kPicW) * kPicH * 3;
  state.counters["load_MB"] = double(opened - idle) * 1024.0 / 1e6;
  state.counters["above_idle_MB"] = above / 1e6;
  state.counters["picture_MB"] = picture / 1e6;
  state.counters["ratio"] = above / picture;
}
BENCHMARK(BM_OpenPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Open to first paint: the JPEG loaded through the I/O component, then the fitted frame the user sees first.
// Arg 0: the first picture of the session (the view was at 100 %, so the fit is filtered at once);
// arg 1: a picture opened while the view is fitted (the filter delay draws the nearest stretch first).
void BM_OpenToFirstPaint(benchmark::State& state) {
  PhotoFile();
  platform::TRecordingSystem sys;
  gfx::TDib back(kW, kH, gfx::TPixelFormat::pf24bit);
  const int delay = state.range(0) ? 2 : 0;
  for (auto _ : state) {
    THolder h;
    Open(h);
    ox::RenderFullInto(back, Input(h, FitZoom(h.Picture), -1, -1, delay, sys));
    benchmark::DoNotOptimize(back.Bits());
  }
}
BENCHMARK(BM_OpenToFirstPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The loaded photo, shared by the frame benchmarks.
const THolder& Loaded() {
  static THolder* h = [] {
    auto* p = new THolder;
    Open(*p);
    return p;
  }();
  return *h;
}

// Only the JPEG load, to tell it from the first frame.
void BM_OpenOnly(benchmark::State& state) {
  PhotoFile();
  for (auto _ : state) {
    THolder h;
    Open(h);
    benchmark::DoNotOptimize(h.Picture.Bits());
  }
}
BENCHMARK(BM_OpenOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Times one frame of the loaded picture at `zoom`, drawn as a filter delay of `delay` draws it.
void TimeFrame(benchmark::State& state, double zoom, int delay) {
  platform::TRecordingSystem sys;
  const ox::TOXRenderInput in = Input(Loaded(), zoom, -1, -1, delay, sys);
  gfx::TDib back(kW, kH, gfx::TPixelFormat::pf24bit);
  for (auto _ : state) {
    ox::RenderFullInto(back, in);
    benchmark::DoNotOptimize(back.Bits());
  }
}

// The filtered fitted frame at 1920 x 1080 once the delay has run out.
void BM_FilteredFitFrame(benchmark::State& state) { TimeFrame(state, FitZoom(Loaded().Picture), 0); }
BENCHMARK(BM_FilteredFitFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// One rung of the zoom ladder in from the fit: the delayed filter draws the nearest stretch first.
void BM_ZoomStep(benchmark::State& state) {
  TimeFrame(state, ox::TOrvexView::LadderZoomIn(FitZoom(Loaded().Picture)), 2);
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame at 100 % moved by 16 pixels, back and forth.
void BM_ScrollStep(benchmark::State& state) {
  platform::TRecordingSystem sys;
  const THolder& h = Loaded();
  const ox::TOXRenderInput a = Input(h, 100, 2000, 1500, 0, sys), b = Input(h, 100, 2016, 1500, 0, sys);
  gfx::TDib back(kW, kH, gfx::TPixelFormat::pf24bit);
  bool flip = false;
  for (auto _ : state) {
    ox::RenderFullInto(back, (flip = !flip) ? b : a);
    benchmark::DoNotOptimize(back.Bits());
  }
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
