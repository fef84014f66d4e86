// Every operation that splits its rows over the worker pool gives the same pixels and the same progress
// reports with one worker as with several, at every picture size.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "imaging/model/oxthreadpool.h"
#include "imaging/proc/oxcolourops.h"
#include "imaging/proc/oxeffects.h"
#include "imaging/proc/oxgeometry.h"
#include "imaging/proc/oxresample.h"

namespace {

using gfx::TDib;
using gfx::TPixelFormat;
using namespace ox;

// Noise over gradients, so that both smooth areas and edges occur even in small pictures.
TDib Noise(int w, int h, TPixelFormat format, unsigned seed) {
  // Each byte is (b x 5 + y x 9 + the top five bits of the generator's 32-bit output) masked to 0
  // ... 255, which puts a gradient of 0 ... 31 noise under it. For example, byte 2 of row 1 gets
  // 10 + 9 + noise, so 19 ... 50. The bytes are written raw, so the same routine fills 24-bit and
  // 1-bit pictures.
  TDib d(w, h, format);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int64_t b = 0; b < d.RowLength(); ++b) d.ScanLine(y)[b] = uint8_t((b * 5 + y * 9 + (rng() >> 27)) & 0xFF);
  return d;
}

// What one run leaves behind: the picture after the operation, the operation's own result, and
// every percent it reported, in order, so that two runs can be compared field by field.
struct TOutcome {
  TDib dib;
  bool done = false;
  std::vector<int> progress;
};

// One operation: it changes `d` (or replaces it) and reports progress through `p`.
struct TOperation {
  std::string name;
  // The format of the noise picture the operation starts from. 1-bit entries exercise the bilevel
  // paths.
  TPixelFormat format;
  std::function<bool(TDib& d, const TProcProgress& p)> run;
};

// Builds the list of cases that the test runs on every size in kSizes. Each lambda owns its
// parameters by value, so the list can be called repeatedly with fresh pictures.
std::vector<TOperation> Operations() {
  const TPixelFormat rgb = TPixelFormat::pf24bit, bits = TPixelFormat::pf1bit;
  auto whole = [](const TDib& d) { return WholeOf(d); };
  // Part of the picture, so that bands of a region start away from row 0.
  auto inner = [](const TDib& d) { return gfx::TRect{d.Width() / 4, d.Height() / 3, d.Width(), d.Height()}; };
  std::vector<TOperation> ops;
  // Steps through every filter value from rfTriangle to rfFastLinear inclusive, as integers,
  // giving each three cases: down, up and bilevel.
  for (int f = rfTriangle; f <= rfFastLinear; ++f) {
    const auto filter = TResampleFilter(f);
    const std::string n = "Resample" + std::to_string(f);
    ops.push_back({n + "Down", rgb, [filter](TDib& d, const TProcProgress& p) {
                     TDib out;
                     // std::max(1, ...) keeps the target at least one pixel. For a 1 x 1 source, 1
                     // x 2 / 5 is 0 and becomes 1.
                     const bool ok = Resample(d, out, std::max(1, d.Width() * 2 / 5), std::max(1, d.Height() / 3), filter, p);
                     // The output is copied back whether or not Resample succeeded, so both runs
                     // are compared on whatever it produced.
                     d = out;
                     return ok;
                   }});
    ops.push_back({n + "Up", rgb, [filter](TDib& d, const TProcProgress& p) {
                     TDib out;
                     // The + 1 makes the picture grow even from width or height 1. For width 1, 1
                     // x 7 / 3 + 1 gives 3.
                     const bool ok = Resample(d, out, d.Width() * 7 / 3 + 1, d.Height() * 5 / 2 + 1, filter, p);
                     d = out;
                     return ok;
                   }});
    ops.push_back({n + "Bilevel", bits, [filter](TDib& d, const TProcProgress& p) {
                     TDib out;
                     const bool ok = Resample(d, out, d.Width() * 3 / 2 + 1, std::max(1, d.Height() * 2 / 3), filter, p);
                     d = out;
                     return ok;
                   }});
  }
  // Without progress the passes run block by block.
  for (bool up : {false, true})
    ops.push_back({up ? "BlocksUp" : "BlocksDown", rgb, [up](TDib& d, const TProcProgress&) {
                     TDib out;
                     const int w = up ? d.Width() * 2 + 1 : std::max(1, d.Width() / 3);
                     const int h = up ? d.Height() * 3 + 1 : std::max(1, d.Height() * 2 / 7);
                     // No progress argument is passed here, so the block-by-block path is the one
                     // compared.
                     const bool ok = Resample(d, out, w, h, rfLanczos3);
                     d = out;
                     return ok;
                   }});
  ops.push_back({"FastLinearAlpha", rgb, [](TDib& d, const TProcProgress&) {
                   // The output is 2w + 1 by h / 2 + 1 in 24 bits. Because of the &&
                   // short-circuit, d is replaced only when FastLinearAlpha returns true.
                   TDib out(d.Width() * 2 + 1, d.Height() / 2 + 1, TPixelFormat::pf24bit);
                   // The first channel bytes as one plane of width 3w.
                   return FastLinearAlpha(d.ScanLine(0), d.Width() * 3, d.Height(), d.RowStride(), out.ScanLine(0),
                                          out.Width() * 3, out.Height(), out.RowStride()) &&
                          (d = out, true);
                 }});
  // Right angles alongside arbitrary and negative ones.
  for (double angle : {90.0, 180.0, 270.0, 17.0, -33.5, 123.0})
    for (bool antialias : {true, false}) {
      // The name uses the angle x 10, truncated: -33.5 gives "Rotate-335" and 17 gives
      // "Rotate170".
      const std::string n = "Rotate" + std::to_string(int(angle * 10)) + (antialias ? "Smooth" : "");
      ops.push_back({n, rgb, [=](TDib& d, const TProcProgress& p) { return Rotate(d, angle, antialias, 0x345678, p); }});
      // Only the antialiased pass adds a bilevel case, so each angle is tried once in 1 bit, with
      // fill 0.
      if (antialias) ops.push_back({n + "Bilevel", bits, [=](TDib& d, const TProcProgress& p) { return Rotate(d, angle, true, 0, p); }});
    }
  // inner starts at (w / 4, h / 3). For 1 x 17 that is (0, 5), so the region's bands begin partway
  // down.
  ops.push_back({"Gray", rgb, [=](TDib& d, const TProcProgress& p) { return ConvertToGray(d, inner(d), nullptr, p); }});
  ops.push_back({"Negative", rgb, [=](TDib& d, const TProcProgress& p) { return Negative(d, inner(d), nullptr, p); }});
  ops.push_back({"NegativeBilevel", bits, [=](TDib& d, const TProcProgress& p) { return Negative(d, inner(d), nullptr, p); }});
  ops.push_back({"Contrast", rgb, [=](TDib& d, const TProcProgress& p) { return Contrast(d, whole(d), 42, 90, 130, 70, nullptr, p); }});
  ops.push_back({"AddRGB", rgb, [=](TDib& d, const TProcProgress& p) { return AddRGB(d, inner(d), 30, -40, 7, nullptr, p); }});
  ops.push_back({"AdjustHSL", rgb, [=](TDib& d, const TProcProgress& p) { return AdjustHSL(d, whole(d), 25, -15, 10, nullptr, p); }});
  ops.push_back({"AdjustHSV", rgb, [=](TDib& d, const TProcProgress& p) { return AdjustHSV(d, inner(d), -40, 20, -5, nullptr, p); }});
  ops.push_back({"Threshold", rgb, [=](TDib& d, const TProcProgress& p) {
                   return Threshold(d, whole(d), 0x404040, 0xB0B0B0, 0x101010, 0xF0F0F0, nullptr, p);
                 }});
  ops.push_back({"StretchLevels", rgb, [=](TDib& d, const TProcProgress& p) { return StretchLevels(d, whole(d), 0x202020, 0xD0D0D0, nullptr, p); }});
  ops.push_back({"Equalize", rgb, [=](TDib& d, const TProcProgress& p) { return Equalize(d, inner(d), nullptr, p); }});
  ops.push_back({"UserFilter", rgb, [=](TDib& d, const TProcProgress& p) {
                   TUserFilter k;
                   k.Weights = {-1, -2, 3, 4, 9, -6, 1, 2, -1};
                   k.Divisor = 5;
                   return ApplyFilter(d, inner(d), k, nullptr, p);
                 }});
  // Window sizes from none to wider than the border, with and without thinning and hysteresis.
  struct TEdgeCase {
    int window, thin;
    bool hysteresis;
    double smoothing, ratio;
  };
  constexpr TEdgeCase kEdges[] = {{5, 1, true, 0.9, 0.9}, {1, 0, false, 0.5, 0.7}, {13, 3, true, 0.8, 0.95},
                                  {60, 2, false, 0.95, 0.5}};
  // Each edge case becomes its own operation, named by window and thin count, so a failure points
  // at one parameter set.
  for (const TEdgeCase& e : kEdges)
    ops.push_back({"EdgeDetect" + std::to_string(e.window) + "_" + std::to_string(e.thin), rgb,
                   [e](TDib& d, const TProcProgress& p) {
                     return EdgeDetect(d, e.window, e.thin, e.hysteresis, e.smoothing, e.ratio, p);
                   }});
  ops.push_back({"BumpMap", rgb, [](TDib& d, const TProcProgress& p) {
                   // The bump region runs from (1, 1) to the far edges, with the light placed near
                   // the middle.
                   return BumpMap(d, 1, 1, d.Width(), d.Height(), d.Width() / 3, d.Height() / 2, d.Width() / 2 + 1,
                                  d.Height() / 2 + 1, 0x80C0FF, 40, p);
                 }});
  ops.push_back({"Lens", rgb, [](TDib& d, const TProcProgress& p) {
                   return Lens(d, d.Width() / 2, d.Height() / 2, d.Width() * 3 / 4 + 2, d.Height() * 3 / 4 + 2, 1.7, p);
                 }});
  ops.push_back({"Wave", rgb, [](TDib& d, const TProcProgress& p) { return Wave(d, 4, 9, 40, false, p); }});
  ops.push_back({"WaveReflective", rgb, [](TDib& d, const TProcProgress& p) { return Wave(d, 3, 7, 10, true, p); }});
  // Kinds 0 ... 3 are run on a region that starts at row 1 and stops one row short of the bottom.
  for (int kind = 0; kind < 4; ++kind)
    ops.push_back({"Morph" + std::to_string(kind), rgb, [kind](TDib& d, const TProcProgress& p) {
                     return MorphFilter(d, 3, kind, 1, 0, d.Width(), d.Height() - 1, p);
                   }});
  return ops;
}

// Runs one operation on a copy of src with a pool of `threads` workers in place for the call.
// Every progress value is recorded in order.
TOutcome RunWith(int threads, const TOperation& op, const TDib& src) {
  const TOXThreadPool::TScopedPool pool(threads);
  TOutcome o;
  o.dib = src;
  // The progress callback checks the thread it is called on, so a report made from a worker fails
  // the test, not only a wrong value.
  o.done = op.run(o.dib, [&](int percent) {
    // Reports reach the caller's thread only.
    EXPECT_LT(TOXThreadPool::CurrentWorker(), 0);
    o.progress.push_back(percent);
  });
  return o;
}

// Compares size, format and then only the bytes each row uses, so row padding is left out. A
// 37-wide 24-bit row compares 111 bytes.
bool SameBytes(const TDib& a, const TDib& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  const int64_t used = (int64_t(a.Width()) * a.BitsPerPixel() + 7) / 8;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), size_t(used)) != 0) return false;
  return true;
}

// 1 x 1, single rows and columns, sizes that are no multiple of the 3-worker pool's 12 bands, and one
// with more rows than bands.
constexpr int kSizes[][2] = {{1, 1}, {1, 17}, {19, 1}, {2, 2}, {37, 29}, {5, 61}, {64, 3}, {23, 50}};

TEST(ParallelIdentity, OneWorkerAndSeveralGiveTheSamePixelsAndProgress) {
  for (const TOperation& op : Operations())
    for (const auto& size : kSizes) {
      SCOPED_TRACE(op.name + " " + std::to_string(size[0]) + "x" + std::to_string(size[1]));
      // The seed comes from the size (37 x 29 gives 37 x 131 + 29 = 4876). Both runs start from
      // the same src, so any difference comes from the worker count.
      const TDib src = Noise(size[0], size[1], op.format, unsigned(size[0] * 131 + size[1]));
      // One worker against three. The three-worker run splits rows into 12 bands.
      const TOutcome one = RunWith(1, op, src), several = RunWith(3, op, src);
      EXPECT_EQ(one.done, several.done);
      EXPECT_TRUE(SameBytes(one.dib, several.dib));
      EXPECT_EQ(one.progress, several.progress);
    }
}

}  // namespace
