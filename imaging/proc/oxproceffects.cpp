// TOrvexProc's relief, lens, wave and morphology operations and the frequency-domain conversions.
#include <algorithm>
#include <cstdint>

#include "imaging/proc/oxproc.h"

namespace ox {

namespace {

// Where the picture's point (x, y) lies in what the operation receives: the region in place, or a copy
// of the selection's box starting at (0, 0).
struct TShift {
  int dx = 0, dy = 0;
};
TShift ShiftOf(int regionX1, int regionY1, const gfx::TRect& r) { return {regionX1 - r.Left, regionY1 - r.Top}; }

// v - d without overflow at the ends of the int range.
int Minus(int v, int d) {
  return int(std::clamp<int64_t>(int64_t(v) - d, INT32_MIN, INT32_MAX));
}

// The operation's rectangle moved by the shift and cut to what is being worked on.
gfx::TRect Cut(int x1, int y1, int x2, int y2, TShift s, const gfx::TRect& r) {
  return {std::max(Minus(x1, s.dx), r.Left), std::max(Minus(y1, s.dy), r.Top), std::min(Minus(x2, s.dx), r.Right),
          std::min(Minus(y2, s.dy), r.Bottom)};
}

}  // namespace

void TOrvexProc::BumpMap(int x1, int y1, int x2, int y2, int lightX, int lightY, int lightWidth,
                         int lightHeight, gfx::TColor colour, int sourcePercent) {
  if (lightWidth == 0 || lightHeight == 0) return;
  int rx1, ry1, rx2, ry2;
  TOXMask* mask;
  GetRegion(rx1, ry1, rx2, ry2, mask);
  ApplyToSelection("BumpMap", [&](gfx::TDib& d, const gfx::TRect& r) {
    const TShift s = ShiftOf(rx1, ry1, r);
    const gfx::TRect c = Cut(x1, y1, x2, y2, s, r);
    ox::BumpMap(d, c.Left, c.Top, c.Right, c.Bottom, Minus(lightX, s.dx), Minus(lightY, s.dy), lightWidth,
                lightHeight, colour, sourcePercent, Progress());
  });
}

void TOrvexProc::Lens(int centreX, int centreY, int lensWidth, int lensHeight, double refraction) {
  if (!(refraction > 1)) return;
  int rx1, ry1, rx2, ry2;
  TOXMask* mask;
  GetRegion(rx1, ry1, rx2, ry2, mask);
  ApplyToSelection("Lens", [&](gfx::TDib& d, const gfx::TRect& r) {
    const TShift s = ShiftOf(rx1, ry1, r);
    ox::Lens(d, Minus(centreX, s.dx), Minus(centreY, s.dy), lensWidth, lensHeight, refraction, Progress());
  });
}

void TOrvexProc::Wave(int amplitude, int wavelength, int phaseDegrees, bool reflective) {
  if (amplitude == 0 || wavelength == 0) return;
  // The region is always the whole of what the operation receives (the picture, or the box's copy).
  ApplyToSelection("Wave", [&](gfx::TDib& d, const gfx::TRect&) {
    ox::Wave(d, amplitude, wavelength, phaseDegrees, reflective, Progress());
  });
}

void TOrvexProc::MorphFilter(int windowSize, int kind, int x1, int y1, int x2, int y2) {
  if (windowSize < 1 || kind < int(TMorphKind::Maximum) || kind > int(TMorphKind::Closing)) return;
  int rx1, ry1, rx2, ry2;
  TOXMask* mask;
  GetRegion(rx1, ry1, rx2, ry2, mask);
  ApplyToSelection("MorphFilter", [&](gfx::TDib& d, const gfx::TRect& r) {
    const gfx::TRect c = Cut(x1, y1, x2, y2, ShiftOf(rx1, ry1, r), r);
    ox::MorphFilter(d, windowSize, kind, c.Left, c.Top, c.Right, c.Bottom, Progress());
  });
}

void TOrvexProc::DrawSpectrum(const TOXFtImage& ft) {
  if (ft.Mode() == TOXFtImage::ModeNone) return;
  Edit("DrawSpectrum", [&] {
    return ft.RenderSpectrum(*target_);
  });
}

void TOrvexProc::ApplyInverseFT(const TOXFtImage& ft) {
  if (ft.Mode() == TOXFtImage::ModeNone) return;
  Edit("ApplyInverseFT", [&] {
    return ft.RenderInverse(*target_);
  });
}

}  // namespace ox
