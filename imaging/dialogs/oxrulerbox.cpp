// TRulerBox: geometry, drawing, the view adjustment and the grip dragging with scrolling at the edges.
#include "imaging/dialogs/oxrulerbox.h"

#include <QCursor>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>

#include "imaging/model/Rounding.h"
#include "platform/ui/QtColor.h"

namespace ox {

namespace {
// More ticks than this along one ruler are not drawn (a step far below a pixel).
constexpr double kMaxTicks = 100000;
// Each timer tick scrolls the view by one pixel, so at 20 ms a grip dragged past an end moves the
// view 50 pixels a second.
constexpr int kScrollIntervalMs = 20;
}  // namespace

TRulerBox::TRulerBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Both colours start from the palette's button colour, and this must come before SetGripsCount,
  // because a new grip takes background_ as its colour.
  rulerColor_ = background_ = platform::ToTColor(palette().color(QPalette::Button));
  resize(300, 40);
  scrollTimer_.setInterval(kScrollIntervalMs);
  QObject::connect(&scrollTimer_, &QTimer::timeout, this, [this] { ScrollTick(); });
  // The first grip is made after the colours and the view range are set, so it takes them; this
  // call also draws the first picture.
  SetGripsCount(1);
}

void TRulerBox::SetViewPos(double v) {
  viewPos_ = v;
  // The position is held inside the range before the repaint; with a wide range, e.g. viewMin 0,
  // viewMax 1000, 300 pixels at one dot per unit, 900 becomes 700.
  AdjustView();
  UpdateRuler();
}

void TRulerBox::SetDotPerUnit(double v) {
  dotPerUnit_ = v;
  UpdateRuler();
}

void TRulerBox::SetFrequency(double v) {
  frequency_ = v;
  UpdateRuler();
}

void TRulerBox::SetLabelFreq(double v) {
  labelFreq_ = v;
  UpdateRuler();
}

void TRulerBox::SetViewMin(double v) {
  viewMin_ = v;
  AdjustView();
  // Every grip's range follows the view's; positions already stored are not moved, and the new
  // limit applies at the next SetGripPosition or drag.
  for (TGrip& g : grips_) g.min = v;
  UpdateRuler();
}

void TRulerBox::SetViewMax(double v) {
  viewMax_ = v;
  AdjustView();
  for (TGrip& g : grips_) g.max = v;
  UpdateRuler();
}

void TRulerBox::SetFitInView(bool on) {
  fitInView_ = on;
  UpdateRuler();
}

void TRulerBox::SetGripsCount(int n) {
  // A negative count is taken as 0; new grips start at position 0 with the current background
  // colour, shape 0 and the view's range.
  n = std::max(0, n);
  while (int(grips_.size()) > n) grips_.pop_back();
  while (int(grips_.size()) < n) grips_.push_back({0, background_, 0, viewMin_, viewMax_});
  UpdateRuler();
}

void TRulerBox::SetGripBaseDim(int d) {
  gripBaseDim_ = d;
  UpdateRuler();
}

void TRulerBox::SetGripsDir(TGripsDir d) {
  gripsDir_ = d;
  UpdateRuler();
}

void TRulerBox::SetRuler(bool on) {
  ruler_ = on;
  UpdateRuler();
}

void TRulerBox::SetRulerDir(TRulerDir d) {
  rulerDir_ = d;
  UpdateRuler();
}

void TRulerBox::SetRulerColor(gfx::TColor c) {
  rulerColor_ = c;
  UpdateRuler();
}

void TRulerBox::SetBackground(gfx::TColor c) {
  background_ = c;
  UpdateRuler();
}

void TRulerBox::SetHexLabels(bool on) {
  hexLabels_ = on;
  UpdateRuler();
}

double TRulerBox::GripPosition(int i) const {
  return i >= 0 && i < GripsCount() ? grips_[size_t(i)].position : 0;
}

void TRulerBox::SetGripPosition(int i, double v) {
  if (i < 0 || i >= GripsCount()) return;
  TGrip& g = grips_[size_t(i)];
  g.position = v;
  // A grip whose max does not exceed its min, as with the default 0 and 0, has no limit.
  if (g.max > g.min) {
    // The recursive call stores the limit, so by the time any OnRulerPosChange runs the grip
    // already holds the limited value, e.g. 150 with range 0 to 100 becomes 100.
    if (v < g.min) SetGripPosition(i, g.min);
    else if (v > g.max) SetGripPosition(i, g.max);
  }
  if (OnRulerPosChange) OnRulerPosChange(this, i);
  UpdateRuler();
}

gfx::TColor TRulerBox::GripColor(int i) const { return i >= 0 && i < GripsCount() ? grips_[size_t(i)].colour : 0; }

void TRulerBox::SetGripColor(int i, gfx::TColor c) {
  if (i < 0 || i >= GripsCount()) return;
  grips_[size_t(i)].colour = c;
  UpdateRuler();
}

int TRulerBox::GripShape(int i) const { return i >= 0 && i < GripsCount() ? grips_[size_t(i)].shape : 0; }

void TRulerBox::SetGripShape(int i, int shape) {
  if (i < 0 || i >= GripsCount()) return;
  // Out-of-range shapes take the nearest one, e.g. 7 becomes 4.
  grips_[size_t(i)].shape = std::clamp(shape, 0, 4);
  UpdateRuler();
}

int TRulerBox::BandThickness() const {
  // For a font 12 pixels high: trunc(12 × 1.7) = 20, plus 3 gives a band of 23.
  return ruler_ ? int(Trunc(std::abs(QFontInfo(font()).pixelSize()) * 1.7)) + 3 : 0;
}

// E.g. position 25, view at 10, 2 dots per unit gives pixel 30.
int TRulerBox::GripPixel(int i) const { return int(Round((GripPosition(i) - viewPos_) * dotPerUnit_)); }

QPolygon TRulerBox::GripPolygon(int i) const {
  const int across = rulerDir_ == rdHorizontal ? height() : width();
  const int band = BandThickness();
  // The polygon is built as if the ruler were horizontal: y0 is the grip's base on the side away
  // from the band, y1 its tip, which touches the band.
  const int y0 = gripsDir_ == gdUp ? across - 1 : 0;
  const int y1 = gripsDir_ == gdUp ? band : across - band - 1;
  // With gripBaseDim_ 12: d = 6, q = 3, so the default triangle at pixel 50 spans 44 to 56 at its
  // base.
  const int p = GripPixel(i), d = gripBaseDim_ / 2, q = gripBaseDim_ / 4;
  std::vector<QPoint> pts;
  switch (GripShape(i)) {
    case 1: pts = {{p - d, y0}, {p, y0}, {p, y1}}; break;
    case 2: pts = {{p, y0}, {p + d, y0}, {p, y1}}; break;
    case 3: {
      // The arrow's head takes the third of the height nearest the tip; the stem, q wide on each
      // side, fills the rest.
      const int m = y1 + (y0 - y1) / 3;
      pts = {{p - q, y0}, {p + q, y0}, {p + q, m}, {p + d, m}, {p, y1}, {p - d, m}, {p - q, m}};
      break;
    }
    case 4: {
      const int m = (y0 + y1) / 2;
      pts = {{p - d, y0}, {p + d, y0}, {p + d, m}, {p, y1}, {p - d, m}};
      break;
    }
    default: pts = {{p - d, y0}, {p + d, y0}, {p, y1}}; break;
  }
  QPolygon poly;
  // For a vertical ruler the along coordinate becomes y, so each point's coordinates are swapped.
  for (const QPoint& pt : pts) poly << (rulerDir_ == rdHorizontal ? pt : QPoint(pt.y(), pt.x()));
  return poly;
}

int TRulerBox::GripAt(int x, int y) const {
  // Searched from the last grip, because grips are painted in index order and the last one lies on
  // top where they overlap.
  for (int i = GripsCount() - 1; i >= 0; --i) {
    const QRect box = GripPolygon(i).boundingRect();  // right and bottom included
    if (box.contains(x, y)) return i;
  }
  return -1;
}

int TRulerBox::LabelStart(int at, int textLength, int length) {
  // E.g. a 30-pixel label at tick 5 on a 300-pixel ruler starts at 0, and at tick 295 at 270; the
  // max keeps the upper bound at least 0 when the text is longer than the ruler, as std::clamp
  // needs.
  return std::clamp(at - textLength / 2, 0, std::max(0, length - textLength));
}

QString TRulerBox::LabelText(double value) const {
  if (hexLabels_) {
    // The fraction is dropped and the sign kept only for a nonzero whole part: -26.7 gives "-1A",
    // -0.5 gives "0".
    const int64_t n = Trunc(std::abs(value));
    return (value < 0 && n != 0 ? "-" : "") + QString::number(n, 16).toUpper();
  }
  // Rounded to three decimals, and 'g' drops trailing zeros: 2.50049 gives "2.5".
  double v = std::round(value * 1000) / 1000;
  if (v == 0) v = 0;  // no "-0"
  return QString::number(v, 'g', 15);
}

void TRulerBox::AdjustView() {
  // Without a range nothing is held; the lower bound is checked first, and the upper one is the
  // range's end minus the units that fit in the ruler's length.
  if (!(viewMin_ < viewMax_)) return;
  if (viewPos_ < viewMin_) viewPos_ = viewMin_;
  else if (dotPerUnit_ > 0 && viewMax_ - Length() / dotPerUnit_ < viewPos_) viewPos_ = viewMax_ - Length() / dotPerUnit_;
}

void TRulerBox::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Reallocates the picture at the new size and, with the fit on, recomputes the scale.
  UpdateRuler();
}

void TRulerBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // All drawing happens in UpdateRuler; a change of state reaches the screen only through it.
  p.drawImage(0, 0, image_);
}

void TRulerBox::UpdateRuler() {
  // Without a range there is nothing to fit into: the fit would divide by zero.
  if (fitInView_ && viewMax_ > viewMin_) {
    // E.g. 300 pixels over a range 0 to 150 gives 2 dots per unit; the view is then adjusted
    // because the span it shows has changed.
    dotPerUnit_ = Length() / (viewMax_ - viewMin_);
    AdjustView();
  }
  // At least one pixel, so a widget of zero size still gets a picture; it is reallocated only when
  // the size changes.
  const int w = std::max(1, width()), h = std::max(1, height());
  if (image_.width() != w || image_.height() != h) image_ = QImage(w, h, QImage::Format_RGB32);
  image_.fill(platform::ToQColor(background_));
  QPainter p(&image_);
  p.setPen(Qt::black);
  for (int i = 0; i < GripsCount(); ++i) {
    p.setBrush(platform::ToQColor(grips_[size_t(i)].colour));
    p.drawPolygon(GripPolygon(i));
  }
  if (ruler_) DrawRuler(p);
  p.end();
  // Only schedules paintEvent, which copies the finished picture.
  update();
}

void TRulerBox::DrawRuler(QPainter& p) {
  const int band = BandThickness(), len = Length();
  const bool horizontal = rulerDir_ == rdHorizontal;
  const int across = horizontal ? height() : width();
  // The band lies on the side the grips point to: at the top or left for gdUp, at the bottom or
  // right for gdDown.
  const int bandStart = gripsDir_ == gdUp ? 0 : across - band;
  QRect bandRect = horizontal ? QRect(0, bandStart, width(), band) : QRect(bandStart, 0, band, height());
  p.fillRect(bandRect, platform::ToQColor(rulerColor_));
  // Without a positive scale there are no ticks, only the plain band.
  if (dotPerUnit_ <= 0) return;
  // The band's edge facing the grips and the direction the ticks grow from it.
  const int edge = gripsDir_ == gdUp ? band - 1 : across - band;
  const int grow = gripsDir_ == gdUp ? -1 : 1;
  p.setPen(palette().color(QPalette::WindowText));
  p.setBrush(Qt::NoBrush);
  auto line = [&](int along, int a1, int a2) {
    if (horizontal) p.drawLine(along, a1, along, a2);
    else p.drawLine(a1, along, a2, along);
  };
  auto ticks = [&](double step, int tickLen, bool labels) {
    if (step <= 0) return;
    // Visible units over the step, plus one: 300 pixels at 2 dots per unit with step 10 gives 16,
    // and the loop draws ticks 0 to 16.
    const double count = std::trunc(len / dotPerUnit_ / step) + 1;
    // Written negated so that an infinite count also stops it.
    if (!(count <= kMaxTicks)) return;
    // The first tick lies on a multiple of the step: view at 23 with step 10 gives 20, which is
    // drawn left of pixel 0; at -23 fmod keeps the sign and gives -20.
    const double first = viewPos_ - std::fmod(viewPos_, step);
    const QFontMetrics fm(font());
    // INT_MIN lets the first label always pass the spacing test.
    int labelsEnd = INT_MIN;  // where the last label drawn ends: a label moved inside at an end may meet it
    for (int k = 0; k <= int(count); ++k) {
      const double value = first + k * step;
      const int at = int(Round((value - viewPos_) * dotPerUnit_));
      line(at, edge, edge + grow * (tickLen - 1));
      if (!labels) continue;
      const QString text = LabelText(value);
      const int tw = fm.horizontalAdvance(text);
      const int start = LabelStart(at, tw, horizontal ? width() : height());
      // A label starting within one space's width of the previous one's end is skipped, so crowded
      // labels thin out instead of overlapping: end 40, space 4, start 42 is skipped.
      if (start < labelsEnd + fm.horizontalAdvance(' ')) continue;
      labelsEnd = start + tw;
      if (horizontal) {
        // Text sits at the band's outer side, away from the grips, while ticks grow from the side
        // that faces them.
        const int y = gripsDir_ == gdUp ? bandStart : bandStart + band - fm.height();
        p.drawText(QRect(start, y, tw, fm.height()), Qt::AlignCenter, text);
      } else {
        p.save();
        const int x = gripsDir_ == gdUp ? bandStart : bandStart + band;
        // The origin moves to the label's centre along the ruler at the band's outer edge; the
        // rotation turns the text to read along the ruler, with its height extending into the
        // band.
        p.translate(x, start + tw / 2);
        p.rotate(gripsDir_ == gdUp ? -90 : 90);
        p.drawText(QRect(-tw / 2, 0, tw, fm.height()), Qt::AlignCenter, text);
        p.restore();
      }
    }
  };
  // Plain ticks a quarter of the band long first, then the labelled ticks at half its length over
  // them: with a band of 23, 5 and 11 pixels.
  ticks(frequency_, band / 4, false);
  ticks(labelFreq_, band / 2, true);
}

void TRulerBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint pt = e->position().toPoint();
  pressPoint_ = pt;
  pressAlong_ = Along(pt);
  held_ = GripAt(pt.x(), pt.y());
  if (held_ >= 0) {
    // The grip's pixel at press time keeps the cursor's offset from the grip throughout the drag.
    heldPixel_ = GripPixel(held_);
  } else if (OnRulerClick && dotPerUnit_ > 0) {
    // E.g. pixel 60, 2 dots per unit, view at 10 gives 40.
    OnRulerClick(this, pressAlong_ / dotPerUnit_ + viewPos_);
  }
}

void TRulerBox::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint pt = e->position().toPoint();
  const int g = GripAt(pt.x(), pt.y());
  if (g >= 0 && OnRulerGripDblClick) OnRulerGripDblClick(this, g);
  // The second press of a double click picks up the grip again, so it can still be dragged and its
  // release is reported as a click.
  mousePressEvent(e);
}

void TRulerBox::mouseMoveEvent(QMouseEvent* e) {
  if (held_ < 0 || !(e->buttons() & Qt::LeftButton) || dotPerUnit_ <= 0) return;
  const int a = Along(e->position().toPoint());
  if (a < 0 || a >= Length()) {
    // The direction is updated on every move beyond an end, so crossing to the other side turns
    // the scrolling around.
    scrollDir_ = a < 0 ? -1 : 1;
    if (!scrollTimer_.isActive()) {
      // Started only once, with an immediate tick, so further moves outside do not restart the
      // interval.
      scrollTimer_.start();
      ScrollTick();
    }
    return;
  }
  scrollTimer_.stop();
  // E.g. grip at pixel 50, pressed at 53, cursor now at 103: pixel 100, at 2 dots per unit with
  // view at 10 gives 60.
  SetGripPosition(held_, (a + heldPixel_ - pressAlong_) / dotPerUnit_ + viewPos_);
}

void TRulerBox::ScrollTick() {
  // A timer tick brings no mouse event, so the button and cursor are read from the application.
  const bool down = QGuiApplication::mouseButtons() & Qt::LeftButton;
  const int a = Along(mapFromGlobal(QCursor::pos()));
  const bool outside = scrollDir_ < 0 ? a < 0 : a >= Length();
  // Scrolling stops when the button is up, the cursor is back over the ruler, or the held index is
  // gone, e.g. after SetGripsCount shrank the grips.
  if (held_ < 0 || held_ >= GripsCount() || dotPerUnit_ <= 0 || !down || !outside) {
    scrollTimer_.stop();
    return;
  }
  TGrip& g = grips_[size_t(held_)];
  const int edgePixel = scrollDir_ < 0 ? 0 : Length() - 1;
  // The grip goes to the end pixel plus one pixel ahead: 300 pixels, 2 dots per unit, grip pressed
  // at its own pixel, scrolling forward gives viewPos + 149.5 + 0.5.
  double v = (edgePixel + heldPixel_ - pressAlong_) / dotPerUnit_ + viewPos_ + scrollDir_ / dotPerUnit_;
  if (g.max > g.min) v = std::clamp(v, g.min, g.max);
  // Stored directly, not through SetGripPosition, so the view moves first and the callback and
  // repaint come once, with both changes.
  g.position = v;
  viewPos_ += scrollDir_ / dotPerUnit_;
  AdjustView();
  if (OnRulerPosChange) OnRulerPosChange(this, held_);
  UpdateRuler();
}

void TRulerBox::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  scrollTimer_.stop();
  // A click on a grip is a release exactly at the press point, i.e. with no movement.
  if (held_ >= 0 && e->position().toPoint() == pressPoint_ && OnRulerGripClick) OnRulerGripClick(this, held_);
  held_ = -1;
}

}  // namespace ox
