// The print layout: placement arithmetic, gamma, tiled drawing onto a device and the preview page.
#include "imaging/io/oxprint.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "imaging/io/oxio.h"
#include "imaging/model/Rounding.h"
#include "platform/colour/ColourTransform.h"

namespace ox {

namespace {

// Keeps the rectangle arithmetic far from the int range whatever a box holds.
constexpr double kMaxDevicePixels = 1e8;

// The value is clamped to plus or minus 1e8 before truncation so the int conversion and later sums
// stay in range.
int DevicePixels(double v) { return int(Trunc(std::clamp(v, -kMaxDevicePixels, kMaxDevicePixels))); }

bool ParseReal(const std::string& text, double& value) {
  // Spaces and tabs are trimmed at both ends; blank text fails.
  size_t a = text.find_first_not_of(" \t");
  if (a == std::string::npos) return false;
  size_t b = text.find_last_not_of(" \t") + 1;
  const char* first = text.data() + a;
  const char* last = text.data() + b;
  // from_chars does not accept a leading '+', so a single one is skipped: "+2.5" parses but "++2"
  // does not.
  if (*first == '+') ++first;
  double v = 0;
  auto [ptr, ec] = std::from_chars(first, last, v);
  // The whole trimmed text must be consumed and the value finite, so "2.5cm" and "inf" both fail.
  if (ec != std::errc() || ptr != last || !std::isfinite(v)) return false;
  value = v;
  return true;
}

}  // namespace

TPrintPlacement PlacePicture(int picW, int picH, double picDpiX, double picDpiY, double dpiX, double dpiY,
                             double pageW, double pageH, const TPrintLayout& l) {
  TPrintPlacement p;
  // Margins wider than the page leave no printable area rather than a negative one.
  const double availW = std::max(0.0, pageW - (l.LeftMargin + l.RightMargin));
  const double availH = std::max(0.0, pageH - (l.TopMargin + l.BottomMargin));
  switch (l.SizeMode) {
    case psmNormal:
      // A picture without its own dpi keeps W and H at 0, so its rectangle is empty and nothing is
      // drawn.
      if (picDpiX > 0 && picDpiY > 0) p.W = picW / picDpiX, p.H = picH / picDpiY;
      break;
    case psmFitToPage: {
      if (picW <= 0 || picH <= 0 || dpiX <= 0 || dpiY <= 0) break;
      const double w = picW / dpiX, h = picH / dpiY;
      // Fit keeps the aspect at the device dpi and scales to the smaller ratio, e.g. 3000 x 2000
      // at 300 dpi is 10 x 6.67 in; on 7.5 x 10 in f = min(0.75, 1.5) = 0.75, giving 7.5 x 5.
      const double f = std::min(availW / w, availH / h);
      p.W = w * f;
      p.H = h * f;
      break;
    }
    case psmStretchToPage:
      p.W = availW;
      p.H = availH;
      break;
    case psmSpecifiedSize:
      p.W = l.SpecWidth;
      p.H = l.SpecHeight;
      break;
    default:
      break;
  }
  switch (l.HorzPos) {
    case ppNear: p.X = l.LeftMargin; break;
    case ppCenter: p.X = l.LeftMargin + (availW - p.W) / 2; break;
    case ppFar: p.X = l.LeftMargin + availW - p.W; break;
    // An unknown position puts the picture at the page edge, ignoring the margin.
    default: p.X = 0; break;
  }
  switch (l.VertPos) {
    case ppNear: p.Y = l.TopMargin; break;
    case ppCenter: p.Y = l.TopMargin + (availH - p.H) / 2; break;
    case ppFar: p.Y = l.TopMargin + availH - p.H; break;
    default: p.Y = 0; break;
  }
  return p;
}

gfx::TRect PlacementRect(const TPrintPlacement& p, double dpiX, double dpiY) {
  const int left = DevicePixels(dpiX * p.X), top = DevicePixels(dpiY * p.Y);
  // The right and bottom edges are the truncated origin plus the separately truncated size.
  return {left, top, left + DevicePixels(dpiX * p.W), top + DevicePixels(dpiY * p.H)};
}

std::array<uint8_t, 256> GammaTable(double gamma) {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    // A gamma of 1, zero or negative, or not finite gives the identity table.
    if (gamma == 1 || gamma <= 0 || !std::isfinite(gamma)) {
      t[i] = uint8_t(i);
    } else {
      // Each entry is 255 x (i / 255)^(1 / gamma), rounded, e.g. gamma 2.2 and i = 64 give 255 x
      // 0.5336, which rounds to 136.
      t[i] = uint8_t(std::clamp<int64_t>(Round(255 * std::pow(i / 255.0, 1 / gamma)), 0, 255));
    }
  }
  return t;
}

// The text is tried as written, then with only its first comma turned into a dot (or, with no
// comma, its first dot into a comma): "2,5" reads 2.5, while "1.234,5" becomes "1.234.5" and gives
// the fallback.
double ReadTolerant(const std::string& text, double fallback) {
  double v = 0;
  if (ParseReal(text, v)) return v;
  std::string swapped = text;
  const size_t comma = swapped.find(',');
  if (comma != std::string::npos) {
    swapped[comma] = '.';
  } else if (const size_t dot = swapped.find('.'); dot != std::string::npos) {
    swapped[dot] = ',';
  }
  if (ParseReal(swapped, v)) return v;
  return fallback;
}

std::string ShortestDecimal(double value) {
  char buf[64];
  // 15 significant digits drop the binary noise that repeated steps of 0.01 leave.
  std::snprintf(buf, sizeof buf, "%.15g", value);
  return buf;
}

void PictureDpi(TOrvexIO& io, double& dpiX, double& dpiY) {
  // An attached holder's dpi takes precedence over the record's; a value of 0 or below then falls
  // back to the screen's.
  if (TOXImageHolder* h = io.AttachedOrvex()) {
    dpiX = h->HolderDpiX();
    dpiY = h->HolderDpiY();
  } else {
    dpiX = io.Params.DpiX;
    dpiY = io.Params.DpiY;
  }
  if (dpiX <= 0) dpiX = io.Params.ScreenDpiX;
  if (dpiY <= 0) dpiY = io.Params.ScreenDpiY;
}

void PlaceAndDraw(TOrvexIO& io, TOXDrawTarget& target, double dpiX, double dpiY, double pageWidth,
                  double pageHeight, const TPrintLayout& layout) {
  gfx::TDib* picture = io.Bitmap();
  if (!picture || picture->Empty()) return;
  if (dpiX <= 0) dpiX = io.Params.ScreenDpiX;
  if (dpiY <= 0) dpiY = io.Params.ScreenDpiY;
  if (!(pageWidth > 0) || !(pageHeight > 0)) return;
  const int bits = picture->BitsPerPixel();
  // Only pictures with a holder attached are converted to 24 bits; any other depth that is neither
  // 1 nor 24 bits makes the next line return without drawing.
  if (io.AttachedOrvex() && bits != 1 && bits != 24) picture->SetPixelFormat(gfx::TPixelFormat::pf24bit);
  if (picture->BitsPerPixel() != 1 && picture->BitsPerPixel() != 24) return;
  double picDpiX = 0, picDpiY = 0;
  PictureDpi(io, picDpiX, picDpiY);
  const TPrintPlacement p =
      PlacePicture(picture->Width(), picture->Height(), picDpiX, picDpiY, dpiX, dpiY, pageWidth, pageHeight, layout);
  const gfx::TRect dest = PlacementRect(p, dpiX, dpiY);
  if (dest.IsEmpty()) return;

  TOXVirtualBitmap store;
  // If the store cannot be allocated, nothing is drawn.
  if (!store.Allocate(picture->Width(), picture->Height(), picture->BitsPerPixel())) return;
  store.CopyFromDib(*picture, 0, 0, picture->Width(), picture->Height());
  // Gamma and colour conversion change the store's copy only, gamma first; 1-bit pictures get
  // neither.
  if (picture->BitsPerPixel() == 24 && layout.Gamma != 1 && layout.Gamma > 0) {
    const auto t = GammaTable(layout.Gamma);
    store.ForEachPixel(0, 0, picture->Width(), picture->Height(), [&t](int, int, uint8_t* px) {
      px[0] = t[px[0]];
      px[1] = t[px[1]];
      px[2] = t[px[2]];
    });
  }
  // Printers take sRGB: a picture with a profile of its own is converted out of it first.
  const auto colour = platform::ColourManagementOn() ? platform::TransformToSrgb(io.Params.IccProfile) : nullptr;
  if (colour && picture->BitsPerPixel() == 24)
    store.ForEachPixel(0, 0, picture->Width(), picture->Height(), [&colour](int, int, uint8_t* px) { colour->ApplyBGR(px, 1); });
  store.DrawTo(target, dest, {0, 0, picture->Width(), picture->Height()});
}

void PrintOnDevice(TOrvexIO& io, TOXDrawTarget& target, const TPrintDevice& device, const TPrintLayout& layout) {
  // A device without a resolution is taken at the screen's.
  const double dpiX = device.DpiX > 0 ? device.DpiX : io.Params.ScreenDpiX;
  const double dpiY = device.DpiY > 0 ? device.DpiY : io.Params.ScreenDpiY;
  // The device page in dots divided by dots per inch gives the inches PlaceAndDraw expects.
  PlaceAndDraw(io, target, dpiX, dpiY, device.PageWidth / dpiX, device.PageHeight / dpiY, layout);
}

void RenderPrintPreview(TOrvexIO& io, gfx::TDib& bitmap, int boxWidth, int boxHeight, const TPrintDevice& printer,
                        const TPrintLayout& layout) {
  auto whitePage = [&bitmap](int w, int h) {
    bitmap = gfx::TDib(std::max(w, 1), std::max(h, 1), gfx::TPixelFormat::pf24bit);
    bitmap.Canvas().Brush.Color = 0xFFFFFF;
    bitmap.Canvas().Brush.Style = gfx::TBrushStyle::bsSolid;
    bitmap.Canvas().FillRect({0, 0, bitmap.Width(), bitmap.Height()});
  };
  // An unknown page size, or a box of 5 pixels or less on either side, leaves a 1 x 1 white page.
  if (printer.PageWidth <= 0 || printer.PageHeight <= 0 || boxWidth <= 5 || boxHeight <= 5) {
    whitePage(1, 1);
    return;
  }
  // s is the percentage that fits the page into the box less 5 pixels, e.g. a 405 x 305 box and a
  // 4800 x 6600-dot page give min(8.33, 4.545), so f = 0.04545 and a 218 x 300 page.
  const double s = std::min((boxWidth - 5) / (printer.PageWidth / 100.0), (boxHeight - 5) / (printer.PageHeight / 100.0));
  const double f = s / 100;
  const int pw = DevicePixels(printer.PageWidth * f), ph = DevicePixels(printer.PageHeight * f);
  // Dots per inch scale with the page, e.g. 600 dpi x 0.04545 truncates to 27 preview pixels per
  // inch.
  const int dx = DevicePixels((printer.DpiX > 0 ? printer.DpiX : io.Params.ScreenDpiX) * f);
  const int dy = DevicePixels((printer.DpiY > 0 ? printer.DpiY : io.Params.ScreenDpiY) * f);
  whitePage(pw, ph);
  // Below one dot per inch nothing can be placed: the page stays white.
  if (pw <= 0 || ph <= 0 || dx <= 0 || dy <= 0) return;
  TOXCanvasTarget target(bitmap.Canvas());
  // Passing the page in inches at the scaled dpi places the picture as the printer would, up to
  // truncation.
  PlaceAndDraw(io, target, dx, dy, double(pw) / dx, double(ph) / dy, layout);
  gfx::TCanvas& c = bitmap.Canvas();
  c.Brush.Style = gfx::TBrushStyle::bsClear;
  c.Pen.Width = 1;
  c.Pen.Style = gfx::TPenStyle::psDash;
  // Inverting pixels keeps the dashed margin frame visible on both white paper and the picture;
  // the pen and brush are reset afterwards for later drawing on the canvas.
  c.Pen.Mode = gfx::TPenMode::pmNot;
  c.Rectangle({DevicePixels(dx * layout.LeftMargin), DevicePixels(dy * layout.TopMargin),
               DevicePixels(pw - dx * layout.RightMargin), DevicePixels(ph - dy * layout.BottomMargin)});
  c.Pen.Mode = gfx::TPenMode::pmCopy;
  c.Pen.Style = gfx::TPenStyle::psSolid;
  c.Brush.Style = gfx::TBrushStyle::bsSolid;
}

}  // namespace ox
