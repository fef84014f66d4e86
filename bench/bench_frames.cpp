// Animated files: every frame of a 500-frame 320 x 240 GIF composed (what the grid loads) beside ImageMagick's
// `convert -coalesce` to PPM frames, the first frame as the main window shows it, every frame of a 300-frame
// 640 x 480 film beside ffmpeg's own PPM frames, and the peak memory of playing a 2000-frame GIF through.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "imaging/io/GIFFrames.h"
#include "imaging/io/VideoFrames.h"
#include "imaging/io/oxio.h"
#include "imaging/io/oxframes.h"
#include "platform/video/VideoReader.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("vantrel-bench-frames-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

struct TCleanUp {
  ~TCleanUp() { fs::remove_all(Folder()); }
} cleanUp;

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0; }

// ffmpeg's test pattern (moving parts, a palette per frame): `frames` frames of w x h, made once.
std::string MadeFile(const std::string& name, int frames, int w, int h, const std::string& codec) {
  const std::string path = (Folder() / name).string();
  if (!fs::exists(path)) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    const std::string cmd = "ffmpeg -v quiet -y -f lavfi -i testsrc=size=" + size + ":rate=25 -frames:v " +
                            std::to_string(frames) + " " + codec + " '" + path + "'";
    if (std::system(cmd.c_str()) != 0) return {};
  }
  return path;
}

std::string Gif500() { return MadeFile("500.gif", 500, 320, 240, ""); }

// Every frame composed and made a 24-bit picture, as the grid's loader stores them.
void BM_Gif500AllFrames(benchmark::State& state) {
  const std::string gif = Have("ffmpeg") ? Gif500() : "";
  if (gif.empty()) return state.SkipWithError("ffmpeg missing");
  gfx::TDib picture;
  ox::TOXMask alpha;
  for (auto _ : state) {
    ox::TFrameSequence frames(ox::TGifFrameSource::Open(gif), 0);
    std::string reason;
    for (int i = 0; i < frames.FrameCount(); ++i) {
      const ox::TComposedFrame* f = frames.Frame(i, reason);
      if (!f) return state.SkipWithError(reason.c_str());
      ox::TFrameSequence::ToPicture(*f, picture, alpha);
    }
    benchmark::DoNotOptimize(picture.Bits());
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * 500, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Gif500AllFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Gif500CoalesceToPpm(benchmark::State& state) {
  const std::string gif = Have("ffmpeg") && Have("convert") ? Gif500() : "";
  if (gif.empty()) return state.SkipWithError("ffmpeg or convert missing");
  const fs::path out = Folder() / "coalesced";
  fs::create_directories(out);
  const std::string cmd = "convert '" + gif + "' -coalesce '" + (out / "f%03d.ppm").string() + "'";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
  fs::remove_all(out);
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * 500, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Gif500CoalesceToPpm)->Unit(benchmark::kMillisecond)->UseRealTime();

// What opening the GIF in the main window costs before its first frame shows: the picture read, the frames
// indexed, the first composed and made the view's picture.
void BM_Gif500FirstFrameShown(benchmark::State& state) {
  const std::string gif = Have("ffmpeg") ? Gif500() : "";
  if (gif.empty()) return state.SkipWithError("ffmpeg missing");
  gfx::TDib dib;
  ox::TOXMask alpha;
  for (auto _ : state) {
    ox::TOrvexIO io;
    io.SetAttachedBitmap(&dib);
    io.LoadFromFile(gif);
    ox::TFrameSequence frames(ox::OpenFrameSource(gif));
    std::string reason;
    const ox::TComposedFrame* f = frames.Frame(0, reason);
    if (!f) return state.SkipWithError(reason.c_str());
    ox::TFrameSequence::ToPicture(*f, dib, alpha);
    benchmark::DoNotOptimize(dib.Bits());
  }
}
BENCHMARK(BM_Gif500FirstFrameShown)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string Film300() { return MadeFile("300.avi", 300, 640, 480, "-c:v mpeg4 -q:v 4"); }

void BM_Film300AllFrames(benchmark::State& state) {
  const std::string film = Have("ffmpeg") && platform::VideoBuilt() ? Film300() : "";
  if (film.empty()) return state.SkipWithError("ffmpeg or the video module missing");
  gfx::TDib picture;
  ox::TOXMask alpha;
  for (auto _ : state) {
    std::string reason;
    auto source = ox::TVideoFrameSource::Open(std::make_unique<ox::TOXFileStream>(film, ox::fmOpenRead), reason);
    if (!source) return state.SkipWithError(reason.c_str());
    ox::TFrameSequence frames(std::move(source), 0);
    for (int i = 0; i < frames.FrameCount(); ++i) {
      const ox::TComposedFrame* f = frames.Frame(i, reason);
      if (!f) return state.SkipWithError(reason.c_str());
      ox::TFrameSequence::ToPicture(*f, picture, alpha);
    }
    benchmark::DoNotOptimize(picture.Bits());
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * 300, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Film300AllFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Film300FfmpegPpm(benchmark::State& state) {
  const std::string film = Have("ffmpeg") ? Film300() : "";
  if (film.empty()) return state.SkipWithError("ffmpeg missing");
  const std::string cmd = "ffmpeg -v quiet -i '" + film + "' -f image2pipe -vcodec ppm - > /dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * 300, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Film300FfmpegPpm)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peak memory of a process that opens a 2000-frame GIF and plays it through twice as the main window's player
// does (its store of composed frames at the default budget), beside one that only reads the file's index.
int64_t PeakKiB(const std::string& gif, bool play) {
  const pid_t child = fork();
  if (child == 0) {
    ox::TFrameSequence frames(ox::TGifFrameSource::Open(gif));
    std::string reason;
    for (int round = 0; round < 2 && play; ++round)
      for (int i = 0; i < frames.FrameCount(); ++i)
        if (!frames.Frame(i, reason)) _exit(1);
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return usage.ru_maxrss;
}

void BM_Gif2000PlayPeakMemory(benchmark::State& state) {
  const std::string gif = Have("ffmpeg") ? MadeFile("2000.gif", 2000, 320, 240, "") : "";
  if (gif.empty()) return state.SkipWithError("ffmpeg missing");
  int64_t played = 0, indexed = 0;
  for (auto _ : state) {
    played = PeakKiB(gif, true);
    indexed = PeakKiB(gif, false);
  }
  if (played < 0 || indexed < 0) return state.SkipWithError("the playing process failed");
  state.counters["peak_MiB"] = double(played) / 1024;
  state.counters["index_only_MiB"] = double(indexed) / 1024;
  state.counters["store_budget_MiB"] = double(ox::TFrameSequence::kDefaultBudgetBytes >> 20);
}
BENCHMARK(BM_Gif2000PlayPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
