// Alpha planes through flips, turns, canvas changes and crops: quarter turns and flips by the orientation
// mapping, other angles through the picture's own rotation run on the plane as gray.
#include "imaging/proc/oxalphafollow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/proc/oxgeometry.h"
#include "imaging/proc/oxorient.h"

namespace ox {

namespace {

constexpr int kFlipLeftRight = 0;
constexpr int kMirrorOrientation = 2, kUpsideDownOrientation = 4;
// The orientation whose upright turn is a counter-clockwise turn by 90, 180 and 270 degrees.
constexpr int kTurn90 = 8, kTurn180 = 3, kTurn270 = 6;

// A plane with no bytes stands for an opaque picture, so callers only resize it.
bool HasBytes(const TOXMask& alpha) { return alpha.BitsPerPixel == 8 && !alpha.Data.empty(); }

// Sets the bounds to the whole plane and clears Full, so the new bytes count as a real plane.
void Whole(TOXMask& alpha) {
  alpha.X1 = 0, alpha.Y1 = 0, alpha.X2 = alpha.Width - 1, alpha.Y2 = alpha.Height - 1;
  alpha.Full = false;
}

}  // namespace

// Any direction other than kFlipLeftRight is taken as upside down.
void FlipAlpha(TOXMask& alpha, int direction) {
  OrientAlpha(alpha, direction == kFlipLeftRight ? kMirrorOrientation : kUpsideDownOrientation);
}

void RotateAlpha(TOXMask& alpha, double angle, bool antialias, int newW, int newH) {
  if (alpha.BitsPerPixel != 8) return;
  if (!HasBytes(alpha)) {
    alpha.AllocateFull(newW, newH);
    return;
  }
  // fmod keeps the sign of the angle, so -90 is normalized to 270. Exact quarter turns then go
  // through OrientAlpha with no resampling.
  double a = std::fmod(angle, 360.0);
  if (a < 0) a += 360.0;
  if (a == 0) return;
  if (a == 90 || a == 180 || a == 270) {
    OrientAlpha(alpha, a == 90 ? kTurn90 : a == 180 ? kTurn180 : kTurn270);
    return;
  }
  const int w = alpha.Width, h = alpha.Height;
  // Other angles copy the alpha into all three channels of a gray picture and rotate it with fill
  // 0. The uncovered corners therefore come back as 0.
  gfx::TDib gray(w, h, gfx::TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = alpha.Row(y);
    uint8_t* dst = gray.ScanLine(y);
    for (int x = 0; x < w; ++x, dst += 3) dst[0] = dst[1] = dst[2] = src[x];
  }
  TOXMask out;
  if (!Rotate(gray, angle, antialias, 0) || gray.Width() != newW || gray.Height() != newH) {
    // Never a plane of another size than its picture: transparency is given up, not misplaced.
    alpha.AllocateFull(newW, newH);
    return;
  }
  out.Allocate(newW, newH, 8);
  for (int y = 0; y < newH; ++y) {
    const uint8_t* src = gray.ScanLine(y);
    uint8_t* dst = out.Row(y);
    // All three channels hold the same value, so the green one is read back.
    for (int x = 0; x < newW; ++x) dst[x] = src[3 * x + 1];
  }
  alpha.Assign(&out);
  Whole(alpha);
}

void ResizeAlphaCanvas(TOXMask& alpha, int newW, int newH) {
  if (alpha.BitsPerPixel != 8 || (alpha.Width == newW && alpha.Height == newH)) return;
  if (!HasBytes(alpha)) {
    alpha.AllocateFull(newW, newH);
    return;
  }
  TOXMask out;
  out.Allocate(newW, newH, 8);
  const int keepW = std::min(newW, alpha.Width), keepH = std::min(newH, alpha.Height);
  for (int y = 0; y < newH; ++y) {
    uint8_t* dst = out.Row(y);
    // Each row starts out opaque, and rows within the old height then get the old leading bytes.
    // For example, 100 x 50 resized to 120 x 40 copies 100 bytes into rows 0 to 39, and bytes 100
    // to 119 stay at 255.
    std::memset(dst, 255, size_t(newW));
    if (y < keepH) std::memcpy(dst, alpha.Row(y), size_t(keepW));
  }
  alpha.Assign(&out);
  Whole(alpha);
}

void CropAlpha(TOXMask& alpha, int x, int y, int w, int h) {
  if (alpha.BitsPerPixel != 8 || w <= 0 || h <= 0) return;
  if (!HasBytes(alpha)) {
    alpha.AllocateFull(w, h);
    return;
  }
  TOXMask out;
  out.Allocate(w, h, 8);
  for (int r = 0; r < h; ++r) {
    uint8_t* dst = out.Row(r);
    std::memset(dst, 255, size_t(w));
    const int sy = y + r;
    if (sy < 0 || sy >= alpha.Height) continue;
    // The box is clipped to the plane, and parts outside it stay opaque. For example, x = -5 and w
    // = 20 on a plane 10 wide copies 10 bytes to dst + 5.
    const int x0 = std::max(x, 0), x1 = std::min(x + w, alpha.Width);
    if (x1 > x0) std::memcpy(dst + (x0 - x), alpha.Row(sy) + x0, size_t(x1 - x0));
  }
  alpha.Assign(&out);
  Whole(alpha);
}

}  // namespace ox
