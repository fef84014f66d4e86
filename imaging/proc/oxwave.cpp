// Wave: pixels displaced along circular waves around the centre, read back bilinearly.
#include <cmath>
#include <numbers>

#include "imaging/model/Rounding.h"
#include "imaging/model/oxrowbands.h"
#include "imaging/proc/oxeffects.h"

namespace ox {

// Each destination pixel samples the source at a displaced point. Its scaled distance r from the
// centre gives s = sin(r / (2 * wavelength) * 2π + phase), so one full wave spans 2 * wavelength.
// A zero amplitude or wavelength changes nothing and returns false.
bool Wave(gfx::TDib& dib, int amplitude, int wavelength, int phaseDegrees, bool reflective,
          const TProcProgress& progress) {
  if (dib.PixelFormat() != gfx::TPixelFormat::pf24bit || amplitude == 0 || wavelength == 0) return false;
  const int W = dib.Width(), H = dib.Height();
  // The interpolation reads a 2 x 2 block.
  if (W < 2 || H < 2) return false;
  // Every sample reads this copy, so pixels already written in place never feed later ones.
  const gfx::TDib src(dib);
  const double cx = (W - 1) / 2.0, cy = (H - 1) / 2.0, hw = W / 2.0, hh = H / 2.0;
  // Only the shorter axis is stretched, so the rings follow the picture's shape. With W = 200 and
  // H = 100, sx = 1 and sy = 2, so a pixel 50 rows from the centre counts as 100 away.
  const double sx = std::max(1.0, hh / hw), sy = std::max(1.0, hw / hh);
  const double phase = phaseDegrees * std::numbers::pi / 180;
  const double twoLengths = 2.0 * wavelength;
  // Rows in storage order: row 0 is the bottom row.
  auto row = [&src, H](int y) { return src.ScanLine(H - 1 - y); };
  std::function<void(int)> afterRow;
  if (progress) afterRow = [&](int y) { progress(y * 100 / H); };
  ForRowBands(H, W, [&](int b0, int b1, TRowMarks& marks) {
    for (int y = b0; y < b1; ++y) {
      uint8_t* out = dib.ScanLine(H - 1 - y);
      const double dy = (y - cy) * sy;
      for (int x = 0; x < W; ++x, out += 3) {
        const double dx = (x - cx) * sx;
        const double s = std::sin(std::sqrt(dx * dx + dy * dy) / twoLengths * (2 * std::numbers::pi) + phase);
        double X, Y;
        // Reflective mode scales the offset from the centre by |s| * amplitude. Otherwise s *
        // amplitude is added to both axes, moving the point diagonally, and the axis scale is then
        // undone.
        if (reflective) {
          const double g = std::abs(s) * amplitude;
          X = cx + dx * g / sx;
          Y = cy + dy * g / sy;
        } else {
          const double t = s * amplitude;
          X = cx + (t + dx) / sx;
          Y = cy + (t + dy) / sy;
        }
        const int64_t tx = Trunc(X), ty = Trunc(Y);
        // The block is clamped so that ix + 1 and iy + 1 stay inside the picture. The fractions
        // still come from the unclamped point.
        const int ix = int(tx > W - 2 ? W - 2 : std::max<int64_t>(tx, 0));
        const int iy = int(ty > H - 2 ? H - 2 : std::max<int64_t>(ty, 0));
        double fx = X - std::trunc(X), fy = Y - std::trunc(Y);
        // A negative point is wrapped into 0..1: X = -0.3 gives -0.3, then 0.7.
        if (fx < 0) fx += 1;
        if (fy < 0) fy += 1;
        const uint8_t* p0 = row(iy) + size_t(ix) * 3;
        const uint8_t* p1 = row(iy + 1) + size_t(ix) * 3;
        for (int c = 0; c < 3; ++c)
          out[c] = uint8_t(Trunc((1 - fy) * ((1 - fx) * p0[c] + fx * p0[c + 3]) +
                                 fy * ((1 - fx) * p1[c] + fx * p1[c + 3])));
      }
      marks.Done(y);
    }
  }, afterRow);
  return true;
}

}  // namespace ox
