// The magic wand: the area of similar colour around a seed pixel and the outline of its pixel edges.
#include "imaging/view/OrvexMagicWand.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

namespace ox {

namespace {

// One bit per pixel, rows of 64-bit words; reads outside are false.
class TBitPlane {
 public:
  TBitPlane(int w, int h) : w_(w), h_(h), stride_((int64_t(w) + 63) / 64), bits_(size_t(stride_ * h), 0) {}
  bool Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return false;
    return (bits_[size_t(y * stride_ + (x >> 6))] >> (x & 63)) & 1;
  }
  void Set(int x, int y) { bits_[size_t(y * stride_ + (x >> 6))] |= uint64_t(1) << (x & 63); }
  uint64_t Word(int y, int64_t k) const {
    if (y < 0 || y >= h_) return 0;
    return bits_[size_t(y * stride_ + k)];
  }
  int64_t Stride() const { return stride_; }

 private:
  int w_, h_;
  int64_t stride_;
  std::vector<uint64_t> bits_;
};

// A run of a row filled from the row before (dy = +1) or after (dy = -1): its neighbours in row y + dy wait.
struct TSpan {
  int y, x1, x2, dy;
};

// Scan-line fill of the 4-connected similar pixels (each row's runs once, their neighbours looked at from the
// run's side only); returns their box (x1 > x2 when nothing).
void FloodFill(const gfx::TDib& pic, int sx, int sy, int tolerance, TBitPlane& plane, int& x1, int& y1, int& x2,
               int& y2) {
  const int w = pic.Width(), h = pic.Height();
  const uint8_t* s = pic.ScanLine(sy) + 3 * int64_t(sx);
  const int b0 = s[0] - tolerance, g0 = s[1] - tolerance, r0 = s[2] - tolerance;
  const unsigned span = unsigned(2 * tolerance);
  const uint8_t* row = nullptr;
  int rowY = -1;
  // Similar and not yet marked.
  auto open = [&](int x, int y) {
    if (y != rowY) row = pic.ScanLine(y), rowY = y;
    const uint8_t* p = row + 3 * int64_t(x);
    return unsigned(p[0] - b0) <= span && unsigned(p[1] - g0) <= span && unsigned(p[2] - r0) <= span &&
           !plane.Get(x, y);
  };
  x1 = w, y1 = h, x2 = -1, y2 = -1;
  auto mark = [&](int a, int b, int y) {
    for (int x = a; x <= b; ++x) plane.Set(x, y);
    x1 = std::min(x1, a), x2 = std::max(x2, b), y1 = std::min(y1, y), y2 = std::max(y2, y);
  };
  std::vector<TSpan> stack;
  auto push = [&](int y, int a, int b, int dy) {
    if (y + dy >= 0 && y + dy < h) stack.push_back({y, a, b, dy});
  };
  int l = sx, r = sx;
  while (l > 0 && open(l - 1, sy)) --l;
  while (r + 1 < w && open(r + 1, sy)) ++r;
  mark(l, r, sy);
  push(sy, l, r, 1);
  push(sy, l, r, -1);
  while (!stack.empty()) {
    const TSpan t = stack.back();
    stack.pop_back();
    const int y = t.y + t.dy;
    int x = t.x1;
    // The run through the parent's first column may reach further left: what lies there looks back too.
    if (open(x, y)) {
      int a = x;
      while (a > 0 && open(a - 1, y)) --a;
      int b = x;
      while (b + 1 < w && open(b + 1, y)) ++b;
      mark(a, b, y);
      push(y, a, b, t.dy);
      if (a < t.x1) push(y, a, t.x1 - 1, -t.dy);
      if (b > t.x2) push(y, t.x2 + 1, b, -t.dy);
      x = b + 2;
    } else {
      ++x;
    }
    while (x <= t.x2) {
      if (!open(x, y)) {
        ++x;
        continue;
      }
      int b = x;
      while (b + 1 < w && open(b + 1, y)) ++b;
      mark(x, b, y);
      push(y, x, b, t.dy);
      if (b > t.x2) push(y, t.x2 + 1, b, -t.dy);
      x = b + 2;
    }
  }
}

// Each marked pixel also marks its eight neighbours, kept inside the box.
TBitPlane Grow(const TBitPlane& plane, int w, int h, int x1, int y1, int x2, int y2) {
  TBitPlane grown(w, h);
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      bool any = false;
      for (int dy = -1; dy <= 1 && !any; ++dy)
        for (int dx = -1; dx <= 1 && !any; ++dx) any = plane.Get(x + dx, y + dy);
      if (any) grown.Set(x, y);
    }
  return grown;
}

// Follows one closed outline along pixel edges from vertex (x, y) in direction d0 (0 right, 1 down, 2 left,
// 3 up) with the area on the right; area pixels touching only at a corner stay apart, as 4-connected areas
// are. Marks every top or bottom edge it walks in `seen` (vertex row y, column x) and returns the corners.
std::vector<TOXPoint> FollowOutline(const TBitPlane& in, int x, int y, int d0, TBitPlane& seen) {
  constexpr int kDx[4] = {1, 0, -1, 0}, kDy[4] = {0, 1, 0, -1};
  std::vector<TOXPoint> corners{{x, y}};
  const int sx = x, sy = y;
  int d = d0;
  do {
    if (d == 0) seen.Set(x, y);
    else if (d == 2) seen.Set(x - 1, y);
    x += kDx[d], y += kDy[d];
    // The two pixels ahead of vertex (x, y) in direction d: on the left and on the right of the way on.
    int lx, ly, rx, ry;
    switch (d) {
      case 0: lx = x, ly = y - 1, rx = x, ry = y; break;
      case 1: lx = x, ly = y, rx = x - 1, ry = y; break;
      case 2: lx = x - 1, ly = y, rx = x - 1, ry = y - 1; break;
      default: lx = x - 1, ly = y - 1, rx = x, ry = y - 1; break;
    }
    int nd = d;
    if (!in.Get(rx, ry)) nd = (d + 1) % 4;
    else if (in.Get(lx, ly)) nd = (d + 3) % 4;
    if (nd != d && !(x == sx && y == sy)) corners.push_back({x, y});
    d = nd;
  } while (!(x == sx && y == sy && d == d0));
  return corners;
}

}  // namespace

std::vector<TOXPoint> MagicWandOutline(const gfx::TDib& picture, int x, int y, const TOXMagicWandParams& params) {
  const int w = picture.Width(), h = picture.Height();
  if (picture.PixelFormat() != gfx::TPixelFormat::pf24bit || picture.Empty()) return {};
  if (x < 0 || y < 0 || x >= w || y >= h) return {};
  TBitPlane plane(w, h);
  int x1, y1, x2, y2;
  FloodFill(picture, x, y, params.Tolerance, plane, x1, y1, x2, y2);
  if (x2 < x1) return {};
  if (params.MaxFilter) plane = Grow(plane, w, h, x1, y1, x2, y2);

  // Every outline has a top or bottom edge; the raster scan of those edges (vertex row vy, edge column x)
  // meets each outline first at one the tracing has not walked yet.
  TBitPlane seen(w, h + 1);
  std::vector<TOXPoint> result;
  TOXPoint first{};
  const int64_t k1 = x1 >> 6, k2 = x2 >> 6;
  for (int vy = y1; vy <= y2 + 1; ++vy) {
    for (int64_t k = k1; k <= k2; ++k) {
      uint64_t edges = (plane.Word(vy, k) ^ plane.Word(vy - 1, k)) & ~seen.Word(vy, k);
      while (edges) {
        const int ex = int(k * 64 + std::countr_zero(edges));
        edges &= edges - 1;
        if (seen.Get(ex, vy)) continue;
        // The area below the edge: an outer outline, walked rightwards. Above it: a hole's top, walked
        // leftwards from the edge's right end so that the area stays on the right of the way.
        std::vector<TOXPoint> outline =
            plane.Get(ex, vy) ? FollowOutline(plane, ex, vy, 0, seen) : FollowOutline(plane, ex + 1, vy, 2, seen);
        if (result.empty()) {
          first = outline.front();
          result = std::move(outline);
          result.push_back(first);
        } else {
          result.insert(result.end(), outline.begin(), outline.end());
          result.push_back(outline.front());
          result.push_back(first);
        }
        edges &= ~seen.Word(vy, k);
      }
    }
  }
  return result;
}

}  // namespace ox
