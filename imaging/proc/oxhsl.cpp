// AdjustHSL (floating-point hue, saturation, lightness) and AdjustHSV (integer model, H 0..359, S and V
// 0..99) on a region: each pixel is converted, shifted with clamping, and converted back.
#include <algorithm>

#include "imaging/model/Rounding.h"
#include "imaging/model/oxutils.h"
#include "imaging/proc/oxcolourops.h"

namespace ox {

namespace {

// Wraps t into 0..1 once, which is enough for the callers' h2 ± 1/3 with h2 in 0..1. It then gives
// a channel piecewise: a rise from p to q over the first sixth, q up to one half, a fall back to p
// by two thirds, and p after that. Example: p = 0, q = 1, t = 0.1 gives 0.6.
double HueToChannel(double p, double q, double t) {
  if (t < 0) t += 1;
  else if (t > 1) t -= 1;
  if (6 * t < 1) return p + (q - p) * 6 * t;
  if (2 * t < 1) return q;
  if (3 * t < 2) return p + (q - p) * (2.0 / 3.0 - t) * 6;
  return p;
}

// Returns false without touching the picture unless it is 24-bit. Otherwise it calls fn with a
// pointer to the blue, green and red bytes of each pixel in every rectangle ApplyOnSelection
// passes.
template <class PixelFn>
bool ForEachPixel(gfx::TDib& dib, const gfx::TRect& region, const TOXMask* mask, const TProcProgress& progress,
                  PixelFn fn) {
  if (dib.PixelFormat() != gfx::TPixelFormat::pf24bit) return false;
  ApplyOnSelection(dib, region, mask, [&](gfx::TDib& d, const gfx::TRect& r) {
    ForRegionRows(r, progress, [&](int y) {
      uint8_t* p = d.ScanLine(y) + 3 * int64_t(r.Left);
      for (int x = 0; x < r.Width(); ++x, p += 3) fn(p);
    });
  });
  return true;
}

}  // namespace

bool AdjustHSL(gfx::TDib& dib, const gfx::TRect& region, int dh, int ds, int dl, const TOXMask* mask,
               const TProcProgress& progress) {
  return ForEachPixel(dib, region, mask, progress, [&](uint8_t* px) {
    // Channels are scaled to 0..1. Example: pure red 255,0,0 gives mx 1, mn 0, l 0.5, s 1 (the l ≥
    // 0.5 branch) and h 0.
    const double r = px[2] / 255.0, g = px[1] / 255.0, b = px[0] / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    double h = 0, s = 0;
    if (mx != mn) {
      const double d = mx - mn;
      s = l >= 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
      // The hue sector follows from which channel is largest. After the division by 6 it falls in
      // -1/6..1, and a negative value (red largest, blue above green) wraps by +1.
      if (mx == r) h = (g - b) / d;
      else if (mx == g) h = (b - r) / d + 2;
      else h = (r - g) / d + 4;
      h /= 6;
      if (h < 0) h += 1;
    }
    // The hue shift is clamped, not wrapped, so pushing past 360 degrees stops at 1, which
    // HueToChannel reads as red, like 0. ds and dl are in hundredths.
    const double h2 = std::clamp(h + dh / 360.0, 0.0, 1.0);
    const double s2 = std::clamp(s + ds / 100.0, 0.0, 1.0);
    const double l2 = std::clamp(l + dl / 100.0, 0.0, 1.0);
    double rr, gg, bb;
    if (s2 == 0) {
      rr = gg = bb = l2;
    } else {
      const double q = l2 <= 0.5 ? l2 * (1 + s2) : l2 + s2 - l2 * s2;
      const double p = 2 * l2 - q;
      rr = HueToChannel(p, q, h2 + 1.0 / 3.0);
      gg = HueToChannel(p, q, h2);
      bb = HueToChannel(p, q, h2 - 1.0 / 3.0);
    }
    // Trunc drops the fraction, so a channel that comes back as 254.9 is stored as 254.
    px[2] = ClampByte(Trunc(rr * 255));
    px[1] = ClampByte(Trunc(gg * 255));
    px[0] = ClampByte(Trunc(bb * 255));
  });
}

// Inputs are on the 0..99 scale and all arithmetic is integer. s is 0 only when all three channels
// are equal, and then hue stays 0. Example: 0,99,0 gives v 99, s 99, h 120.
void Rgb99ToHsv(int r, int g, int b, int& h, int& s, int& v) {
  v = std::max({r, g, b});
  const int d = v - std::min({r, g, b});
  s = v == 0 ? 0 : d * 99 / v;
  h = 0;
  if (s == 0) return;
  if (v == r) h = (g - b) * 60 / d;
  else if (v == g) h = (b - r) * 60 / d + 120;
  else h = (r - g) * 60 / d + 240;
  if (h < 0) h += 360;
}

// Expects h in 0..359 and s, v in 0..99. 5940 is 99 × 60, so q and t scale s·v by f/60 and (60 −
// f)/60. Example: h 30, s 99, v 99 gives k 9801 and t = 99 − 294030/5940 = 50, so the result is
// 99,50,0.
void HsvToRgb99(int h, int s, int v, int& r, int& g, int& b) {
  if (s == 0) {
    r = g = b = v;
    return;
  }
  const int sector = h / 60, f = h % 60, k = s * v;
  const int p = v - k / 99, q = v - f * k / 5940, t = v - k * (60 - f) / 5940;
  switch (sector) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
  }
}

// The round trip is not exact: 128 maps to 50, which maps back to 129.
static int To99(uint8_t c) { return int(Round(c / 255.0 * 99)); }
static uint8_t From99(int c) { return ClampByte(Round(c / 99.0 * 255)); }

void RgbToHsv(uint8_t r, uint8_t g, uint8_t b, int& h, int& s, int& v) { Rgb99ToHsv(To99(r), To99(g), To99(b), h, s, v); }

// Clamps its arguments to HsvToRgb99's ranges before converting.
gfx::TRGB HsvToRgb(int h, int s, int v) {
  int r, g, b;
  HsvToRgb99(std::clamp(h, 0, 359), std::clamp(s, 0, 99), std::clamp(v, 0, 99), r, g, b);
  gfx::TRGB out{};
  out.r = From99(r), out.g = From99(g), out.b = From99(b);
  return out;
}

bool AdjustHSV(gfx::TDib& dib, const gfx::TRect& region, int dh, int ds, int dv, const TOXMask* mask,
               const TProcProgress& progress) {
  // Both tables are built once per call, so the per-pixel work stays in integers.
  std::array<uint8_t, 256> to99{};
  std::array<uint8_t, 100> from99{};
  for (int i = 0; i < 256; ++i) to99[i] = uint8_t(To99(uint8_t(i)));
  for (int i = 0; i < 100; ++i) from99[i] = From99(i);
  return ForEachPixel(dib, region, mask, progress, [&](uint8_t* px) {
    int h, s, v, r, g, b;
    Rgb99ToHsv(to99[px[2]], to99[px[1]], to99[px[0]], h, s, v);
    HsvToRgb99(std::clamp(h + dh, 0, 359), std::clamp(s + ds, 0, 99), std::clamp(v + dv, 0, 99), r, g, b);
    // Every term HsvToRgb99 subtracts from v is at most v, so r, g and b stay in 0..99 and index
    // from99 in range.
    px[2] = from99[r];
    px[1] = from99[g];
    px[0] = from99[b];
  });
}

}  // namespace ox
