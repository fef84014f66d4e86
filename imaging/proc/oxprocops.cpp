// TOrvexProc's geometric and colour operations: snapshot, selection region, the pixel operation, Changed.
#include <cstdio>
#include <cstdlib>

#include "imaging/proc/oxalphafollow.h"
#include "imaging/proc/oxgeometry.h"
#include "imaging/proc/oxproc.h"
#include "imaging/proc/oxquantize.h"

namespace ox {

namespace {

// "90", "-90", "17.5": a text that reads back as the angle. From 15 digits up, so that a whole angle is
// never written with an exponent ("9e+01").
std::string AngleText(double angle) {
  // Sized for the longest text the loop can write: up to 17 significant digits, with sign, point
  // and exponent.
  char buf[32];
  // Tries 15, 16, then 17 significant digits and stops at the first text that reads back exactly,
  // so 90 gives "90" at the first try; if none reads back equal, buf keeps the 17-digit text.
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, angle);
    if (std::strtod(buf, nullptr) == angle) break;
  }
  return buf;
}

}  // namespace

TProcProgressFn TOrvexProc::Progress() {
  // An empty function when no handler is set, so the pixel operations can skip reporting;
  // otherwise the closure captures this and must not outlive the component.
  if (!OnProgress) return {};
  return [this](int percent) { OnProgress(this, percent); };
}

void TOrvexProc::Flip(int direction) {
  // Edit keeps the snapshot and calls Changed only when this lambda returns true, so a flip that
  // fails leaves no undo step.
  Edit("Flip", [&] {
    if (!ox::Flip(*target_, direction)) return false;
    // The alpha plane is flipped only after the picture has changed, which keeps the two aligned.
    if (mask_) FlipAlpha(*mask_, direction);
    return true;
  });
}

void TOrvexProc::Rotate(double angle, bool antialias) {
  Edit("Rotate " + AngleText(angle), [&] {
    if (!ox::Rotate(*target_, angle, antialias, FillColour(), Progress())) return false;
    // Takes the size of the DIB after the turn, so the alpha plane ends up the same size as the
    // rotated picture.
    if (mask_) RotateAlpha(*mask_, angle, antialias, target_->Width(), target_->Height());
    return true;
  });
}

void TOrvexProc::ImageResize(int width, int height) {
  // The caption holds the sizes as passed: ImageResize(640, 480) records "ImageResize 640,480".
  Edit("ImageResize " + std::to_string(width) + "," + std::to_string(height), [&] {
    if (!ox::ImageResize(*target_, width, height, FillColour())) return false;
    if (mask_) ResizeAlphaCanvas(*mask_, width, height);
    return true;
  });
}

void TOrvexProc::Resample(int width, int height, TResampleFilter filter) {
  // The alpha mask goes to ox::Resample itself rather than being resized here.
  Edit("Resample " + std::to_string(width) + "," + std::to_string(height),
       [&] { return ox::Resample(*target_, width, height, filter, mask_, Progress()); });
}

void TOrvexProc::ConvertToGray() {
  // The operation gets no mask of its own; ApplyToSelection restricts the change to the selection
  // by writing back through the mask.
  ApplyToSelection("ConvertToGray", [this](gfx::TDib& d, const gfx::TRect& r) { ox::ConvertToGray(d, r, nullptr, Progress()); });
}

void TOrvexProc::Negative() {
  // true lets this one also run on 1-bit pictures; the other colour operations here are 24-bit
  // only.
  ApplyToSelection(
      "Negative", [this](gfx::TDib& d, const gfx::TRect& r) { ox::Negative(d, r, nullptr, Progress()); }, true);
}

void TOrvexProc::EdgeDetect(int windowSize, int thinFactor, bool hysteresis, double smoothing, double ratio) {
  // Runs through Edit, so it works on the whole picture even when there is a selection.
  Edit("EdgeDetect",
       [&] { return ox::EdgeDetect(*target_, windowSize, thinFactor, hysteresis, smoothing, ratio, Progress()); });
}

void TOrvexProc::Contrast(double amount) {
  // Returns before the mean is computed for a picture that ApplyToSelection would skip anyway.
  if (!target_ || target_->Empty() || target_->PixelFormat() != gfx::TPixelFormat::pf24bit) return;
  // The mean comes from the whole picture, even when only the selection changes.
  const gfx::TRGB mean = MeanColour(*target_);
  ApplyToSelection("Contrast", [&](gfx::TDib& d, const gfx::TRect& r) {
    ox::Contrast(d, r, amount, mean.r, mean.g, mean.b, nullptr, Progress());
  });
}

void TOrvexProc::AddRGB(int dr, int dg, int db) {
  ApplyToSelection("AddRGB", [&](gfx::TDib& d, const gfx::TRect& r) { ox::AddRGB(d, r, dr, dg, db, nullptr, Progress()); });
}

void TOrvexProc::AdjustHSL(int dh, int ds, int dl) {
  ApplyToSelection("AdjustHSL", [&](gfx::TDib& d, const gfx::TRect& r) { ox::AdjustHSL(d, r, dh, ds, dl, nullptr, Progress()); });
}

void TOrvexProc::AdjustHSV(int dh, int ds, int dv) {
  ApplyToSelection("AdjustHSV", [&](gfx::TDib& d, const gfx::TRect& r) { ox::AdjustHSV(d, r, dh, ds, dv, nullptr, Progress()); });
}

void TOrvexProc::Equalize() {
  ApplyToSelection("Equalize", [&](gfx::TDib& d, const gfx::TRect& r) { ox::Equalize(d, r, nullptr, Progress()); });
}

void TOrvexProc::ApplyFilter(const TUserFilter& kernel) {
  ApplyToSelection("ApplyFilter", [&](gfx::TDib& d, const gfx::TRect& r) { ox::ApplyFilter(d, r, kernel, nullptr, Progress()); });
}

void TOrvexProc::ConvertTo(int colours) {
  std::vector<gfx::TRGB> palette;
  Reduce("ConvertTo " + std::to_string(colours), colours, palette);
}

void TOrvexProc::ConvertToPalette(int colours, std::vector<gfx::TRGB>& palette) {
  // Cleared first, so on a picture that is not 24-bit the caller gets back an empty palette.
  palette.clear();
  Reduce("ConvertToPalette", colours, palette);
}

void TOrvexProc::Reduce(const std::string& caption, int colours, std::vector<gfx::TRGB>& palette) {
  // Checked before Edit, so a picture that is not 24-bit gets no snapshot.
  if (!target_ || target_->PixelFormat() != gfx::TPixelFormat::pf24bit) return;
  Edit(caption, [&] {
    // For example, 16 colours are quantized and the picture stays 24-bit, while 2, 1, 0 or a
    // negative count dither it to 1 bit.
    if (colours > 2) {
      QuantizeInPlace(*target_, colours, palette, Progress());
    } else {
      DitherToBilevel(*target_, Progress());
      palette = {gfx::TRGB{0, 0, 0}, gfx::TRGB{255, 255, 255}};
    }
    // Always true, so every reduction keeps its snapshot and calls Changed.
    return true;
  });
}

bool TOrvexProc::GetHistogram(THistogram& histogram) {
  if (!target_) return false;
  int x1, y1, x2, y2;
  TOXMask* mask;
  // The selection mask is not passed on, so the whole box is counted, unselected pixels included.
  GetRegion(x1, y1, x2, y2, mask);
  return ox::GetHistogram(*target_, gfx::TRect{x1, y1, x2, y2}, histogram);
}

}  // namespace ox
