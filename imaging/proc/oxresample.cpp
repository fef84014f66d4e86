// Separable filtered resampling and the fixed-point fast linear scaler.
#include "imaging/proc/oxresample.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "imaging/model/oxrowbands.h"
#include "imaging/model/oxwideloop.h"
#include "imaging/proc/oxresampleavx2.h"
#include "imaging/proc/oxresamplebyte.h"
#include "platform/gfx/SizeGuard.h"

namespace ox {

namespace {

using gfx::TDib;
using gfx::TPixelFormat;

double Sinc(double x) {
  if (x == 0) return 1;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

// Source positions and weights of every destination index of one axis, flattened so the
// pixel loops only multiply and add.
struct TContribTable {
  std::vector<int64_t> start;  // n_dst + 1 entries into index/weight
  std::vector<int32_t> index;
  std::vector<double> weight;
  // Per destination index: its first source index when its taps are consecutive source indexes (all but
  // the mirrored edges and skipped zero weights), else -1; such taps need no index loads.
  std::vector<int32_t> run;
};

TContribTable BuildContribs(int nSrc, int nDst, TResampleFilter filter) {
  TContribTable t;
  t.start.reserve(size_t(nDst) + 1);
  const double scale = double(nDst) / double(nSrc);
  const double radius = FilterRadius(filter);
  const bool enlarge = scale >= 1;
  const double width = enlarge ? radius : radius / scale;
  for (int i = 0; i < nDst; ++i) {
    t.start.push_back(int64_t(t.index.size()));
    const double center = i / scale;
    const int64_t lo = int64_t(std::floor(center - width));
    const int64_t hi = int64_t(std::ceil(center + width));
    for (int64_t j = lo; j <= hi; ++j) {
      const double w = enlarge ? FilterKernel(filter, center - double(j))
                               : FilterKernel(filter, (center - double(j)) * scale) * scale;
      if (w == 0) continue;
      int64_t k = j < 0 ? -j : (j >= nSrc ? 2 * int64_t(nSrc) - j - 1 : j);
      k = std::clamp<int64_t>(k, 0, nSrc - 1);
      t.index.push_back(int32_t(k));
      t.weight.push_back(w);
    }
  }
  t.start.push_back(int64_t(t.index.size()));
  t.run.assign(size_t(nDst), -1);
  for (int i = 0; i < nDst; ++i) {
    const int64_t s = t.start[size_t(i)], e = t.start[size_t(i) + 1];
    bool consecutive = e > s;
    for (int64_t k = s + 1; k < e && consecutive; ++k) consecutive = t.index[size_t(k)] == t.index[size_t(k) - 1] + 1;
    if (consecutive) t.run[size_t(i)] = t.index[size_t(s)];
  }
  return t;
}

// Reports trunc(k * 100 / total) whenever it changes.
class TProgressMeter {
 public:
  TProgressMeter(const TResampleProgress& cb, int64_t total) : cb_(cb), total_(double(total) + 0.5) {}
  void Step(int64_t k) {
    if (!cb_) return;
    const int per = int(double(k) * 100 / total_);
    if (per != last_) {
      last_ = per;
      cb_(per);
    }
  }

 private:
  const TResampleProgress& cb_;
  double total_;
  int last_ = -1;
};

// Horizontal pass of one row of C-channel bytes.
template <int C, bool Round>
void FilterRow(const uint8_t* in, uint8_t* out, int dw, const TContribTable& t) {
  const int32_t* idx = t.index.data();
  const double* wt = t.weight.data();
  for (int i = 0; i < dw; ++i) {
    double acc[C] = {};
    for (int64_t k = t.start[size_t(i)], e = t.start[size_t(i) + 1]; k < e; ++k) {
      const uint8_t* p = in + int64_t(idx[k]) * C;
      const double w = wt[k];
      for (int c = 0; c < C; ++c) acc[c] += w * p[c];
    }
    for (int c = 0; c < C; ++c) out[int64_t(i) * C + c] = SumToByte<Round>(acc[c]);
  }
}

// The inner loops below are VANTREL_WIDE_LOOP: every sum keeps its one-thread rounding on either build.

// Four channel sums as one vector, so the channels' multiplies and adds are vector operations whether or
// not the compiler would have combined them (it drops the unused fourth and goes scalar otherwise).
typedef double TQuad __attribute__((vector_size(32), aligned(8)));

// Horizontal pass of one 24-bit row. The row is widened to four doubles per pixel first so that
// the three channel sums run as vector operations; each sum still adds in the same order.
VANTREL_WIDE_LOOP
void FilterRowRGB(const uint8_t* in, int sw, double* wide, uint8_t* out, int dw, const TContribTable& t) {
  resample_avx2::WidenRGB(in, sw, wide);
  const int32_t* idx = t.index.data();
  const double* wt = t.weight.data();
  const int64_t* start = t.start.data();
  auto tap = [&](TQuad& acc, int64_t k) { acc += wt[k] * *reinterpret_cast<const TQuad*>(wide + int64_t(idx[k]) * 4); };
  auto store = [&](const TQuad& acc, int i) {
    for (int c = 0; c < 3; ++c) out[int64_t(i) * 3 + c] = SumToByte<false>(acc[c]);
  };
  // Four pixels at a time: their sums are independent, so they fill the adder's latency that one pixel's
  // chain of additions would leave idle. Each chain still adds in its own order.
  int i = 0;
  for (; i + 4 <= dw; i += 4) {
    const int64_t s0 = start[i], s1 = start[i + 1], s2 = start[i + 2], s3 = start[i + 3], e = start[i + 4];
    const int64_t m = std::min({s1 - s0, s2 - s1, s3 - s2, e - s3});
    TQuad a0 = {}, a1 = {}, a2 = {}, a3 = {};
    for (int64_t k = 0; k < m; ++k) {
      tap(a0, s0 + k);
      tap(a1, s1 + k);
      tap(a2, s2 + k);
      tap(a3, s3 + k);
    }
    for (int64_t k = s0 + m; k < s1; ++k) tap(a0, k);
    for (int64_t k = s1 + m; k < s2; ++k) tap(a1, k);
    for (int64_t k = s2 + m; k < s3; ++k) tap(a2, k);
    for (int64_t k = s3 + m; k < e; ++k) tap(a3, k);
    store(a0, i);
    store(a1, i + 1);
    store(a2, i + 2);
    store(a3, i + 3);
  }
  for (; i < dw; ++i) {
    TQuad acc = {};
    for (int64_t k = start[i], e = start[i + 1]; k < e; ++k) tap(acc, k);
    store(acc, i);
  }
}

// FilterRowRGB on two rows at once: both rows share each tap's index and weight loads, and their sums
// add in the order one row's would. wide holds 8 * sw doubles.
VANTREL_WIDE_LOOP
void FilterTwoRowsRGB(const uint8_t* in0, const uint8_t* in1, int sw, double* wide, uint8_t* out0, uint8_t* out1,
                      int dw, const TContribTable& t) {
  double* wide1 = wide + int64_t(sw) * 4;
  resample_avx2::WidenRGB(in0, sw, wide);
  resample_avx2::WidenRGB(in1, sw, wide1);
  const int32_t* idx = t.index.data();
  const double* wt = t.weight.data();
  const int64_t* start = t.start.data();
  auto tap = [&](TQuad& a, TQuad& b, int64_t k) {
    const int64_t at = int64_t(idx[k]) * 4;
    const double w = wt[k];
    a += w * *reinterpret_cast<const TQuad*>(wide + at);
    b += w * *reinterpret_cast<const TQuad*>(wide1 + at);
  };
  auto store = [&](const TQuad& a, const TQuad& b, int i) {
    for (int c = 0; c < 3; ++c) {
      out0[int64_t(i) * 3 + c] = SumToByte<false>(a[c]);
      out1[int64_t(i) * 3 + c] = SumToByte<false>(b[c]);
    }
  };
  // Four pixels whose taps are consecutive source pixels go through pointers that walk the widened rows, no
  // index loaded; the others two at a time through their index lists. Each sum adds the same products in
  // the same order either way.
  const int32_t* run = t.run.data();
  const TQuad* quads = reinterpret_cast<const TQuad*>(wide);
  const int64_t rowStep = sw;  // from a pixel of the first row to the same pixel of the second, in quads
  int i = 0;
  while (i + 2 <= dw) {
    if (i + 4 <= dw && run[i] >= 0 && run[i + 1] >= 0 && run[i + 2] >= 0 && run[i + 3] >= 0) {
      const int64_t s0 = start[i], s1 = start[i + 1], s2 = start[i + 2], s3 = start[i + 3], e = start[i + 4];
      const int64_t m = std::min({s1 - s0, s2 - s1, s3 - s2, e - s3});
      const double *w0 = wt + s0, *w1 = wt + s1, *w2 = wt + s2, *w3 = wt + s3;
      const TQuad *p0 = quads + run[i], *p1 = quads + run[i + 1], *p2 = quads + run[i + 2], *p3 = quads + run[i + 3];
      TQuad a0 = {}, a1 = {}, a2 = {}, a3 = {}, b0 = {}, b1 = {}, b2 = {}, b3 = {};
      for (int64_t k = 0; k < m; ++k) {
        a0 += w0[k] * p0[k], b0 += w0[k] * p0[k + rowStep];
        a1 += w1[k] * p1[k], b1 += w1[k] * p1[k + rowStep];
        a2 += w2[k] * p2[k], b2 += w2[k] * p2[k + rowStep];
        a3 += w3[k] * p3[k], b3 += w3[k] * p3[k + rowStep];
      }
      for (int64_t k = m; k < s1 - s0; ++k) a0 += w0[k] * p0[k], b0 += w0[k] * p0[k + rowStep];
      for (int64_t k = m; k < s2 - s1; ++k) a1 += w1[k] * p1[k], b1 += w1[k] * p1[k + rowStep];
      for (int64_t k = m; k < s3 - s2; ++k) a2 += w2[k] * p2[k], b2 += w2[k] * p2[k + rowStep];
      for (int64_t k = m; k < e - s3; ++k) a3 += w3[k] * p3[k], b3 += w3[k] * p3[k + rowStep];
      store(a0, b0, i);
      store(a1, b1, i + 1);
      store(a2, b2, i + 2);
      store(a3, b3, i + 3);
      i += 4;
      continue;
    }
    const int64_t s0 = start[i], s1 = start[i + 1], e = start[i + 2];
    const int64_t m = std::min(s1 - s0, e - s1);
    TQuad a0 = {}, a1 = {}, b0 = {}, b1 = {};
    for (int64_t k = 0; k < m; ++k) {
      tap(a0, b0, s0 + k);
      tap(a1, b1, s1 + k);
    }
    for (int64_t k = s0 + m; k < s1; ++k) tap(a0, b0, k);
    for (int64_t k = s1 + m; k < e; ++k) tap(a1, b1, k);
    store(a0, b0, i);
    store(a1, b1, i + 1);
    i += 2;
  }
  for (; i < dw; ++i) {
    TQuad a = {}, b = {};
    for (int64_t k = start[i], e = start[i + 1]; k < e; ++k) tap(a, b, k);
    store(a, b, i);
  }
}

// Vertical pass of one destination row: each contributing intermediate row is swept once, adding in the
// same order a per-pixel evaluation would.
VANTREL_WIDE_LOOP
void FilterColumns(const uint8_t* const* rows, const double* weights, int taps, double* acc, uint8_t* out,
                   int64_t n, bool round) {
  std::fill(acc, acc + n, 0.0);
  for (int k = 0; k < taps; ++k) {
    const uint8_t* r = rows[k];
    const double w = weights[k];
    for (int64_t x = 0; x < n; ++x) acc[x] += w * r[x];
  }
  if (round)
    for (int64_t x = 0; x < n; ++x) out[x] = SumToByte<true>(acc[x]);
  else
    for (int64_t x = 0; x < n; ++x) out[x] = SumToByte<false>(acc[x]);
}

// Scratch doubles of the calling thread, kept between bands and calls (not cleared): a fresh block for
// every band of every block cost more in page faults and filling than the filter work of a small band.
double* ThreadScratch(int which, size_t n) {
  thread_local std::vector<double> scratch[2];
  std::vector<double>& v = scratch[which];
  if (v.size() < n) v.resize(n);
  return v.data();
}

// Rows of one pass worth a band: about a pixel of work each.
constexpr int64_t kTapWork = 4;

// Doubles a source pixel of the widened rows takes: four rows of three channels.
constexpr size_t kWideDoubles = 12;

// Destination rows of one block when the passes run block by block.
constexpr int kBlockRows = 32;

// One horizontal row into mid, and one vertical row from the intermediate rows `rowAt` gives.
template <int C, bool Round, class RowOf>
struct TPassRows {
  int sw, dw;
  const TContribTable& tx;
  const TContribTable& ty;
  RowOf& rowOf;

  // Rows from y that one call takes, of the `left` still to do.
  static int HorizontalCount(int left) {
    if (C == 3 && left >= 4 && resample_avx2::Available()) return 4;
    return std::min(2, left);
  }
  // Rows y .. y + count - 1 (count from HorizontalCount) into out, lineLen bytes apart; wide holds
  // kWideDoubles * sw doubles for 24-bit rows.
  void Horizontal(int y, int count, uint8_t* out, double* wide, std::vector<uint8_t> (&scratch)[4]) const {
    if constexpr (C == 3) {
      const int64_t lineLen = int64_t(dw) * 3;
      if (count == 4) {
        const uint8_t* const in[4] = {rowOf(y, scratch[0]), rowOf(y + 1, scratch[1]), rowOf(y + 2, scratch[2]),
                                      rowOf(y + 3, scratch[3])};
        uint8_t* const outs[4] = {out, out + lineLen, out + 2 * lineLen, out + 3 * lineLen};
        resample_avx2::FilterFourRowsRGB(in, sw, wide, outs, dw,
                                         {tx.start.data(), tx.index.data(), tx.weight.data(), tx.run.data()});
      } else if (count == 2)
        FilterTwoRowsRGB(rowOf(y, scratch[0]), rowOf(y + 1, scratch[1]), sw, wide, out, out + int64_t(dw) * 3,
                         dw, tx);
      else
        FilterRowRGB(rowOf(y, scratch[0]), sw, wide, out, dw, tx);
    } else {
      for (int k = 0; k < count; ++k) FilterRow<C, Round>(rowOf(y + k, scratch[0]), out + int64_t(dw) * C * k, dw, tx);
    }
  }
  template <class RowAt>
  void Vertical(int y, RowAt rowAt, std::vector<const uint8_t*>& rows, double* acc, uint8_t* line) const {
    const int64_t k0 = ty.start[size_t(y)], k1 = ty.start[size_t(y) + 1];
    rows.resize(size_t(k1 - k0));
    for (int64_t k = k0; k < k1; ++k) rows[size_t(k - k0)] = rowAt(ty.index[size_t(k)]);
    FilterColumns(rows.data(), ty.weight.data() + k0, int(k1 - k0), acc, line, int64_t(dw) * C, Round);
  }
  // Rows y and y + 1 at once from intermediate rows `stride` bytes apart, `rowAt` giving the first; false,
  // doing nothing, unless both read consecutive rows (all but the mirrored edges) and AVX2 is there.
  template <class RowAt>
  bool VerticalTwo(int y, RowAt rowAt, int64_t stride, uint8_t* lineA, uint8_t* lineB) const {
    if (!resample_avx2::Available()) return false;
    const int r0 = ty.run[size_t(y)], r1 = ty.run[size_t(y) + 1];
    if (r0 < 0 || r1 < r0) return false;
    const int64_t k0 = ty.start[size_t(y)], k1 = ty.start[size_t(y) + 1], k2 = ty.start[size_t(y) + 2];
    resample_avx2::FilterColumnsTwo(rowAt(r0), stride, ty.weight.data() + k0, int(k1 - k0), ty.weight.data() + k1,
                                    r1 - r0, int(k2 - k1), lineA, lineB, int64_t(dw) * C, Round);
    return true;
  }
};

// Both passes over blocks of destination rows: a block's horizontal pass makes only the source rows its
// vertical pass reads, keeping those the block before made. The intermediate picture then never exists
// whole (at a reduction it is as large as the output times the reduction); every row is computed as
// the whole-picture passes compute it.
template <int C, bool Round, class RowOf, class Emit>
bool FilterBlockRange(const TPassRows<C, Round, RowOf>& pass, int dBegin, int dEnd, Emit& emit,
                      const TSourceRows& sourceRows) {
  const int64_t lineLen = int64_t(pass.dw) * C;
  const TContribTable& ty = pass.ty;
  std::vector<uint8_t> mid, line;
  std::vector<const uint8_t*> taps;
  int first = 0, last = -1;  // the source rows mid holds
  for (int d0 = dBegin; d0 < dEnd; d0 += kBlockRows) {
    const int d1 = std::min(dEnd, d0 + kBlockRows);
    const auto taps0 = ty.index.begin() + ty.start[size_t(d0)], taps1 = ty.index.begin() + ty.start[size_t(d1)];
    if (taps0 != taps1) {
      const auto [lo, hi] = std::minmax_element(taps0, taps1);
      const int nFirst = *lo, nLast = *hi;
      // The rows both blocks read move to the front; the rest are made.
      const int kept = nFirst >= first && nFirst <= last ? std::min(last, nLast) - nFirst + 1 : 0;
      if (kept > 0 && nFirst > first)
        std::memmove(mid.data(), mid.data() + lineLen * (nFirst - first), size_t(lineLen) * size_t(kept));
      mid.resize(size_t(nLast - nFirst + 1) * size_t(lineLen));
      const int make0 = nFirst + kept;
      if (sourceRows && !sourceRows(nLast + 1)) return false;
      double* wide = ThreadScratch(0, C == 3 ? size_t(pass.sw) * kWideDoubles : 0);
      std::vector<uint8_t> scratch[4];
      for (int r = make0, n; r <= nLast; r += n) {
        n = pass.HorizontalCount(nLast + 1 - r);
        pass.Horizontal(r, n, mid.data() + lineLen * (r - nFirst), wide, scratch);
      }
      first = nFirst, last = nLast;
    }
    double* acc = ThreadScratch(1, size_t(lineLen));
    line.resize(size_t(lineLen) * 2);
    const auto rowAt = [&](int r) { return mid.data() + lineLen * (r - first); };
    for (int y = d0; y < d1; ++y) {
      if (y + 1 < d1 && pass.VerticalTwo(y, rowAt, lineLen, line.data(), line.data() + lineLen)) {
        emit(y, line.data());
        emit(++y, line.data() + lineLen);
        continue;
      }
      pass.Vertical(y, rowAt, taps, acc, line.data());
      emit(y, line.data());
    }
  }
  return true;
}

// Each band of destination rows runs its own blocks: one hand-out to the workers instead of two for every
// block, at the cost of filtering the few source rows on either side of a band's edge twice. The bands are
// taken from the top, so with a source still arriving each waits for little more than the rows above it.
template <int C, bool Round, class RowOf, class Emit>
bool FilterBlocks(const TPassRows<C, Round, RowOf>& pass, int sh, int dh, int64_t rowWork, int64_t vertWork,
                  Emit& emit, const TSourceRows& sourceRows) {
  const int64_t perDestRow = rowWork * (int64_t(sh) / std::max(dh, 1) + 1) + vertWork;
  std::atomic<bool> stopped{false};
  ForRowBands(dh, perDestRow, [&](int d0, int d1, TRowMarks&) {
    if (!stopped.load(std::memory_order_relaxed) &&
        !FilterBlockRange<C, Round>(pass, d0, d1, emit, sourceRows))
      stopped.store(true, std::memory_order_relaxed);
  });
  return !stopped.load();
}

// Both passes on C-channel rows: `rowOf(y, scratch)` returns source row y (as C bytes per pixel), using
// the band's own scratch bytes if it needs any; `emit(y, bytes)` stores destination row y from dw * C
// bytes. Each pass runs in row bands; progress goes through the rows of both passes in order. Without
// progress to report, the passes run block by block, which gives the same bytes with less memory.
template <int C, bool Round, class RowOf, class Emit>
bool FilterPasses(int sw, int sh, int dw, int dh, TResampleFilter filter, const TResampleProgress& progress,
                  RowOf rowOf, Emit emit, const TSourceRows& sourceRows = {}) {
  const TContribTable tx = BuildContribs(sw, dw, filter);
  const TContribTable ty = BuildContribs(sh, dh, filter);
  const int64_t lineLen = int64_t(dw) * C;
  const TPassRows<C, Round, RowOf> pass{sw, dw, tx, ty, rowOf};
  const int64_t rowWork = int64_t(tx.index.size()) * C / kTapWork + sw;
  const int64_t taps = dh > 0 ? int64_t(ty.index.size()) / dh + 1 : 1;
  const int64_t vertWork = lineLen * taps / kTapWork;
  if (!progress) return FilterBlocks<C, Round>(pass, sh, dh, rowWork, vertWork, emit, sourceRows);
  if (sourceRows && !sourceRows(sh)) return false;
  std::vector<uint8_t> mid(size_t(lineLen) * size_t(sh));
  TProgressMeter meter(progress, int64_t(sh) + dw);
  std::function<void(int)> afterRow = [&](int y) { meter.Step(y + 1); };
  ForRowBands(sh, rowWork, [&](int y0, int y1, TRowMarks& marks) {
    double* wide = ThreadScratch(0, C == 3 ? size_t(sw) * kWideDoubles : 0);
    std::vector<uint8_t> scratch[4];
    for (int y = y0, n; y < y1; y += n) {
      n = pass.HorizontalCount(y1 - y);
      pass.Horizontal(y, n, mid.data() + lineLen * y, wide, scratch);
      for (int k = 0; k < n; ++k) marks.Done(y + k);
    }
  }, afterRow);
  // Row-wise vertical pass: each contributing intermediate row is swept once per destination row,
  // adding in the same order a per-pixel evaluation would.
  afterRow = [&](int y) { meter.Step(int64_t(sh) + int64_t(y + 1) * dw / dh); };
  ForRowBands(dh, vertWork, [&](int y0, int y1, TRowMarks& marks) {
    double* acc = ThreadScratch(1, size_t(lineLen));
    std::vector<uint8_t> line(static_cast<size_t>(lineLen) * 2);
    std::vector<const uint8_t*> rows;
    const auto rowAt = [&](int r) { return mid.data() + lineLen * r; };
    for (int y = y0; y < y1; ++y) {
      if (y + 1 < y1 && pass.VerticalTwo(y, rowAt, lineLen, line.data(), line.data() + lineLen)) {
        emit(y, line.data());
        marks.Done(y);
        emit(++y, line.data() + lineLen);
        marks.Done(y);
        continue;
      }
      pass.Vertical(y, rowAt, rows, acc, line.data());
      emit(y, line.data());
      marks.Done(y);
    }
  }, afterRow);
  return true;
}

bool FilteredFilter(TResampleFilter f) { return f >= rfTriangle && f <= rfLinear; }

bool DestinationAllowed(int w, int h) { return gfx::ImageSizeAllowed(w, h, 24); }

// The filtered passes need a source of the expected format at least 2 pixels long on one axis.
bool FilteredArgsOk(const TDib& src, TPixelFormat format, int newW, int newH, TResampleFilter filter) {
  if (!FilteredFilter(filter) || src.PixelFormat() != format || src.Empty()) return false;
  if (src.Width() < 2 && src.Height() < 2) return false;
  return newW >= 1 && newH >= 1 && DestinationAllowed(newW, newH);
}

// Pixel x of a 1-bit row, most significant bit first, as 0 or 255.
inline uint8_t BitValue(const uint8_t* row, int x) { return (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0; }

void WriteGray(TDib& dst, int y, const uint8_t* gray) {
  uint8_t* o = dst.ScanLine(y);
  for (int x = 0, w = dst.Width(); x < w; ++x, o += 3) o[0] = o[1] = o[2] = gray[x];
}

// Fast linear per-axis table: enlarging holds left/right/fraction, reducing the averaged range.
struct TFastAxis {
  enum { kCopy, kEnlarge, kReduce } mode = kCopy;
  std::vector<int32_t> a, b;
  std::vector<int64_t> frac;
};

constexpr int64_t kFracOne = 131072;

TFastAxis BuildFastAxis(int nSrc, int nDst) {
  TFastAxis t;
  if (nSrc == nDst) return t;  // an axis of scale 1 is copied, not averaged with its neighbour
  const double scale = double(nDst) / double(nSrc);
  t.a.resize(size_t(nDst));
  t.b.resize(size_t(nDst));
  if (scale > 1) {
    t.mode = TFastAxis::kEnlarge;
    t.frac.resize(size_t(nDst));
    for (int i = 0; i < nDst; ++i) {
      const double c = i / scale;
      const int left = int(c);
      t.a[size_t(i)] = left;
      t.b[size_t(i)] = std::min(left + 1, nSrc - 1);
      t.frac[size_t(i)] = int64_t((c - left) * double(kFracOne));
    }
  } else {
    t.mode = TFastAxis::kReduce;
    for (int i = 0; i < nDst; ++i) {
      const int first = std::min(int(i / scale), nSrc - 1);
      const int last = int(std::min(i + 1, nDst - 1) / scale + 1e-10);
      t.a[size_t(i)] = first;
      t.b[size_t(i)] = std::clamp(last, first, nSrc - 1);
    }
  }
  return t;
}

inline uint8_t Lerp(int a, int b, int64_t frac) { return uint8_t(a + int64_t(b - a) * frac / kFracOne); }

template <int C>
void FastRow(const uint8_t* in, uint8_t* out, int dw, const TFastAxis& t) {
  if (t.mode == TFastAxis::kCopy) {
    std::memcpy(out, in, size_t(dw) * C);
    return;
  }
  for (int i = 0; i < dw; ++i) {
    const uint8_t* pa = in + int64_t(t.a[size_t(i)]) * C;
    uint8_t* o = out + int64_t(i) * C;
    if (t.mode == TFastAxis::kEnlarge) {
      const uint8_t* pb = in + int64_t(t.b[size_t(i)]) * C;
      for (int c = 0; c < C; ++c) o[c] = Lerp(pa[c], pb[c], t.frac[size_t(i)]);
    } else {
      const int n = t.b[size_t(i)] - t.a[size_t(i)] + 1;
      // 64 bits: a reduced axis may average more than eight million samples into one.
      int64_t sum[C] = {};
      for (int k = 0; k < n; ++k)
        for (int c = 0; c < C; ++c) sum[c] += pa[int64_t(k) * C + c];
      for (int c = 0; c < C; ++c) o[c] = uint8_t(sum[c] / n);
    }
  }
}

// Both fast linear passes on planes of C bytes per pixel with signed row strides.
template <int C>
void FastPlanes(const uint8_t* src, int sw, int sh, int64_t srcStride, uint8_t* dst, int dw, int dh,
                int64_t dstStride) {
  const int64_t lineLen = int64_t(dw) * C;
  if (sw == dw && sh == dh) {
    for (int y = 0; y < sh; ++y) std::memcpy(dst + dstStride * y, src + srcStride * y, size_t(lineLen));
    return;
  }
  const TFastAxis tx = BuildFastAxis(sw, dw);
  const TFastAxis ty = BuildFastAxis(sh, dh);
  std::vector<uint8_t> work(size_t(lineLen) * size_t(sh));
  ForRowBands(sh, lineLen, [&](int y0, int y1, TRowMarks&) {
    for (int y = y0; y < y1; ++y) FastRow<C>(src + srcStride * y, work.data() + lineLen * y, dw, tx);
  });
  ForRowBands(dh, lineLen, [&](int y0, int y1, TRowMarks&) {
    std::vector<int64_t> sum(ty.mode == TFastAxis::kReduce ? size_t(lineLen) : 0);
    for (int y = y0; y < y1; ++y) {
      uint8_t* o = dst + dstStride * y;
      if (ty.mode == TFastAxis::kCopy) {
        std::memcpy(o, work.data() + lineLen * y, size_t(lineLen));
      } else if (ty.mode == TFastAxis::kEnlarge) {
        const uint8_t* ra = work.data() + lineLen * ty.a[size_t(y)];
        const uint8_t* rb = work.data() + lineLen * ty.b[size_t(y)];
        const int64_t f = ty.frac[size_t(y)];
        for (int64_t x = 0; x < lineLen; ++x) o[x] = Lerp(ra[x], rb[x], f);
      } else {
        std::fill(sum.begin(), sum.end(), 0);
        const int first = ty.a[size_t(y)], last = ty.b[size_t(y)];
        for (int r = first; r <= last; ++r) {
          const uint8_t* row = work.data() + lineLen * r;
          for (int64_t x = 0; x < lineLen; ++x) sum[size_t(x)] += row[x];
        }
        const int n = last - first + 1;
        for (int64_t x = 0; x < lineLen; ++x) o[x] = uint8_t(sum[size_t(x)] / n);
      }
    }
  });
}

}  // namespace

double FilterRadius(TResampleFilter filter) {
  switch (filter) {
    case rfTriangle: case rfHermite: case rfNearest: case rfLinear: return 1;
    case rfBell: return 1.5;
    case rfBSpline: case rfMitchell: return 2;
    case rfLanczos3: return 3;
    default: return 0;
  }
}

double FilterKernel(TResampleFilter filter, double x) {
  const double ax = std::fabs(x);
  switch (filter) {
    case rfTriangle: return ax < 1 ? 1 - ax : 0;
    case rfHermite: return ax < 1 ? (2 * ax - 3) * ax * ax + 1 : 0;
    case rfBell:
      if (ax < 0.5) return 0.75 - ax * ax;
      if (ax < 1.5) return 0.5 * (ax - 1.5) * (ax - 1.5);
      return 0;
    case rfBSpline:
      if (ax < 1) return 0.5 * ax * ax * ax - ax * ax + 2.0 / 3.0;
      if (ax < 2) return (2 - ax) * (2 - ax) * (2 - ax) / 6;
      return 0;
    case rfLanczos3: return ax < 3 ? Sinc(ax) * Sinc(ax / 3) : 0;
    case rfMitchell:
      if (ax < 1) return (7 * ax * ax * ax - 12 * ax * ax + 16.0 / 3.0) / 6;
      if (ax < 2) return (-7.0 / 3.0 * ax * ax * ax + 12 * ax * ax - 20 * ax + 32.0 / 3.0) / 6;
      return 0;
    case rfNearest: return (x > -0.5 && x <= 0.5) ? 1 : 0;
    case rfLinear:
      if (x >= -1 && x < 0) return 1 + x;
      if (x >= 0 && x < 1) return 1 - x;
      return 0;
    default: return 0;
  }
}

bool ResampleFiltered(const TDib& src, TDib& dst, int newW, int newH, TResampleFilter filter,
                      const TResampleProgress& progress, const TSourceRows& sourceRows) {
  if (!FilteredArgsOk(src, TPixelFormat::pf24bit, newW, newH, filter)) return false;
  TDib out(newW, newH, TPixelFormat::pf24bit);
  const int64_t lineLen = int64_t(newW) * 3;
  if (!FilterPasses<3, false>(
          src.Width(), src.Height(), newW, newH, filter, progress,
          [&](int y, std::vector<uint8_t>&) { return src.ScanLine(y); },
          [&](int y, const uint8_t* line) { std::memcpy(out.ScanLine(y), line, size_t(lineLen)); }, sourceRows))
    return false;
  dst = std::move(out);
  return true;
}

bool ResampleFilteredRows(const TDib& src, int newW, int newH, TResampleFilter filter, const TResampleRow& row) {
  if (!FilteredArgsOk(src, TPixelFormat::pf24bit, newW, newH, filter)) return false;
  return FilterPasses<3, false>(
      src.Width(), src.Height(), newW, newH, filter, {},
      [&](int y, std::vector<uint8_t>&) { return src.ScanLine(y); }, [&](int y, const uint8_t* line) { row(y, line); });
}

bool ResampleBilevel(const TDib& src, TDib& dst, int newW, int newH, TResampleFilter filter,
                     const TResampleProgress& progress) {
  if (!FilteredArgsOk(src, TPixelFormat::pf1bit, newW, newH, filter)) return false;
  TDib out(newW, newH, TPixelFormat::pf24bit);
  FilterPasses<1, true>(
      src.Width(), src.Height(), newW, newH, filter, progress,
      [&](int y, std::vector<uint8_t>& expanded) {
        expanded.resize(size_t(src.Width()));
        const uint8_t* row = src.ScanLine(y);
        for (int x = 0; x < src.Width(); ++x) expanded[size_t(x)] = BitValue(row, x);
        return static_cast<const uint8_t*>(expanded.data());
      },
      [&](int y, const uint8_t* line) { WriteGray(out, y, line); });
  dst = std::move(out);
  return true;
}

bool FastLinearAlpha(const uint8_t* src, int sw, int sh, int64_t srcStride, uint8_t* dst, int dw, int dh,
                     int64_t dstStride) {
  if (!src || !dst || sw < 1 || sh < 1 || dw < 1 || dh < 1) return false;
  FastPlanes<1>(src, sw, sh, srcStride, dst, dw, dh, dstStride);
  return true;
}

bool FastLinear24(const TDib& src, TDib& dst, int newW, int newH) {
  if (src.PixelFormat() != TPixelFormat::pf24bit || src.Empty()) return false;
  if (newW < 1 || newH < 1 || !DestinationAllowed(newW, newH)) return false;
  // The first pass holds every source row stretched to the new width.
  if (!DestinationAllowed(newW, src.Height())) return false;
  TDib out(newW, newH, TPixelFormat::pf24bit);
  FastPlanes<3>(src.ScanLine(0), src.Width(), src.Height(), src.RowStride(), out.ScanLine(0), newW, newH,
                out.RowStride());
  dst = std::move(out);
  return true;
}

bool FastLinearBilevel(const TDib& src, TDib& dst, int newW, int newH) {
  if (src.PixelFormat() != TPixelFormat::pf1bit || src.Empty()) return false;
  if (newW < 1 || newH < 1 || !DestinationAllowed(newW, newH)) return false;
  const int sw = src.Width(), sh = src.Height();
  // The source at a byte a pixel and its rows stretched to the new width: bounded like a picture.
  if (!gfx::ImageSizeAllowed(sw, sh, 8) || !gfx::ImageSizeAllowed(newW, sh, 8)) return false;
  std::vector<uint8_t> plane(size_t(sw) * size_t(sh));
  for (int y = 0; y < sh; ++y) {
    const uint8_t* row = src.ScanLine(y);
    for (int x = 0; x < sw; ++x) plane[size_t(y) * size_t(sw) + size_t(x)] = BitValue(row, x);
  }
  std::vector<uint8_t> gray(size_t(newW) * size_t(newH));
  FastPlanes<1>(plane.data(), sw, sh, sw, gray.data(), newW, newH, newW);
  TDib out(newW, newH, TPixelFormat::pf24bit);
  for (int y = 0; y < newH; ++y) WriteGray(out, y, gray.data() + int64_t(y) * newW);
  dst = std::move(out);
  return true;
}

bool Resample(const TDib& src, TDib& dst, int newW, int newH, TResampleFilter filter,
              const TResampleProgress& progress) {
  if (filter == rfNone || newW < 1 || newH < 1 || src.Empty()) return false;
  if (src.PixelFormat() == TPixelFormat::pf1bit)
    return filter == rfFastLinear ? FastLinearBilevel(src, dst, newW, newH)
                                  : ResampleBilevel(src, dst, newW, newH, filter, progress);
  if (src.PixelFormat() != TPixelFormat::pf24bit) {
    if (!DestinationAllowed(src.Width(), src.Height())) return false;
    TDib copy(src);
    copy.SetPixelFormat(TPixelFormat::pf24bit);
    return Resample(copy, dst, newW, newH, filter, progress);
  }
  return filter == rfFastLinear ? FastLinear24(src, dst, newW, newH)
                                : ResampleFiltered(src, dst, newW, newH, filter, progress);
}

}  // namespace ox
