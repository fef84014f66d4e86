// TOrvexView: the single-image view control (zoom, fit, centring, scroll bars, wheel, background, back buffer).
#include "imaging/view/OrvexView.h"

#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "imaging/model/Rounding.h"
#include "imaging/model/oxrowbands.h"
#include "imaging/view/OrvexCursors.h"

namespace ox {

namespace {

// The zoom percentages below 100 that ZoomInStep and ZoomOutStep walk through; at 100 and above
// both step by 100 instead.
constexpr double kZoomSteps[] = {2, 5, 10, 25, 33, 50, 75, 100};
// hScale_ and vScale_ map the pixel scroll range onto these units, so a zoomed picture of any
// width fits the bar's integer range.
constexpr int kScrollUnits = 65536;  // scroll bars run over 0 ... 65535

// The aggregate is filled in field order, so Shift, Ctrl and Alt here must follow the order of
// TOXSelectionKeys' members.
TOXSelectionKeys KeysOf(Qt::KeyboardModifiers m) {
  return {(m & Qt::ShiftModifier) != 0, (m & Qt::ControlModifier) != 0, (m & Qt::AltModifier) != 0};
}

// The keys that scroll the picture: keyPressEvent hands them to ScrollKey, and event claims them
// in ShortcutOverride unless Ctrl is held.
bool IsNavigationKey(int key) {
  switch (key) {
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_End: case Qt::Key_Home:
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down: return true;
    default: return false;
  }
}

}  // namespace

// The picture starts empty and 24-bit, the selection mask 1-bit and the alpha mask 8-bit filled
// with 255; the bars and timers are set up before the closing UpdateLayout, which places the bars.
TOrvexView::TOrvexView(QWidget* parent, const platform::ISystem* system) : TOXView(parent, system) {
  image_ = gfx::TDib(0, 0, gfx::TPixelFormat::pf24bit);
  selectionMask_.Allocate(0, 0, 1);
  alphaMask_.Allocate(0, 0, 8);
  alphaMask_.Fill(255);
  hbar_ = new QScrollBar(Qt::Horizontal, this);  // owned by the widget tree
  vbar_ = new QScrollBar(Qt::Vertical, this);
  // Both bars start hidden; LayoutPass shows a bar only when the picture can be scrolled along its
  // axis and scrollBars_ allows it.
  for (QScrollBar* bar : {hbar_, vbar_}) {
    bar->hide();
    bar->setTracking(false);  // values change only through ScrollRequest
    bar->setFocusPolicy(Qt::NoFocus);
    const Qt::Orientation o = bar->orientation();
    // Each slider action becomes a ScrollRequest in view pixels; line, page and end actions fall
    // through to MoveThumbs, while a drag passes the slider position in scroll units, which
    // ScrollRequest multiplies by hScale_ or vScale_.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, o](int action) {
      switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: ScrollRequest(o, srLineDown); break;
        case QAbstractSlider::SliderSingleStepSub: ScrollRequest(o, srLineUp); break;
        case QAbstractSlider::SliderPageStepAdd: ScrollRequest(o, srPageDown); break;
        case QAbstractSlider::SliderPageStepSub: ScrollRequest(o, srPageUp); break;
        case QAbstractSlider::SliderToMinimum: ScrollRequest(o, srTop); break;
        case QAbstractSlider::SliderToMaximum: ScrollRequest(o, srBottom); break;
        // A drag returns before MoveThumbs, which would leave a held thumb alone anyway.
        case QAbstractSlider::SliderMove: ScrollRequest(o, srThumbTrack, bar->sliderPosition()); return;
        default: return;
      }
      MoveThumbs();  // our position wins over the slider's own step
    });
    // The release commits the thumb's last position even when the bar's Tracking parameter is off
    // and every srThumbTrack was ignored.
    connect(bar, &QAbstractSlider::sliderReleased, this,
            [this, bar, o] { ScrollRequest(o, srThumbPosition, bar->sliderPosition()); });
  }
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);  // the grips and the selected pixels change the cursor without a button held
  resize(105, 105);
  ApplyCursor();
  connect(&timer_, &QTimer::timeout, this, &TOrvexView::TimerTick);
  // TimerTick runs on this 210 ms timer: it steps the ants and counts down filterDelay_ and
  // selectionDelay_.
  timer_.start(210);
  // Auto-scroll goes on while the pointer is held outside the picture, also when it does not move.
  autoScrollTimer_.setInterval(50);
  connect(&autoScrollTimer_, &QTimer::timeout, this, &TOrvexView::AutoScrollTick);
  // Lays out the empty picture so the zoomed, drawn and offset sizes hold values before the first
  // paint.
  UpdateLayout();
}

// With destroying_ set, UpdateLayout returns at once for the rest of the teardown.
TOrvexView::~TOrvexView() {
  destroying_ = true;
  timer_.stop();
  autoScrollTimer_.stop();
  // Each override cursor pushed for a scroll drag or a pan is popped, so the application's cursor
  // stack is left as it was found.
  if (scrolling_) QGuiApplication::restoreOverrideCursor();
  if (panning_) QGuiApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------- image

void TOrvexView::NotifyImageChange() {
  // The event fires only when a handler is set.
  if (OnImageChange) OnImageChange(this);
}

// The background is part of what is shown, so the view is laid out and invalidated again and
// image-change listeners hear of it.
void TOrvexView::SetBackground(gfx::TColor c) {
  TOXView::SetBackground(c);
  UpdateLayout();
  NotifyImageChange();
}

// ResolveColor turns Background() into the colour actually drawn; the whole picture is painted
// with it at its present size.
void TOrvexView::FillBackground() {
  gfx::TCanvas& cv = image_.Canvas();
  cv.Brush = {System().ResolveColor(Background()), gfx::TBrushStyle::bsSolid};
  cv.FillRect({0, 0, image_.Width(), image_.Height()});
  UpdateLayout();
}

// A change from the old picture size makes LayoutPass, run by FillBackground, drop the selection
// and reallocate the masks.
void TOrvexView::MakeBlank() {
  image_.SetSize(1, 1);
  FillBackground();
}

// A null source blanks the picture with the background at its present size; assigning to itself
// does nothing. The base setter is used for the background so SetBackground's own layout and event
// do not run on top of the single layout and event here.
void TOrvexView::Assign(const TOrvexView* source) {
  if (!source) {
    FillBackground();
    return;
  }
  if (source == this) return;
  image_.Assign(source->image_);
  alphaMask_.Assign(&source->alphaMask_);
  TOXView::SetBackground(source->Background());
  SetDpi(source->DpiX(), source->DpiY());
  UpdateLayout();
  NotifyImageChange();
}

// A null source fills with the background; 24-bit and 1-bit pictures keep their format, any other
// format is drawn into a new 24-bit picture. The alpha mask is kept unless LayoutPass finds its
// size no longer matches.
void TOrvexView::Assign(const gfx::TDib* source) {
  if (!source) {
    FillBackground();
    return;
  }
  const gfx::TPixelFormat f = source->PixelFormat();
  if (f == gfx::TPixelFormat::pf24bit || f == gfx::TPixelFormat::pf1bit) {
    image_.Assign(*source);
  } else {
    image_ = gfx::TDib(source->Width(), source->Height(), gfx::TPixelFormat::pf24bit);
    image_.Canvas().Draw(0, 0, *source);
  }
  UpdateLayout();
  NotifyImageChange();
}

// Fails with no selection or with a mask whose size differs from the picture. The mask box is
// inclusive, so X1 10 and X2 19 give a 10-pixel-wide copy; a paletted picture passes its palette
// and monochrome flag to the copy.
bool TOrvexView::CopySelectionTo(gfx::TDib& dib) const {
  const TOXMask& m = selectionMask_;
  if (m.IsEmpty() || m.Width != image_.Width() || m.Height != image_.Height()) return false;
  dib = gfx::TDib(m.X2 - m.X1 + 1, m.Y2 - m.Y1 + 1, image_.PixelFormat());
  if (image_.PixelFormat() != gfx::TPixelFormat::pf24bit) {
    dib.SetPalette(image_.Palette());
    dib.SetMonochrome(image_.Monochrome());
  }
  m.CopyMasked(dib, image_, false, true);
  return true;
}

// Source size comes from the drawn size scaled back: a 1000-pixel-wide picture at 50% has zoomedW_
// 500, and with drawW_ 300 the source is 1000 / 500 * 300 = 600 picture pixels wide, clipped to
// the picture's right edge. When filtered zooming fails, the plain CopyRect below still draws.
void TOrvexView::DrawVisibleTo(gfx::TCanvas& canvas) {
  if (image_.Empty() || zoomedW_ <= 0 || zoomedH_ <= 0 || drawW_ <= 0 || drawH_ <= 0) return;
  const TOXViewGeometry g = Geometry();
  const int sw = int(Round(double(image_.Width()) / zoomedW_ * drawW_));
  const int sh = int(Round(double(image_.Height()) / zoomedH_ * drawH_));
  const gfx::TRect src{g.SrcX, g.SrcY, std::min(g.SrcX + sw, image_.Width()), std::min(g.SrcY + sh, image_.Height())};
  if (src.IsEmpty()) return;
  if (zoomFilter_ != rfNone && zoom_ != 100) {
    gfx::TDib zoomed;
    if (ZoomFiltered(image_, src, drawW_, drawH_, false, zoomFilter_, zoomed)) {
      canvas.Draw(0, 0, zoomed);
      return;
    }
  }
  canvas.CopyRect({0, 0, drawW_, drawH_}, image_, src);
}

// ---------------------------------------------------------------- geometry

TOXViewGeometry TOrvexView::Geometry() const {
  // A snapshot of the zoom, scroll and layout fields; ComputeVisibleRect fills in the derived
  // parts such as the source origin SrcX and SrcY that the coordinate conversions use.
  TOXViewGeometry g;
  g.ImageW = image_.Width();
  g.ImageH = image_.Height();
  g.ZoomPercent = zoom_;
  g.ZoomFactor = zoomFactor_;
  g.ScrollX = scrollX_;
  g.ScrollY = scrollY_;
  g.ZoomedW = zoomedW_;
  g.ZoomedH = zoomedH_;
  g.DrawW = drawW_;
  g.DrawH = drawH_;
  g.OffsetX = offsetX_;
  g.OffsetY = offsetY_;
  ComputeVisibleRect(g);
  return g;
}

// Without a parent and without a created native window the extents fall back to 50 pixels and
// LayoutPass stops before the scroll bars.
bool TOrvexView::HasParentWindow() const { return parentWidget() != nullptr || testAttribute(Qt::WA_WState_Created); }

int TOrvexView::ScrollBarExtent() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this); }

// The client area lies inside the border on every side and leaves out a shown bar's thickness: 200
// wide, border 2 and a 16-pixel vertical bar give 200 - 4 - 16 = 180. It never goes below zero.
QRect TOrvexView::ClientRect() const {
  const int b = BorderWidth(), ext = ScrollBarExtent();
  const int w = std::max(width() - 2 * b - (vbarShown_ ? ext : 0), 0);
  const int h = std::max(height() - 2 * b - (hbarShown_ ? ext : 0), 0);
  return QRect(b, b, w, h);
}

// Without a window both extents are a fixed 50 pixels.
int TOrvexView::ExtentX() const { return HasParentWindow() ? ClientRect().width() : 50; }
int TOrvexView::ExtentY() const { return HasParentWindow() ? ClientRect().height() : 50; }

// The zoomed size is taken as 64-bit so a large zoom cannot overflow. Example: a zoomed 500 x 400
// picture in a 520 x 420 widget needs no scrolling even if the bars would shrink the client below
// it.
void TOrvexView::MaxScroll(int& maxX, int& maxY) const {
  const int64_t zw = Trunc(image_.Width() * zoomFactor_), zh = Trunc(image_.Height() * zoomFactor_);
  maxX = maxY = 0;
  if (zw < 1 || zh < 1) return;
  // A picture that fits the outer size needs no scroll bars, even when the client is smaller.
  if (width() >= zw && height() >= zh) return;
  maxX = int(std::clamp<int64_t>(zw - ExtentX(), 0, INT32_MAX));
  maxY = int(std::clamp<int64_t>(zh - ExtentY(), 0, INT32_MAX));
}

// Removes the centring offset, scales by invZoom_ and adds the source origin, truncating: offset
// 20, zoom 200 (invZoom_ 0.5) and SrcX 100 turn client x 60 into 40 * 0.5 + 100 = 120.
int TOrvexView::ClientToImageX(int x) const {
  const TOXViewGeometry g = Geometry();
  return int(Trunc((x - offsetX_) * invZoom_ + g.SrcX));
}
int TOrvexView::ClientToImageY(int y) const {
  const TOXViewGeometry g = Geometry();
  return int(Trunc((y - offsetY_) * invZoom_ + g.SrcY));
}
// The scroll position is first rounded to whole picture pixels: with scrollX_ 200 at 200% the
// origin is -100, so picture x 120 lands at 20 * 2 plus offsetX_.
int TOrvexView::ImageToClientX(int x) const {
  return int(Round((double(Round(-scrollX_ * invZoom_)) + x) * zoomFactor_ + offsetX_));
}
int TOrvexView::ImageToClientY(int y) const {
  return int(Round((double(Round(-scrollY_ * invZoom_)) + y) * zoomFactor_ + offsetY_));
}

// Margins left around a fitted picture: the system's 3D edge size for the cropped style, 5 pixels
// for the shadowed one, otherwise none.
void TOrvexView::CropMargins(int& mx, int& my) const {
  mx = my = 0;
  if (bgStyle_ == oxbsCropped) mx = System().Edge3DWidth(), my = System().Edge3DHeight();
  else if (bgStyle_ == oxbsCropShadow) mx = my = 5;
}

// The calls in this file pass 0 after a scroll and 1 after a zoom change.
void TOrvexView::ViewChanged(int change) {
  if (OnViewChange) OnViewChange(this, change);
}

// Only a change that starts from a zoom other than 100 waits for the filter, unless told to always.
void TOrvexView::ArmFilterDelay(bool always) {
  // Both countdowns are set to two ticks of the 210 ms timer; TimerTick lays out again when
  // filterDelay_ ends, and the outline stays hidden from DrawOverlay until selectionDelay_ ends.
  if (DelayZoomFilter && zoomFilter_ != rfNone && (always || zoom_ != 100)) filterDelay_ = selectionDelay_ = 2;
}

// !(z > 0) rejects NaN as well as zero and negatives. The picture column under the client centre
// is kept there: with cx 150, scrollX_ 250 and no offset at 100%, colX is 400, and at 200%
// scrollX_ becomes 800 - 150 = 650. The clamp uses MaxScroll taken before the zoom fields change;
// UpdateLayout then clamps with the new zoom, and the view paints at once before a second layout
// and the change event.
void TOrvexView::SetZoomPercent(double z) {
  if (!(z > 0) || z == zoom_ || !std::isfinite(z)) return;
  ArmFilterDelay();
  BeginUpdateBlock();
  const double f = z / 100;
  int maxX, maxY;
  MaxScroll(maxX, maxY);
  const int cx = ExtentX() / 2, cy = ExtentY() / 2;
  const double colX = double(Round((cx + scrollX_ - offsetX_) * invZoom_));
  const double colY = double(Round((cy + scrollY_ - offsetY_) * invZoom_));
  scrollX_ = int(std::clamp<int64_t>(Trunc(colX * f - cx), 0, maxX));
  scrollY_ = int(std::clamp<int64_t>(Trunc(colY * f - cy), 0, maxY));
  zoom_ = z;
  zoomFactor_ = f;
  invZoom_ = 100 / z;
  UpdateLayout();
  EndUpdateBlockQuiet();
  PaintNow();
  BeginUpdateBlock();
  UpdateLayout();
  EndUpdateBlockQuiet();
  ViewChanged(1);
}

// Does nothing for an empty picture; the fit is computed from the outer size less the crop margins
// on both sides.
void TOrvexView::ZoomToFit() {
  if (image_.Empty()) return;
  int mx, my;
  CropMargins(mx, my);
  SetZoomPercent(FitZoom(width() - 2.0 * mx, height() - 2.0 * my));
}

// The picture point under (x, y) is scrolled to the client centre: picture x 300 at a new 200%
// with an extent of 400 gives scroll 600 - 200 = 400. The outer block keeps SetZoomPercent's
// PaintNow from painting the in-between state.
void TOrvexView::ZoomAroundPoint(int x, int y, double z) {
  BeginUpdateBlock();
  const int ix = ClientToImageX(x), iy = ClientToImageY(y);
  SetZoomPercent(z);
  SetScrollXY(int(Trunc(ix * z / 100 - ExtentX() / 2)), int(Trunc(iy * z / 100 - ExtentY() / 2)));
  EndUpdateBlock();
}

// Positions are clamped into the scroll range and an unchanged one does nothing; otherwise the
// whole buffer is rendered again and painted synchronously before listeners and the thumbs follow.
void TOrvexView::SetScrollXY(int x, int y) {
  int maxX, maxY;
  MaxScroll(maxX, maxY);
  x = std::clamp(x, 0, maxX);
  y = std::clamp(y, 0, maxY);
  if (x == scrollX_ && y == scrollY_) return;
  ArmFilterDelay();
  scrollX_ = x;
  scrollY_ = y;
  dirty_ = true;
  PaintNow();
  ViewChanged(0);
  MoveThumbs();
}

// Examples: 60 gives 75, 80 gives 100, 150 gives 250.
double TOrvexView::ZoomInStep(double zoom) {
  if (zoom >= 100) return zoom + 100;
  for (double s : kZoomSteps)
    if (s > zoom) return s;
  return 100;
}

// At 200 and above the step is -100; below, the largest listed step under the zoom is taken, so
// 150 gives 100 and 100 gives 75.
double TOrvexView::ZoomOutStep(double zoom) {
  if (zoom >= 200) return zoom - 100;
  double best = 2;
  for (double s : kZoomSteps)
    if (s < zoom) best = s;
  return best;
}

void TOrvexView::ZoomInAt(int x, int y) {
  // The handler is told the proposed zoom; the view zooms only when it differs from the present
  // one.
  double z = ZoomInStep(zoom_);
  if (OnZoomIn) OnZoomIn(this, z);
  if (z != zoom_) ZoomAroundPoint(x, y, z);
}

void TOrvexView::ZoomOutAt(int x, int y) {
  double z = ZoomOutStep(zoom_);
  if (OnZoomOut) OnZoomOut(this, z);
  if (z != zoom_) ZoomAroundPoint(x, y, z);
}

// ---------------------------------------------------------------- selection

int TOrvexView::SelX1() const {
  // Each of these four getters asks SelBox for the whole inclusive box and returns one of its
  // values.
  int x1, y1, x2, y2;
  selection_.SelBox(x1, y1, x2, y2);
  return x1;
}
int TOrvexView::SelY1() const {
  int x1, y1, x2, y2;
  selection_.SelBox(x1, y1, x2, y2);
  return y1;
}
int TOrvexView::SelX2() const {
  int x1, y1, x2, y2;
  selection_.SelBox(x1, y1, x2, y2);
  return x2;
}
int TOrvexView::SelY2() const {
  int x1, y1, x2, y2;
  selection_.SelBox(x1, y1, x2, y2);
  return y2;
}

void TOrvexView::SelectRect(int x1, int y1, int x2, int y2, bool append) {
  // SelectionBase decides whether the corners are client or picture pixels; the outline is ended
  // at once only when MakeRect made a rectangle.
  if (selection_.MakeRect(x1, y1, x2, y2, append ? TOXSelectionOp::Add : TOXSelectionOp::Replace, false,
                         SelectionBase == oxsbClientArea))
    selection_.End();
}

void TOrvexView::MagicWandSelect(int x, int y, bool append) {
  // Invalidate runs whether or not the wand found an area.
  selection_.MagicWand(x, y, append ? TOXSelectionOp::Add : TOXSelectionOp::Replace, SelectionBase == oxsbClientArea);
  Invalidate();
}

// The point is in client or picture pixels as SelectionBase says, like SelectRect's corners.
void TOrvexView::AddSelectionPoint(int x, int y) { selection_.AddPoint(x, y, SelectionBase == oxsbClientArea); }

void TOrvexView::EndSelection() { selection_.End(); }

void TOrvexView::ClearSelection() { selection_.Clear(); }

void TOrvexView::ZoomToSelection() {
  // Boxes narrower or shorter than 2 pixels are ignored. The zoom is the smaller of the two
  // fitting percentages: a 200 x 100 box in a 400 x 300 client gives min(300, 200) = 200%; with x1
  // 50 the scroll is 100 - (400 - 400) / 2 = 100, so the box sits centred. The selection is
  // cleared before zooming.
  if (!selection_.HasSelection) return;
  int x1, y1, x2, y2;
  selection_.SelBox(x1, y1, x2, y2);
  const int64_t w = int64_t(x2) - x1 + 1, h = int64_t(y2) - y1 + 1;
  if (w < 2 || h < 2) return;
  BeginUpdateBlock();
  ClearSelection();
  SetZoomPercent(std::min(ExtentY() / (h / 100.0), ExtentX() / (w / 100.0)));
  const double z = zoom_ / 100;
  const int64_t sx = Trunc(x1 * z) - (ExtentX() - Trunc(w * z)) / 2;
  const int64_t sy = Trunc(y1 * z) - (ExtentY() - Trunc(h * z)) / 2;
  SetScrollXY(int(std::clamp<int64_t>(sx, INT32_MIN, INT32_MAX)), int(std::clamp<int64_t>(sy, INT32_MIN, INT32_MAX)));
  EndUpdateBlock();
}

// After the view scrolls by (dx, dy), the selection's last pointer and rubber-band end, kept in
// client pixels, move the opposite way so they stay over the same picture pixels.
void TOrvexView::ShiftMouseAnchors(int dx, int dy) {
  selection_.LastX -= dx;
  selection_.RubberX -= dx;
  selection_.LastY -= dy;
  selection_.RubberY -= dy;
}

// ---------------------------------------------------------------- layout

void TOrvexView::BeginUpdateBlock() { ++updateBlock_; }

// Blocks nest; only the outermost end lays out. EndUpdateBlockQuiet decrements without laying out,
// for callers that lay out themselves.
void TOrvexView::EndUpdateBlock() {
  if (updateBlock_ > 0) --updateBlock_;
  if (updateBlock_ == 0) UpdateLayout();
}

void TOrvexView::EndUpdateBlockQuiet() {
  if (updateBlock_ > 0) --updateBlock_;
}

// One pass: auto-fit zoom from the extents at entry, mask reallocation on a new picture size,
// scroll clamping, then the bars. It returns true when a bar appearing or going changed the client
// extent, which asks UpdateLayout for another pass.
bool TOrvexView::LayoutPass() {
  const int oldX = ExtentX(), oldY = ExtentY();
  const int w = image_.Width(), h = image_.Height();
  if (autoFit_ && !image_.Empty()) {
    int mx, my;
    CropMargins(mx, my);
    const double z = std::max(FitZoom(oldX - 2.0 * mx, oldY - 2.0 * my), 1.0);
    if (z != zoom_) {  // firing only on a change keeps handlers that lay out again from looping
      zoom_ = z;
      zoomFactor_ = z / 100;
      invZoom_ = 100 / z;
      ViewChanged(1);
    }
  }
  // On a new picture size the selection is dropped and the 1-bit selection mask reallocated; the
  // alpha mask is reallocated only when its size differs, so a matching mask copied by Assign
  // survives. Negative sizes become zero.
  if (w != lastImageW_ || h != lastImageH_) {
    lastImageW_ = w;
    lastImageH_ = h;
    selection_.Drop();
    selectionMask_.Allocate(std::max(w, 0), std::max(h, 0), 1);
    if (alphaMask_.Width != w || alphaMask_.Height != h) alphaMask_.AllocateFull(std::max(w, 0), std::max(h, 0));
  }
  int maxX, maxY;
  MaxScroll(maxX, maxY);
  const int sx = std::clamp(scrollX_, 0, maxX), sy = std::clamp(scrollY_, 0, maxY);
  if (sx != scrollX_ || sy != scrollY_) {
    scrollX_ = sx;
    scrollY_ = sy;
    ViewChanged(0);
  }
  // Without a window the bars are left as they are and the pass reports no change, which ends the
  // loop.
  if (!HasParentWindow()) return false;
  const bool wantH = (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) && maxX >= 1;
  const bool wantV = (scrollBars_ == ssVertical || scrollBars_ == ssBoth) && maxY >= 1;
  hbarShown_ = wantH;
  vbarShown_ = wantV;
  PlaceScrollBars();
  // scale is view pixels per scroll unit. With extent 400 and maxX 600 it is 1000 / 65536; the
  // page is 400 / scale = 26214 units, the range 0 ... 39322, and scroll 300 sets the value 19660.
  // Signals are blocked so these settings start no scroll request.
  auto setBar = [](QScrollBar* bar, double scale, int extent, int pos) {
    const int page = int(std::clamp<int64_t>(Trunc(extent / scale), 1, kScrollUnits));
    const QSignalBlocker block(bar);
    bar->setRange(0, kScrollUnits - page);
    bar->setPageStep(page);
    bar->setValue(int(Trunc(pos / scale)));
  };
  if (wantH) {
    hScale_ = (double(ExtentX()) + maxX) / kScrollUnits;
    setBar(hbar_, hScale_, ExtentX(), scrollX_);
  }
  if (wantV) {
    vScale_ = (double(ExtentY()) + maxY) / kScrollUnits;
    setBar(vbar_, vScale_, ExtentY(), scrollY_);
  }
  return ExtentX() != oldX || ExtentY() != oldY;
}

// The bound on passes is what ends the layout even when the passes keep reporting a change.
void TOrvexView::UpdateLayout() {
  if (destroying_) return;
  // A bar that appears shrinks the client, which may call for the other bar; three passes settle every case,
  // and the bound keeps a picture on the edge from flipping the bars forever.
  for (int pass = 0; pass < 3 && LayoutPass(); ++pass) {
  }
  // The drawn size is the zoomed picture's overlap with the client; with centring on, a zoomed
  // width of 300 in a 500-pixel client gets offsetX_ 100.
  zoomedW_ = int(std::clamp<int64_t>(Round(image_.Width() * zoomFactor_), 0, INT32_MAX));
  zoomedH_ = int(std::clamp<int64_t>(Round(image_.Height() * zoomFactor_), 0, INT32_MAX));
  offsetX_ = offsetY_ = 0;
  drawW_ = std::min(zoomedW_, ExtentX());
  drawH_ = std::min(zoomedH_, ExtentY());
  if (center_ && drawW_ < ExtentX()) offsetX_ = (ExtentX() - drawW_) / 2;
  if (center_ && drawH_ < ExtentY()) offsetY_ = (ExtentY() - drawH_) / 2;
  Invalidate();
}

// A set dirty_ makes the next paint render the whole back buffer again.
void TOrvexView::Invalidate() {
  dirty_ = true;
  if (HasParentWindow()) update();
}

// The horizontal bar goes under the client and the vertical one to its right; paintEvent fills the
// corner square between them.
void TOrvexView::PlaceScrollBars() {
  const int b = BorderWidth(), ext = ScrollBarExtent();
  const QRect c = ClientRect();
  hbar_->setGeometry(b, c.bottom() + 1, c.width(), ext);
  vbar_->setGeometry(c.right() + 1, b, ext, c.height());
  hbar_->setVisible(hbarShown_);
  vbar_->setVisible(vbarShown_);
}

// A thumb the user is holding is left alone so the drag is not fought; signals are blocked as in
// LayoutPass.
void TOrvexView::MoveThumbs() {
  auto move = [](QScrollBar* bar, bool shown, double scale, int pos) {
    if (!shown || bar->isSliderDown() || scale <= 0) return;
    const QSignalBlocker block(bar);
    bar->setValue(int(Trunc(pos / scale)));
  };
  move(hbar_, hbarShown_, hScale_, scrollX_);
  move(vbar_, vbarShown_, vScale_, scrollY_);
}

// ---------------------------------------------------------------- properties

void TOrvexView::SetZoomFilter(TResampleFilter f) {
  // Every setter here stores its value and lays out again; UpdateLayout ends in Invalidate, so the
  // picture is rendered anew.
  zoomFilter_ = f;
  UpdateLayout();
}
void TOrvexView::SetScrollBars(TOXScrollBars s) {
  scrollBars_ = s;
  UpdateLayout();
}
void TOrvexView::SetCenter(bool c) {
  center_ = c;
  UpdateLayout();
}
void TOrvexView::SetAlphaBackground(TOXAlphaBackground b) {
  alphaBackground_ = b;
  UpdateLayout();
}
void TOrvexView::SetAutoFit(bool a) {
  autoFit_ = a;
  UpdateLayout();
}
void TOrvexView::SetBackgroundStyle(TOXBackgroundStyle s) {
  bgStyle_ = s;
  UpdateLayout();
}
// Only newly added bits count, checked in this order, and the first match decides: adding scroll
// keeps only zoom and scroll from newSet, adding the polygon or magic wand keeps that bit alone,
// adding zoom removes the polygon and magic wand. Example: from {select} to {select, scroll} gives
// {scroll}. With nothing added newSet is returned as it is.
TOXMouseInteract TOrvexView::CombineMouseInteract(TOXMouseInteract oldSet, TOXMouseInteract newSet) {
  const TOXMouseInteract added = newSet & ~oldSet;
  auto is = [added](TOXMouseInteractItem i) { return (added & MouseBit(i)) != 0; };
  const TOXMouseInteract zoom = MouseBit(miZoom);
  if (is(miScroll)) return newSet & (zoom | MouseBit(miScroll));
  if (is(miSelect)) return newSet & (zoom | MouseBit(miSelect));
  if (is(miSelectPolygon)) return newSet & MouseBit(miSelectPolygon);
  if (is(miSelectCircle)) return newSet & (zoom | MouseBit(miSelectCircle));
  if (is(miSelectLasso)) return newSet & (zoom | MouseBit(miSelectLasso));
  if (is(miSelectZoom)) return newSet & (zoom | MouseBit(miSelectZoom));
  if (is(miZoom)) return newSet & TOXMouseInteract(~(MouseBit(miSelectPolygon) | MouseBit(miSelectMagicWand)));
  if (is(miSelectMagicWand)) return newSet & MouseBit(miSelectMagicWand);
  return newSet;
}

void TOrvexView::SetMouseInteract(TOXMouseInteract m) {
  const TOXMouseInteract n = CombineMouseInteract(mouseInteract_, m);
  // An unchanged combined set leaves everything as it is, an open polygon included.
  if (n == mouseInteract_) return;
  // An open polygon is closed as it is; no double click added a point to take back.
  if (selection_.PolygonBuilding && !selection_.LassoActive) {
    selection_.ClosePolygon(false);
    Invalidate();
  }
  mouseInteract_ = n;
  // Leaving every select mode drops the hover cursor so the view's own cursor shows.
  if (!SelectModeOn()) SetHoverCursor(-1);
}

// Any interaction bit other than zoom and scroll counts as a select mode.
bool TOrvexView::SelectModeOn() const {
  return (mouseInteract_ & ~(MouseBit(miZoom) | MouseBit(miScroll))) != 0;
}

void TOrvexView::SetSelectionOptions(TOXSelectionOptions o) {
  selectionOptions_ = o;
  // The animated and sizeable bits are copied into the record; the filled bit is read directly
  // where the picture is rendered.
  selection_.Record.Animated = (o & SelectionBit(oxsoAnimated)) != 0;
  selection_.Record.Sizeable = (o & SelectionBit(oxsoSizeable)) != 0;
  UpdateLayout();
}
void TOrvexView::SetEnableAlphaChannel(bool e) {
  enableAlpha_ = e;
  UpdateLayout();
}
void TOrvexView::SetCursorId(int id) {
  cursorId_ = id;
  ApplyCursor();
}
// A hover cursor id of 0 or more wins over the view's own; a held Shift shows the shifted variant.
int TOrvexView::ShownCursorId() const { return shiftDown_ ? ShiftedCursor(cursorId_) : cursorId_; }
void TOrvexView::ApplyCursor() { setCursor(ViewCursor(hoverCursor_ >= 0 ? hoverCursor_ : ShownCursorId())); }

void TOrvexView::SetHoverCursor(int id) {
  if (hoverCursor_ == id) return;
  hoverCursor_ = id;
  ApplyCursor();
}

// ---------------------------------------------------------------- scrolling, wheel, timer

void TOrvexView::ScrollRequest(Qt::Orientation bar, TOXScrollRequest request, int position) {
  const bool horz = bar == Qt::Horizontal;
  const TOXScrollBarParams& p = horz ? HScrollParams : VScrollParams;
  const int extent = horz ? ExtentX() : ExtentY();
  const int cur = horz ? scrollX_ : scrollY_;
  const double scale = horz ? hScale_ : vScale_;
  const int64_t s = std::max<int64_t>(Trunc(zoomFactor_), 1);
  const int64_t line = p.LineStep == -1 ? s : s * p.LineStep;
  const int64_t page = p.PageStep == -1 ? extent : s * p.PageStep;
  int64_t v;
  switch (request) {
    case srLineUp: v = cur - line; break;
    case srLineDown: v = cur + line; break;
    case srPageUp: v = cur - page; break;
    case srPageDown: v = cur + page; break;
    case srThumbTrack:
      if (!p.Tracking) return;
      v = Trunc(position * scale);
      break;
    case srThumbPosition: v = Trunc(position * scale); break;
    case srTop: v = 0; break;
    case srBottom: {
      int mx, my;
      MaxScroll(mx, my);
      v = horz ? mx : my;
      break;
    }
    default: return;
  }
  const int nv = int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  if (horz) SetScrollX(nv); else SetScrollY(nv);
}

// Returns false when the wheel is set to do nothing. Scrolling moves Value pixels times the zoom
// factor, or Value percent of the client height, at least 1. Zooming adds Value percentage points,
// or Value percent of the present zoom, at least 1: at 200% with Value 10 that is 20 points.
bool TOrvexView::WheelNotch(int direction, const QPoint* at) {
  const TOXMouseWheelParams& w = WheelParams;
  if (w.Action == oxwaNone) return false;
  const int dir = w.InvertWheel ? -direction : direction;
  if (w.Action == oxwaVScroll) {
    const int64_t amount = w.Variation == oxwvAbsolute
                               ? int64_t(dir) * w.Value * std::max<int64_t>(Trunc(zoomFactor_), 1)
                               : dir * std::max<int64_t>(Round(ExtentY() * double(w.Value) / 100), 1);
    SetScrollY(int(std::clamp<int64_t>(scrollY_ + amount, INT32_MIN, INT32_MAX)));
  } else {
    const double amount = w.Variation == oxwvAbsolute ? double(dir) * w.Value
                                                      : double(dir * std::max<int64_t>(Round(zoom_ * w.Value / 100), 1));
    if (w.AtCursor && at)
      ZoomKeepingPoint(at->x(), at->y(), zoom_ + amount);
    else
      SetZoomPercent(zoom_ + amount);
  }
  return true;
}

void TOrvexView::TimerTick() {
  // Each tick steps the ants; when filterDelay_ reaches zero the layout runs again, which renders
  // the picture anew, and only the client part is repainted for the outline.
  bool ants = selection_.TimerStep();
  if (filterDelay_ > 0 && --filterDelay_ == 0) UpdateLayout();
  // The finished outline waits for the filtered picture; it comes back when the countdown ends.
  if (selectionDelay_ > 0 && --selectionDelay_ == 0) ants = ants || selection_.Record.Visible;
  if (ants) {
    overlayDirty_ = true;
    if (HasParentWindow()) update(ClientRect());
  }
}

// ---------------------------------------------------------------- rendering

TOXRenderInput TOrvexView::RenderInput(const TOXViewGeometry& g) const {
  // The alpha mask is passed only with alpha enabled and a mask that is not Full and holds data;
  // AlphaSizeOk separately says whether the mask matches the picture's size.
  TOXRenderInput in;
  in.Image = &image_;
  in.AlphaSizeOk = alphaMask_.Width == image_.Width() && alphaMask_.Height == image_.Height();
  in.Alpha = enableAlpha_ && !alphaMask_.Full && !alphaMask_.Data.empty() ? &alphaMask_ : nullptr;
  in.Geometry = g;
  in.Style = bgStyle_;
  in.Background = Background();
  in.System = &System();
  in.Filter = zoomFilter_;
  in.FilterDelay = filterDelay_;
  in.Center = center_;
  in.AlphaChessboard = alphaBackground_ == oxabChessboard;
  return in;
}

// rowTable holds one scan-line pointer per row of dib; the colour transform and filled selection
// are applied after rendering.
void TOrvexView::RenderFast(gfx::TDib& dib, uint8_t* const* rowTable, const gfx::TRect& rect) {
  const TOXViewGeometry g = Geometry();
  RenderFastInto(dib, rowTable, rect, RenderInput(g));
  FinishRender(dib, g, rect);
}

// Used instead of RenderFast when a zoom filter is set; the whole target is finished afterwards.
void TOrvexView::RenderFull(gfx::TDib& target) {
  const TOXViewGeometry g = Geometry();
  RenderFullInto(target, RenderInput(g));
  FinishRender(target, g, {0, 0, target.Width(), target.Height()});
}

void TOrvexView::SetColourProfile(std::span<const uint8_t> profile) {
  // With colour management off the transform is null and the picture's colours go to the screen
  // unchanged.
  SetColourTransform(platform::ColourManagementOn() ? platform::TransformToDisplay(profile) : nullptr);
}

// The same transform pointer again changes nothing; a new one renders the picture anew.
void TOrvexView::SetColourTransform(std::shared_ptr<const platform::TColourTransform> transform) {
  if (transform == colour_) return;
  colour_ = std::move(transform);
  Invalidate();
}

// The transform covers only the overlap of rect, the buffer and the picture's destination area,
// row band by row band; x0 * 3 is the byte offset of a 24-bit pixel. The filled selection is then
// inverted over the destination area from the mask's source rectangle.
void TOrvexView::FinishRender(gfx::TDib& dib, const TOXViewGeometry& g, const gfx::TRect& rect) {
  if (colour_) {
    // Only the picture's part of the buffer is in its profile's colours; the background is the display's.
    const int x0 = std::max({0, g.OffsetX, rect.Left}), x1 = std::min({dib.Width(), g.OffsetX + g.DestW, rect.Right});
    const int y0 = std::max({0, g.OffsetY, rect.Top}), y1 = std::min({dib.Height(), g.OffsetY + g.DestH, rect.Bottom});
    if (x1 > x0 && y1 > y0)
      ForRowBands(y1 - y0, x1 - x0, [&](int b0, int b1, TRowMarks& marks) {
        for (int y = b0; y < b1; ++y) {
          colour_->ApplyBGR(dib.ScanLine(y0 + y) + int64_t(x0) * 3, size_t(x1 - x0));
          marks.Done(y);
        }
      });
  }
  // The filled look needs the filled option, a visible outline and an existing selection.
  if (!(selectionOptions_ & SelectionBit(oxsoFilled)) || !selection_.Record.Visible || !selection_.HasSelection) return;
  selectionMask_.DrawInverted(dib, {g.OffsetX, g.OffsetY, g.OffsetX + g.DestW, g.OffsetY + g.DestH},
                              {g.SrcX, g.SrcY, g.SrcX + g.SrcW, g.SrcY + g.SrcH});
}

// Returns false, painting nothing, without a window, with an empty client or inside an update
// block. A new client size reallocates the buffer and its cached row pointers and forces a full
// render; the screen image is rebuilt after a render, an overlay change or a size mismatch.
bool TOrvexView::PaintBackBuffer() {
  const int ex = ExtentX(), ey = ExtentY();
  if (!HasParentWindow() || ex <= 0 || ey <= 0 || updateBlock_ > 0) return false;
  if (backBuffer_.Width() != ex || backBuffer_.Height() != ey || backBuffer_.PixelFormat() != gfx::TPixelFormat::pf24bit) {
    backBuffer_ = gfx::TDib(ex, ey, gfx::TPixelFormat::pf24bit);
    rows_.resize(size_t(ey));
    for (int y = 0; y < ey; ++y) rows_[size_t(y)] = backBuffer_.ScanLine(y);
    dirty_ = true;
  }
  bool rendered = false;
  if (dirty_) {
    // The whole buffer is rendered: a partial expose must not leave stale parts behind a cleared Dirty.
    if (zoomFilter_ != rfNone) RenderFull(backBuffer_);
    else RenderFast(backBuffer_, rows_.data(), {0, 0, ex, ey});
    dirty_ = false;
    ++renderCount_;
    rendered = true;
  }
  if (rendered || overlayDirty_ || !screen_ || screen_->width() != ex || screen_->height() != ey) ComposeScreen();
  return true;
}

void TOrvexView::ComposeScreen() {
  // outlineAllowed is false while selectionDelay_ is still counting, so the outline waits for the
  // filtered picture.
  const int ex = backBuffer_.Width(), ey = backBuffer_.Height();
  const gfx::TDib* src = &backBuffer_;
  if (selection_.Record.Visible) {
    // The outline goes over a copy, so that the next tick starts again from the clean picture.
    if (frame_.Width() != ex || frame_.Height() != ey) frame_ = gfx::TDib(ex, ey, gfx::TPixelFormat::pf24bit);
    // A byte copy is possible because frame_ was just made the buffer's size and both are 24-bit.
    std::copy_n(backBuffer_.Bits(), backBuffer_.ByteSize(), frame_.Bits());
    selection_.DrawOverlay(frame_, selectionDelay_ == 0);
    src = &frame_;
  }
  ToScreen(*src);
  overlayDirty_ = false;
}

// Each 24-bit pixel's bytes are read as blue, green, red and packed as an opaque 0xFFRRGGBB value;
// screen_ is reallocated whenever the size changes.
void TOrvexView::ToScreen(const gfx::TDib& src) {
  const int ex = src.Width(), ey = src.Height();
  if (!screen_ || screen_->width() != ex || screen_->height() != ey)
    screen_ = std::make_unique<QImage>(ex, ey, QImage::Format_RGB32);
  for (int y = 0; y < ey; ++y) {
    const uint8_t* s = src.ScanLine(y);
    auto* d = reinterpret_cast<uint32_t*>(screen_->scanLine(y));
    for (int x = 0; x < ex; ++x, s += 3) d[x] = 0xFF000000u | (uint32_t(s[2]) << 16) | (uint32_t(s[1]) << 8) | s[0];
  }
}

// The filled selection is drawn into the rendered picture, so with that option the whole buffer
// must be rendered again, not just the overlay.
void TOrvexView::SelectionRedraw() {
  overlayDirty_ = true;
  if (selectionOptions_ & SelectionBit(oxsoFilled)) dirty_ = true;
  if (HasParentWindow()) update(ClientRect());
}

void TOrvexView::PaintNow() {
  // A synchronous repaint, only when visible and outside any update block.
  if (isVisible() && updateBlock_ == 0) repaint(ClientRect());
}

// When screen_ does not match the client, for example while an update block stops PaintBackBuffer,
// the exposed area is filled with the background instead. OnPaint fires only after a real paint.
void TOrvexView::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  PaintBorder(p);
  const QRect client = ClientRect();
  if (hbarShown_ && vbarShown_) {
    const gfx::TColor face = System().SysColor(platform::scBtnFace);
    p.fillRect(client.right() + 1, client.bottom() + 1, ScrollBarExtent(), ScrollBarExtent(),
               QColor(gfx::RedOf(face), gfx::GreenOf(face), gfx::BlueOf(face)));
  }
  const bool painted = PaintBackBuffer();
  const QRect area = e->rect() & client;
  if (screen_ && screen_->width() == client.width() && screen_->height() == client.height()) {
    p.drawImage(area.topLeft(), *screen_, area.translated(-client.topLeft()));
  } else if (!area.isEmpty()) {
    const gfx::TColor c = System().ResolveColor(Background());
    p.fillRect(area, QColor(gfx::RedOf(c), gfx::GreenOf(c), gfx::BlueOf(c)));
  }
  if (painted && OnPaint) OnPaint(this);
}

// The base class sees the resize first, then the view lays itself out for the new size.
void TOrvexView::resizeEvent(QResizeEvent* e) {
  TOXView::resizeEvent(e);
  UpdateLayout();
}

// ---------------------------------------------------------------- input

void TOrvexView::wheelEvent(QWheelEvent* e) {
  // Ignored so the parent gets the wheel when the view does nothing with it. Deltas add up across
  // events: three events of 40 make one 120-unit notch on the third, and any remainder waits for
  // the next event.
  if (WheelParams.Action == oxwaNone) {
    e->ignore();
    return;
  }
  wheelRemainder_ += e->angleDelta().y();
  const QPoint at = e->position().toPoint() - ClientRect().topLeft();
  while (std::abs(wheelRemainder_) >= 120) {
    const int away = wheelRemainder_ > 0 ? 1 : -1;  // Qt: positive turns away from the user
    wheelRemainder_ -= away * 120;
    WheelNotch(-away, &at);
  }
  e->accept();
}

// Clamps into the drawn picture area, whose right and bottom limits are one past its last pixel.
QPoint TOrvexView::ClampToPicture(QPoint p) const {
  return {std::clamp(p.x(), offsetX_, offsetX_ + drawW_), std::clamp(p.y(), offsetY_, offsetY_ + drawH_)};
}

// A pan takes the press first. Only one press is tracked at a time, and buttons other than the
// left count only in zoom mode, where the right button zooms out on release. Outside scroll mode
// the zoom filter is switched off until MouseReleasedAt restores it.
void TOrvexView::mousePressEvent(QMouseEvent* e) {
  e->accept();
  if (PanPress(e, e->position().toPoint() - ClientRect().topLeft())) return;
  const bool zoomMode = (mouseInteract_ & MouseBit(miZoom)) != 0;
  if (buttonDown_ || (!zoomMode && e->button() != Qt::LeftButton)) return;
  setFocus(Qt::MouseFocusReason);
  const QPoint raw = e->position().toPoint() - ClientRect().topLeft();
  const QPoint pt = ClampToPicture(raw);
  buttonDown_ = true;
  moved_ = false;
  pressX_ = pt.x();
  pressY_ = pt.y();
  pressScrollX_ = scrollX_;
  pressScrollY_ = scrollY_;
  lastRaw_ = raw;
  lastModifiers_ = e->modifiers();
  if (!(mouseInteract_ & MouseBit(miScroll)) && zoomFilter_ != rfNone) {
    savedFilter_ = zoomFilter_;
    filterSaved_ = true;
    SetZoomFilter(rfNone);
  }
  if (SelectModeOn() && e->button() == Qt::LeftButton) {
    selecting_ = true;
    selection_.ButtonDown(pt.x(), pt.y(), KeysOf(e->modifiers()));
  }
  // This override cursor is popped on release or in the destructor.
  if ((mouseInteract_ & MouseBit(miScroll)) && e->button() == Qt::LeftButton) {
    scrolling_ = true;
    QGuiApplication::setOverrideCursor(ViewCursor(crHand));
  }
}

// Without a button the selection picks the hover cursor. A scroll drag sets press scroll plus
// press point minus pointer: pressed at x 100 with scroll 50, the pointer at 70 gives scroll 80. A
// selection drag keeps the auto-scroll timer running while DragTo reports the pointer outside the
// picture.
void TOrvexView::mouseMoveEvent(QMouseEvent* e) {
  const QPoint raw = e->position().toPoint() - ClientRect().topLeft();
  const QPoint pt = ClampToPicture(raw);
  if (PanMove(raw)) return;
  if (!buttonDown_) {
    if (SelectModeOn()) SetHoverCursor(selection_.Hover(pt.x(), pt.y(), KeysOf(e->modifiers())));
    return;
  }
  if (pt.x() != pressX_ || pt.y() != pressY_) moved_ = true;
  lastRaw_ = raw;
  lastModifiers_ = e->modifiers();
  if (scrolling_) {
    SetScrollXY(pressScrollX_ + pressX_ - raw.x(), pressScrollY_ + pressY_ - raw.y());
  } else if (selecting_) {
    const bool scrolled = selection_.DragTo(pt.x(), pt.y(), raw.x(), raw.y(), KeysOf(e->modifiers()));
    if (scrolled) autoScrollTimer_.start();
    else autoScrollTimer_.stop();
  }
}

// Repeats the last drag with the last pointer and modifiers every 50 ms, so scrolling goes on
// without mouse motion; it stops once the press ends or the pointer is back inside.
void TOrvexView::AutoScrollTick() {
  if (!buttonDown_ || !selecting_) {
    autoScrollTimer_.stop();
    return;
  }
  const QPoint pt = ClampToPicture(lastRaw_);
  if (!selection_.DragTo(pt.x(), pt.y(), lastRaw_.x(), lastRaw_.y(), KeysOf(lastModifiers_)))
    autoScrollTimer_.stop();
}

void TOrvexView::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint raw = e->position().toPoint() - ClientRect().topLeft();
  const QPoint pt = ClampToPicture(raw);
  if (PanRelease(e, raw)) return;
  // The press ends only when no button is held any more, so releasing one of two held buttons does
  // not end it.
  if (buttonDown_ && e->buttons() == Qt::NoButton) {
    lastRaw_ = raw;
    lastModifiers_ = e->modifiers();
    MouseReleasedAt(pt.x(), pt.y(), e->button());
  }
  e->accept();
  // Told only now: a handler that opens a dialog would otherwise take this release and leave the button down.
  if (dblClickUsed_ >= 0 && e->button() == Qt::LeftButton) {
    const bool used = dblClickUsed_ == 1;
    dblClickUsed_ = -1;
    if (OnDblClick) OnDblClick(this, used);
  }
}

void TOrvexView::mouseDoubleClickEvent(QMouseEvent* e) {
  // The second press of the pair is a press as well (it starts a selection or a scroll like the first).
  mousePressEvent(e);
  // The result waits in dblClickUsed_ and is reported on the release that follows.
  if (e->button() == Qt::LeftButton)
    dblClickUsed_ = TakeDoubleClick(e->position().toPoint() - ClientRect().topLeft()) ? 1 : 0;
}

// The selection's ButtonUp gets the modifiers of the last event seen, the scroll drag takes its
// final position from the last unclamped pointer, and a click without movement in zoom mode zooms
// in with the left button and out with the right.
void TOrvexView::MouseReleasedAt(int x, int y, Qt::MouseButton button) {
  buttonDown_ = false;
  autoScrollTimer_.stop();
  if (selecting_) {
    selecting_ = false;
    selection_.ButtonUp(x, y, KeysOf(lastModifiers_));
  }
  if (filterSaved_) {
    filterSaved_ = false;
    SetZoomFilter(savedFilter_);
  }
  if (scrolling_) {
    SetScrollXY(pressScrollX_ + pressX_ - lastRaw_.x(), pressScrollY_ + pressY_ - lastRaw_.y());
    scrolling_ = false;
    QGuiApplication::restoreOverrideCursor();
  }
  if (!moved_ && (mouseInteract_ & MouseBit(miZoom))) {
    if (button == Qt::LeftButton) ZoomInAt(x, y);
    else if (button == Qt::RightButton) ZoomOutAt(x, y);
  }
}

bool TOrvexView::TakeDoubleClick(QPoint at) {
  (void)at;
  // The view is invalidated only when the double click closed a polygon.
  if (!selection_.DoubleClick()) return false;
  Invalidate();
  return true;
}

bool TOrvexView::EscapeTakesKey() const {
  // Esc belongs to the view only in a select mode with a selection, a shown outline or a polygon
  // being built.
  return SelectModeOn() && (selection_.HasSelection || selection_.Record.Visible || selection_.PolygonBuilding);
}

void TOrvexView::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && EscapeTakesKey()) {
    selection_.Escape();
    Invalidate();
    e->accept();
    return;
  }
  // shiftDown_ switches the shown cursor to its shifted variant.
  if (e->key() == Qt::Key_Shift || (e->modifiers() & Qt::ShiftModifier)) {
    shiftDown_ = true;
    ApplyCursor();
  }
  if (IsNavigationKey(e->key())) {
    // A picture that fits leaves the keys to the window (next and previous picture there).
    if (ScrollKey(e->key())) e->accept();
    else e->ignore();
  } else {
    TOXView::keyPressEvent(e);
  }
}

void TOrvexView::keyReleaseEvent(QKeyEvent* e) {
  // Shift counts as released when Shift itself goes up or the modifiers no longer hold it.
  if (e->key() == Qt::Key_Shift || !(e->modifiers() & Qt::ShiftModifier)) {
    shiftDown_ = false;
    ApplyCursor();
  }
  TOXView::keyReleaseEvent(e);
}

bool TOrvexView::event(QEvent* e) {
  // The border, background and cropped styles may use system colours, so the picture is rendered
  // again.
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange) {
    // System colours may have changed under the background and the cropped styles.
    Invalidate();
  }
  if (e->type() == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Esc drops the selection before it is any window's shortcut.
    if (k->key() == Qt::Key_Escape && EscapeTakesKey()) {
      e->accept();
      return true;
    }
    // With Ctrl they stay the window's shortcuts (the pages of a file).
    if (IsNavigationKey(k->key()) && !(k->modifiers() & Qt::ControlModifier)) {
      // The view takes these keys itself and runs its key-up handling for them.
      e->accept();
      // Shift may have been released while such a key was taken, so the shifted cursor is dropped
      // here when Shift is no longer among the modifiers.
      if (!(k->modifiers() & Qt::ShiftModifier) && shiftDown_) {
        shiftDown_ = false;
        ApplyCursor();
      }
      return true;
    }
  }
  return TOXView::event(e);
}

void TOrvexView::focusOutEvent(QFocusEvent* e) {
  TOXView::focusOutEvent(e);
  // The whole widget is repainted when focus leaves, border included.
  update();
}

}  // namespace ox
