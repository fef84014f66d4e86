// OrientUpright: 24-bit pictures through the banded quarter turn and flip, 1-bit pictures and alpha masks
// by a direct pixel mapping (exact for every size, where the any-angle bilevel rotation rounds centres).
#include "imaging/proc/oxorient.h"

#include <cstring>

#include "imaging/model/oxutils.h"
#include "imaging/proc/oxgeometry.h"

namespace ox {

namespace {

// Calls set(dx, dy, get(x, y)) for every source pixel, (dx, dy) being where orientation puts it upright.
template <class Get, class Set>
void MapUpright(int w, int h, int orientation, Get get, Set set) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int dx, dy;
      switch (orientation) {
        case 2: dx = w - 1 - x, dy = y; break;
        case 3: dx = w - 1 - x, dy = h - 1 - y; break;
        case 4: dx = x, dy = h - 1 - y; break;
        case 5: dx = y, dy = x; break;
        case 6: dx = h - 1 - y, dy = x; break;
        case 7: dx = h - 1 - y, dy = w - 1 - x; break;
        default: dx = y, dy = w - 1 - x; break;  // 8
      }
      set(dx, dy, get(x, y));
    }
}

constexpr int kFlipLeftRight = 0, kFlipTopBottom = 1;

// Quarter turns counter-clockwise, then an optional flip, per orientation: 6 is a clockwise turn, 5 and 7
// that turn mirrored.
void Orient24(gfx::TDib& dib, int orientation) {
  switch (orientation) {
    case 2: Flip(dib, kFlipLeftRight); break;
    case 3: Rotate(dib, 180, false, 0); break;
    case 4: Flip(dib, kFlipTopBottom); break;
    case 5: Rotate(dib, 270, false, 0), Flip(dib, kFlipLeftRight); break;
    case 6: Rotate(dib, 270, false, 0); break;
    case 7: Rotate(dib, 270, false, 0), Flip(dib, kFlipTopBottom); break;
    default: Rotate(dib, 90, false, 0); break;  // 8
  }
}

void Orient1(gfx::TDib& dib, int orientation) {
  const int w = dib.Width(), h = dib.Height();
  const bool swap = OrientationSwapsSides(orientation);
  gfx::TDib out(swap ? h : w, swap ? w : h, gfx::TPixelFormat::pf1bit);
  out.SetPalette(dib.Palette());
  out.SetMonochrome(dib.Monochrome());
  MapUpright(w, h, orientation, [&](int x, int y) { return GetBit(dib.ScanLine(y), x); },
             [&](int x, int y, bool v) { SetBit(out.ScanLine(y), x, v); });
  dib = std::move(out);
}

void OrientMask(TOXMask& mask, int orientation) {
  const int w = mask.Width, h = mask.Height;
  const bool swap = OrientationSwapsSides(orientation);
  TOXMask out;
  out.Allocate(swap ? h : w, swap ? w : h, 8);
  MapUpright(w, h, orientation, [&](int x, int y) { return mask.Row(y)[x]; },
             [&](int x, int y, uint8_t v) { out.Row(y)[x] = v; });
  const bool full = mask.Full;
  mask.Assign(&out);
  mask.X1 = 0, mask.Y1 = 0, mask.X2 = out.Width - 1, mask.Y2 = out.Height - 1;
  mask.Full = full;
}

}  // namespace

void OrientAlpha(TOXMask& alpha, int orientation) {
  if (OrientationTurns(orientation) && !alpha.Data.empty() && alpha.BitsPerPixel == 8) OrientMask(alpha, orientation);
}

bool OrientUpright(gfx::TDib& dib, TOXMask* alpha, int orientation) {
  if (!OrientationTurns(orientation) || dib.Empty()) return false;
  const gfx::TPixelFormat f = dib.PixelFormat();
  if (f == gfx::TPixelFormat::pf24bit) Orient24(dib, orientation);
  else if (f == gfx::TPixelFormat::pf1bit) Orient1(dib, orientation);
  else return false;
  if (alpha && !alpha->Data.empty() && alpha->BitsPerPixel == 8) OrientMask(*alpha, orientation);
  return true;
}

}  // namespace ox
