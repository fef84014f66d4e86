// MorphFilter: maximum, minimum, opening and closing passes by gray level, copying whole pixels.
#include <algorithm>
#include <vector>

#include "imaging/model/Rounding.h"
#include "imaging/model/oxrowbands.h"
#include "imaging/model/oxutils.h"
#include "imaging/proc/oxeffects.h"

namespace ox {

namespace {

// One pass over the region. The chosen pixel is the first in scan order (rows outer, columns inner) whose
// level beats the best so far, which is the pixel of best level, then smallest row, then smallest column:
// so a pass per row (best column) and one per column of those (best row) find it in O(k) per pixel.
void MorphPass(gfx::TDib& dib, const gfx::TRect& r, int k, bool maximum, int pass, double f,
               const TProcProgress& progress) {
  const int w = r.Right - r.Left, h = r.Bottom - r.Top;
  std::vector<uint8_t> gray(size_t(w) * h), colours(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    const uint8_t* p = dib.ScanLine(r.Top + y) + size_t(r.Left) * 3;
    std::copy_n(p, size_t(w) * 3, &colours[size_t(y) * w * 3]);
    for (int x = 0; x < w; ++x) gray[size_t(y) * w + x] = uint8_t(GrayOfBgr(p + x * 3));
  }
  auto better = [maximum](int a, int b) { return maximum ? a > b : a < b; };
  const int start = maximum ? 0 : 255;
  // Per row: the column of the best level in [x - k, x + k] (smallest column among equals).
  std::vector<int> bestCol(size_t(w) * h);
  ForRowBands(h, int64_t(w) * k, [&](int b0, int b1, TRowMarks&) {
    for (int y = b0; y < b1; ++y) {
      const uint8_t* g = &gray[size_t(y) * w];
      for (int x = 0; x < w; ++x) {
        const int lo = std::max(x - k, 0), hi = std::min(x + k, w - 1);
        int best = lo;
        for (int c = lo + 1; c <= hi; ++c)
          if (better(g[c], g[best])) best = c;
        bestCol[size_t(y) * w + x] = best;
      }
    }
  });
  const int rows = h;
  std::function<void(int)> afterRow;
  if (progress) afterRow = [&](int y) { progress(int(std::min<int64_t>(Trunc((y + 1 + pass * rows) * f), 100))); };
  // Reads only the copies taken above, so the rows written meanwhile do not matter.
  ForRowBands(h, int64_t(w) * k, [&](int b0, int b1, TRowMarks& marks) {
    for (int y = b0; y < b1; ++y) {
      const int lo = std::max(y - k, 0), hi = std::min(y + k, h - 1);
      uint8_t* out = dib.ScanLine(r.Top + y) + size_t(r.Left) * 3;
      for (int x = 0; x < w; ++x, out += 3) {
        int bestRow = -1, bestLevel = start, bestX = x;
        for (int row = lo; row <= hi; ++row) {
          const int c = bestCol[size_t(row) * w + x];
          const int level = gray[size_t(row) * w + c];
          if (better(level, bestLevel)) bestRow = row, bestLevel = level, bestX = c;
        }
        // Nothing beat the start value: the pixel keeps its own colour.
        const size_t at = bestRow < 0 ? (size_t(y) * w + x) * 3 : (size_t(bestRow) * w + bestX) * 3;
        out[0] = colours[at], out[1] = colours[at + 1], out[2] = colours[at + 2];
      }
      marks.Done(y);
    }
  }, afterRow);
}

}  // namespace

bool MorphFilter(gfx::TDib& dib, int windowSize, int kind, int x1, int y1, int x2, int y2,
                 const TProcProgress& progress) {
  if (dib.PixelFormat() != gfx::TPixelFormat::pf24bit || windowSize < 1) return false;
  if (kind < int(TMorphKind::Maximum) || kind > int(TMorphKind::Closing)) return false;
  const gfx::TRect r = ClampRegion(dib, gfx::TRect{x1, y1, x2, y2});
  if (r.Right <= r.Left || r.Bottom <= r.Top) return false;
  const int rows = r.Bottom - r.Top;
  // A window past the region's size sees the same pixels as one the region's size.
  windowSize = std::min(windowSize, std::max(r.Width(), rows));
  const bool twoPasses = kind >= int(TMorphKind::Opening);
  const double f = 100.0 / (rows - 1 + 0.5) / (twoPasses ? 2 : 1);
  switch (TMorphKind(kind)) {
    case TMorphKind::Maximum: MorphPass(dib, r, windowSize, true, 0, f, progress); break;
    case TMorphKind::Minimum: MorphPass(dib, r, windowSize, false, 0, f, progress); break;
    case TMorphKind::Opening:
      MorphPass(dib, r, windowSize, false, 0, f, progress);
      MorphPass(dib, r, windowSize, true, 1, f, progress);
      break;
    case TMorphKind::Closing:
      MorphPass(dib, r, windowSize, true, 0, f, progress);
      MorphPass(dib, r, windowSize, false, 1, f, progress);
      break;
  }
  return true;
}

}  // namespace ox
