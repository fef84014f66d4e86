// Lens: an elliptic glass lens magnifying the area under it.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imaging/model/Rounding.h"
#include "imaging/model/oxrowbands.h"
#include "imaging/proc/oxeffects.h"

namespace ox {

namespace {

// The refracted offset of one axis: o - z tan(theta - asin(sin(theta) / n)).
double Refract(double o, double z, double n) {
  const double r = std::sqrt(o * o + z * z);
  if (r == 0) return o;
  const double theta = std::asin(o / r);
  return o - z * std::tan(theta - std::asin(std::sin(theta) / n));
}

}  // namespace

bool Lens(gfx::TDib& dib, int centreX, int centreY, int lensWidth, int lensHeight, double refraction,
          const TProcProgress& progress) {
  if (dib.PixelFormat() != gfx::TPixelFormat::pf24bit || dib.Empty()) return false;
  const double n = std::max(refraction, 1.0);
  if (!(n > 1)) return false;  // no bending: every pixel stays (NaN too)
  const int W = dib.Width(), H = dib.Height();
  const int hw = lensWidth / 2, hh = lensHeight / 2;
  // In 64 bits: a centre and size near the ends of the int range must not wrap.
  auto clampTo = [](int64_t v, int last) { return int(std::clamp<int64_t>(v, 0, last)); };
  const int left = clampTo(int64_t(centreX) - hw, W - 1), right = clampTo(int64_t(centreX) + hw, W - 1);
  const int top = clampTo(int64_t(centreY) - hh, H - 1), bottom = clampTo(int64_t(centreY) + hh, H - 1);
  const int bw = right - left, bh = bottom - top;
  if (bw <= 0 || bh <= 0) return false;

  const double a = bw / 2.0, b = bh / 2.0, R = std::min(a, b);
  // Every read sees the unchanged input: the box is composed apart and drawn back.
  gfx::TDib box(bw, bh, gfx::TPixelFormat::pf24bit);
  std::function<void(int)> afterColumn;
  if (progress) afterColumn = [&](int u) { progress(int(Trunc((u + 1) * 100 / (bw + 0.5)))); };
  // Bands of columns: each writes its own columns of the box.
  ForRowBands(bw, bh, [&](int u0, int u1, TRowMarks& marks) {
    for (int u = u0; u < u1; ++u) {
      const double x = u - a + 0.5;
      for (int i = 0; i < bh; ++i) {
        const double y = b - i - 0.5;
        int sx = left + u, sy = top + i;
        if (b * b - b * b * x * x / (a * a) > y * y) {
          const double z = std::sqrt((1 - x * x / (a * a) - y * y / (b * b)) * R * R);
          const double xr = Refract(x, z, n), yr = Refract(y, z, n);
          sx = int(std::clamp<int64_t>(left + Trunc(a + xr), 0, W - 1));
          sy = int(std::clamp<int64_t>(top + Trunc(b - yr), 0, H - 1));
        }
        const uint8_t* s = dib.ScanLine(sy) + size_t(sx) * 3;
        uint8_t* d = box.ScanLine(i) + size_t(u) * 3;
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
      }
      marks.Done(u);
    }
  }, afterColumn);
  for (int i = 0; i < bh; ++i)
    std::copy_n(box.ScanLine(i), size_t(bw) * 3, dib.ScanLine(top + i) + size_t(left) * 3);
  return true;
}

}  // namespace ox
