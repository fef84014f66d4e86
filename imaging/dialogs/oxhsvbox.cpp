// THSVBox: drawing of the square, the hue bar and their markers, and picking with the mouse.
#include "imaging/dialogs/oxhsvbox.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "imaging/model/Rounding.h"
#include "imaging/proc/oxcolourops.h"
#include "platform/ui/QtColor.h"

namespace ox {

THSVBox::THSVBox(QWidget* parent) : QWidget(parent) {
  // Redraw fills every pixel of image_, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The gap colour is taken from the palette before the first Redraw uses it.
  background_ = platform::ToTColor(palette().color(QPalette::Button));
  resize(105, 105);
  DeriveRGB();
  Redraw();
}

void THSVBox::SetHue(int h) {
  hue_ = std::clamp(h, 0, 359);
  DeriveRGB();
  Redraw();
}

void THSVBox::SetSat(int s) {
  sat_ = std::clamp(s, 0, 99);
  DeriveRGB();
  Redraw();
}

void THSVBox::SetVal(int v) {
  val_ = std::clamp(v, 0, 99);
  DeriveRGB();
  Redraw();
}

void THSVBox::SetRGB(uint8_t r, uint8_t g, uint8_t b) {
  red_ = r, green_ = g, blue_ = b;
  // The RGB is stored as given rather than re-derived from HSV, so it survives the rounding of the
  // HSV round trip.
  RgbToHsv(r, g, b, hue_, sat_, val_);
  Redraw();
}

void THSVBox::SetBackground(gfx::TColor c) {
  background_ = c;
  Redraw();
}

void THSVBox::SetHueBarWidth(int w) {
  if (w < 0) return;
  hueBarWidth_ = w;
  Redraw();
}

void THSVBox::SetBarsDistance(int d) {
  if (d < 0) return;
  barsDistance_ = d;
  Redraw();
}

void THSVBox::DeriveRGB() {
  const gfx::TRGB c = HsvToRgb(hue_, sat_, val_);
  red_ = c.r, green_ = c.g, blue_ = c.b;
}

void THSVBox::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Redraw();
}

void THSVBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, image_);
}

static QRgb Rgb(const gfx::TRGB& c) { return qRgb(c.r, c.g, c.b); }

void THSVBox::InvertFrame(int x1, int y1, int x2, int y2) {
  // The outline of the rectangle (x2, y2 excluded), as an inverting pen draws it.
  auto flip = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < image_.width() && y < image_.height())
      image_.setPixel(x, y, image_.pixel(x, y) ^ 0x00FFFFFF);
  };
  if (x2 - x1 < 1 || y2 - y1 < 1) return;
  for (int x = x1; x < x2; ++x) {
    flip(x, y1);
    // A one-row-high frame would flip that row twice, undoing the inversion.
    if (y2 - 1 != y1) flip(x, y2 - 1);
  }
  // The sides skip the top and bottom rows, which the horizontal pass has already flipped at the
  // corners.
  for (int y = y1 + 1; y < y2 - 1; ++y) {
    flip(x1, y);
    if (x2 - 1 != x1) flip(x2 - 1, y);
  }
}

void THSVBox::Redraw() {
  const int w = std::max(1, width()), h = std::max(1, height());
  if (image_.width() != w || image_.height() != h) image_ = QImage(w, h, QImage::Format_RGB32);
  const int s = SquareWidth();
  const QRgb back = platform::ToQColor(background_).rgb();
  for (int a = 0; a < h; ++a) {
    // Row a counts from the bottom, so hue and value grow upward.
    auto* row = reinterpret_cast<QRgb*>(image_.scanLine(h - 1 - a));
    // The bar's hue is a*360/h; with h=105 and a=52 this is trunc(178.3)=178.
    const QRgb bar = Rgb(HsvToRgb(int(Trunc(float(a) * 360.0f / float(h))), 99, 99));
    const int value = int(Trunc(a * 100.0 / h));
    for (int x = 0; x < w; ++x) {
      // Saturation grows from 0 at the left edge to about 99 at the square's right.
      if (x < s) row[x] = Rgb(HsvToRgb(hue_, int(Trunc(x * 100.0 / std::max(1, s))), value));
      else if (x < s + barsDistance_) row[x] = back;
      else row[x] = bar;
    }
  }
  // Hue 0 sits at the bottom and 359 at the top. With h=105 and hue 180:
  // round(104*179/360)=round(51.7)=52.
  const int by = int(Round((h - 1) * (359 - hue_) / 360.0));
  // The marker spans rows by-2 to by+1, across the bar's width only.
  InvertFrame(w - hueBarWidth_, by - 2, w, by + 2);
  // This is the inverse of Pick's mapping, so a picked point draws its marker where it was
  // clicked.
  const int mx = int(Round(sat_ / 99.0 * (s - 1))), my = h - 1 - int(Round((h - 1) * val_ / 99.0));
  InvertFrame(mx - 3, my - 3, mx + 3, my + 3);
  update();
}

void THSVBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const int x = int(e->position().x()), s = SquareWidth();
  // A press in the gap between square and bar starts no drag.
  if (x < s) drag_ = kDragSquare;
  else if (x >= s + barsDistance_) drag_ = kDragBar;
  else return;
  Pick(x, int(e->position().y()));
}

void THSVBox::mouseMoveEvent(QMouseEvent* e) {
  if (drag_ != kDragNone) Pick(int(e->position().x()), int(e->position().y()));
}

void THSVBox::mouseReleaseEvent(QMouseEvent*) { drag_ = kDragNone; }

void THSVBox::Pick(int x, int y) {
  const int w = width(), h = height(), s = SquareWidth();
  // A box of one pixel has no range to pick from.
  if (w <= 1 || h <= 1) return;
  x = std::clamp(x, 0, w - 1);
  y = std::clamp(y, 0, h - 1);
  if (drag_ == kDragSquare) {
    if (s <= 1) return;
    // A square drag that moves over the bar stays at the square's right edge.
    x = std::min(x, s - 1);
    sat_ = int(Round(double(x) / (s - 1) * 99));
    // The top row gives value 99 and the bottom row gives 0, matching Redraw.
    val_ = 99 - int(Round(double(y) / (h - 1) * 99));
  } else {
    // y=0 gives hue 359 and the bottom row gives 0, mirroring the bar's drawing.
    hue_ = 359 - int(Round(double(y) / (h - 1) * 359));
  }
  DeriveRGB();
  Redraw();
  // Only mouse picking fires OnChange; the setters never do.
  if (OnChange) OnChange(this);
}

}  // namespace ox
