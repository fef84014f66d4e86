// The view's selection: its record of polygons, the mouse drag states, grips, moving, auto-scroll and the ants.
#include "imaging/view/OrvexSelection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <numbers>

#include <QGuiApplication>

#include "imaging/model/Rounding.h"
#include "imaging/view/OrvexCursors.h"
#include "imaging/view/OrvexMagicWand.h"
#include "imaging/view/OrvexView.h"

namespace ox {

namespace {

// Grip numbers run 0 top-left, 1 top-right, 2 bottom-right and 3 bottom-left corner, then 4 left,
// 5 right, 6 top and 7 bottom side, as GripAt assigns them. A horizontal flip swaps left and
// right, so 0↔1, 2↔3 and 4↔5 while the top and bottom sides stay; any number outside 0..7, such as
// -1 for no grip, passes through.
int MirrorH(int g) {
  constexpr int m[8] = {1, 0, 3, 2, 5, 4, 6, 7};
  return g >= 0 && g < 8 ? m[g] : g;
}
// A vertical flip swaps top and bottom, so 0↔3, 1↔2 and 6↔7, while the left and right sides 4 and
// 5 stay as they are.
int MirrorV(int g) {
  constexpr int m[8] = {3, 2, 1, 0, 4, 5, 7, 6};
  return g >= 0 && g < 8 ? m[g] : g;
}

// Distance from p to the segment a-b; far ends count as 1 000 000 so that huge coordinates never square.
double SegmentDistance(int64_t px, int64_t py, int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  // t is the projection of p onto the line, as a fraction of the segment; a zero-length segment
  // gets t = -1 and so measures to a. Inside the segment the distance is the cross product over
  // the length, e.g. p=(5,3), a=(0,0), b=(10,0): t=0.5, so |0-30|/10 = 3.
  const double vx = double(bx - ax), vy = double(by - ay);
  const double len2 = vx * vx + vy * vy;
  const double t = len2 > 0 ? ((px - ax) * vx + (py - ay) * vy) / len2 : -1;
  if (t >= 0 && t <= 1) return std::abs((px - ax) * vy - (py - ay) * vx) / std::sqrt(len2);
  const int64_t ex = t < 0 ? ax : bx, ey = t < 0 ? ay : by;
  if (std::llabs(px - ex) > 45000 || std::llabs(py - ey) > 45000) return 1000000;
  return std::hypot(double(px - ex), double(py - ey));
}

// Writes one 3-byte pixel in blue, green, red order; anything off the bitmap is dropped without
// effect.
void PutPixel(gfx::TDib& dib, int64_t x, int64_t y, gfx::TColor c) {
  if (x < 0 || y < 0 || x >= dib.Width() || y >= dib.Height()) return;
  uint8_t* p = dib.ScanLine(int(y)) + 3 * x;
  p[0] = gfx::BlueOf(c), p[1] = gfx::GreenOf(c), p[2] = gfx::RedOf(c);
}

// A circle's outline never needs more vertices than this for sub-pixel chords at any zoom.
constexpr int64_t kMaxCircleVertices = 8192;

// Ctrl wins over Shift, so both held give a cut.
TOXSelectionOp OpOf(TOXSelectionKeys keys) {
  return keys.Ctrl ? TOXSelectionOp::Cut : keys.Shift ? TOXSelectionOp::Add : TOXSelectionOp::Replace;
}

// Nearest integer to n / d (d > 0), halves away from zero.
int64_t RoundDiv(int64_t n, int64_t d) { return n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d)); }

}  // namespace

// ---------------------------------------------------------------- record

void TOXSelectionRecord::Clear() {
  // Only the points and the box go; Visible, Sizeable and the ant settings are left as they are.
  Points.clear();
  BoxX1 = BoxY1 = BoxX2 = BoxY2 = 0;
}

// Every call rescans all points for the box, so the box is current after each Add.
void TOXSelectionRecord::Add(int x, int y) {
  Points.push_back({x, y});
  UpdateBox();
}

// A separator is a pseudo-point whose x is kPolygonSeparator and whose y carries the cut flag; the
// box skips it, so no UpdateBox is needed here.
void TOXSelectionRecord::AddSeparator(bool cut) {
  Points.push_back({kPolygonSeparator, cut ? kCutPolygon : 0});
}

// Removes the trailing vertices together with the separator in front of them; a record that ends
// in a bare separator loses just that separator, and one without any separator is emptied.
void TOXSelectionRecord::RemoveLastPolygon() {
  while (!Points.empty() && Points.back().x != kPolygonSeparator) Points.pop_back();
  if (!Points.empty()) Points.pop_back();
  UpdateBox();
}

// True for exactly four vertices with no separator, whose edges alternate horizontal and vertical,
// starting with either.
bool TOXSelectionRecord::IsSingleRect() const {
  if (Points.size() != 4) return false;
  for (const TOXPoint& p : Points)
    if (p.x == kPolygonSeparator) return false;
  // A collapsed edge is both vertical and horizontal, so a rectangle without width or height still counts.
  auto alternates = [this](bool horizontalFirst) {
    for (size_t i = 0; i < 4; ++i) {
      const TOXPoint& a = Points[i];
      const TOXPoint& b = Points[(i + 1) % 4];
      // With horizontalFirst the even edges (0→1, 2→3) must keep y and the odd ones keep x;
      // MakeRect's order (ax,ay),(bx,ay),(bx,by),(ax,by) passes this way.
      if ((i % 2 == 0) == horizontalFirst ? a.y != b.y : a.x != b.x) return false;
    }
    return true;
  };
  return alternates(true) || alternates(false);
}

// The box is the min and max over vertices only. For rectangles made here the right and bottom
// vertices lie one past the last pixel, so BoxX2 and BoxY2 are exclusive.
void TOXSelectionRecord::UpdateBox() {
  bool any = false;
  for (const TOXPoint& p : Points) {
    if (p.x == kPolygonSeparator) continue;
    if (!any) {
      BoxX1 = BoxX2 = p.x;
      BoxY1 = BoxY2 = p.y;
      any = true;
    } else {
      BoxX1 = std::min(BoxX1, p.x), BoxX2 = std::max(BoxX2, p.x);
      BoxY1 = std::min(BoxY1, p.y), BoxY2 = std::max(BoxY2, p.y);
    }
  }
  if (!any) BoxX1 = BoxY1 = BoxX2 = BoxY2 = 0;
}

// ---------------------------------------------------------------- programmatic selection

void TOrvexSelection::SelBox(int& x1, int& y1, int& x2, int& y2) const {
  // While a shape is being edited the record's box is used, turned into inclusive bounds by
  // subtracting 1; otherwise the mask's bounds are taken unchanged.
  if (RectDragging || Grip >= 0 || CircleDragging || PolygonBuilding) {
    x1 = Record.BoxX1, y1 = Record.BoxY1, x2 = Record.BoxX2 - 1, y2 = Record.BoxY2 - 1;
    return;
  }
  const TOXMask& m = view_.SelectionMask();
  x1 = m.X1, y1 = m.Y1, x2 = m.X2, y2 = m.Y2;
}

void TOrvexSelection::Changed() { view_.SelectionRedraw(); }

// Returns false, changing nothing, when the two points share a column or row as given (before any
// client conversion) or the picture is empty. Corners are clamped onto pixels and sorted, and the
// far side is made exclusive: x1=5, x2=2 becomes columns 2..5, stored as 2 and 6. The mask is not
// filled here; End does that.
bool TOrvexSelection::MakeRect(int x1, int y1, int x2, int y2, TOXSelectionOp op, bool square, bool client) {
  if (x1 == x2 || y1 == y2) return false;
  const int w = view_.Picture().Width(), h = view_.Picture().Height();
  if (w <= 0 || h <= 0) return false;
  if (client) {
    x1 = view_.ClientToImageX(x1), y1 = view_.ClientToImageY(y1);
    x2 = view_.ClientToImageX(x2), y2 = view_.ClientToImageY(y2);
  }
  HasSelection = true;
  BeginOutline(op);
  int64_t bottom = y2;
  // Example: a press at (10,10) with the cursor at (30,12) gives bottom 30, so rows 10..30; a
  // cursor at x 0 gives bottom 0 and the square grows upward.
  if (square) bottom = int64_t(x2) + y1 - x1;  // the height follows the width, in the direction of the x movement
  int ax = std::clamp(x1, 0, w - 1), bx = std::clamp(x2, 0, w - 1);
  int ay = std::clamp(y1, 0, h - 1), by = int(std::clamp<int64_t>(bottom, 0, h - 1));
  if (ax > bx) std::swap(ax, bx);
  if (ay > by) std::swap(ay, by);
  ++bx, ++by;
  Record.Add(ax, ay);
  Record.Add(bx, ay);
  Record.Add(bx, by);
  Record.Add(ax, by);
  Record.Visible = true;
  Changed();
  return true;
}

// Vertices sit on pixel boundaries, so the clamp allows the width and height themselves, which are
// the right and bottom picture edges.
void TOrvexSelection::AddPoint(int x, int y, bool client) {
  if (client) x = view_.ClientToImageX(x), y = view_.ClientToImageY(y);
  Record.Add(std::clamp(x, 0, std::max(view_.Picture().Width(), 0)),
             std::clamp(y, 0, std::max(view_.Picture().Height(), 0)));
  Record.Visible = true;
  // The processing component follows HasSelection; a polygon under way is a selection too.
  HasSelection = true;
  // The mask is refilled only once Count() exceeds two, enough vertices to enclose an area.
  if (Record.Count() > 2) view_.SelectionMask().FillPolygons(1, Record.Points);
  Changed();
}

// Cut always opens a new polygon flagged as cut. Add opens one only when something precedes it, so
// a first polygon needs no separator. Replace starts from an empty record.
void TOrvexSelection::BeginOutline(TOXSelectionOp op) {
  if (op == TOXSelectionOp::Cut) Record.AddSeparator(true);
  else if (op == TOXSelectionOp::Add && Record.Count() > 0) Record.AddSeparator();
  else if (op == TOXSelectionOp::Replace) Record.Clear();
}

// Called on every circle drag step so that each step's outline replaces the one before. For Add
// and Cut, a record that grew since the press loses its last polygon (that outline with its
// separator), and a fresh one is opened.
void TOrvexSelection::RestartOutline() {
  if (pressOp_ == TOXSelectionOp::Replace) {
    Record.Clear();
    return;
  }
  if (Record.Count() != CountAtPress) Record.RemoveLastPolygon();
  BeginOutline(pressOp_);
}

// The outline is appended as found, without clamping, and the box is computed once; End then fills
// the mask. Returns true whenever an outline was found, even if End then drops an empty result.
bool TOrvexSelection::MagicWand(int x, int y, TOXSelectionOp op, bool client) {
  if (client) x = view_.ClientToImageX(x), y = view_.ClientToImageY(y);
  const std::vector<TOXPoint> outline =
      MagicWandOutline(view_.Picture(), x, y, {MagicWandTolerance, MagicWandMaxFilter});
  if (outline.empty()) return false;
  HasSelection = true;
  BeginOutline(op);
  for (const TOXPoint& p : outline) Record.Points.push_back(p);
  Record.UpdateBox();
  Record.Visible = true;
  End();
  return true;
}

// Does nothing unless a polygon is being built. dropLast removes the final vertex, and trailing
// separators go so that the scan below measures the last real polygon.
void TOrvexSelection::ClosePolygon(bool dropLast) {
  if (!PolygonBuilding) return;
  if (dropLast && !Record.Points.empty() && Record.Points.back().x != kPolygonSeparator) Record.Points.pop_back();
  while (!Record.Points.empty() && Record.Points.back().x == kPolygonSeparator) Record.Points.pop_back();
  // Fewer than three points enclose nothing: that polygon goes, and the rest of the selection stays.
  size_t start = Record.Points.size();
  while (start > 0 && Record.Points[start - 1].x != kPolygonSeparator) --start;
  if (Record.Points.size() - start < 3) Record.RemoveLastPolygon();
  Record.UpdateBox();
  PolygonBuilding = LassoActive = false;
  // With nothing left, the whole selection is cleared rather than an empty mask being filled.
  if (Record.Points.empty()) {
    Clear();
    return;
  }
  End();
}

// Returns true when Escape was used. While building with the button up, it steps back one vertex;
// otherwise it clears any selection or shown record, and returns false only when there was nothing
// to clear.
bool TOrvexSelection::Escape() {
  if (PolygonBuilding && !view_.buttonDown_) {
    // One point back; with the polygon's only point goes the polygon, and the selection when nothing is left.
    if (!Record.Points.empty()) Record.Points.pop_back();
    if (Record.Points.empty() || Record.Points.back().x == kPolygonSeparator) {
      while (!Record.Points.empty() && Record.Points.back().x == kPolygonSeparator) Record.Points.pop_back();
      PolygonBuilding = LassoActive = false;
      Record.UpdateBox();
      if (Record.Points.empty()) Clear();
      else End();
      return true;
    }
    // The polygon still has vertices, so only the box, the preview fill and the redraw follow, and
    // building goes on.
    Record.UpdateBox();
    if (Record.Count() > 2) view_.SelectionMask().FillPolygons(1, Record.Points);
    Changed();
    return true;
  }
  if (!HasSelection && !Record.Visible) return false;
  Clear();
  return true;
}

// Rasterises every polygon in the record into the view's mask. A result with no set pixel ends the
// selection and empties the record.
void TOrvexSelection::End() {
  TOXMask& m = view_.SelectionMask();
  m.FillPolygons(1, Record.Points);
  if (m.IsEmpty()) {
    HasSelection = false;
    Record.Clear();
  }
  Changed();
}

// Full reset of the record, the mask, every drag state and the hover cursor. The redraw is skipped
// when nothing was shown, or while the view holds an update block (UpdateBlockCount nonzero).
void TOrvexSelection::Clear() {
  const bool shown = HasSelection || Record.Visible;
  HasSelection = false;
  Record.Visible = false;
  Record.Clear();
  view_.SelectionMask().Clear();
  RectDragging = false;
  PolygonBuilding = LassoActive = CircleDragging = false;
  Grip = Moving = -1;
  view_.SetHoverCursor(-1);
  if (shown && view_.UpdateBlockCount() == 0) Changed();
}

// Like Clear, but the mask and the hover cursor are left alone, and no redraw is requested.
void TOrvexSelection::Drop() {
  HasSelection = false;
  Record.Visible = false;
  Record.Clear();
  RectDragging = false;
  PolygonBuilding = LassoActive = CircleDragging = false;
  Grip = Moving = -1;
}

// ---------------------------------------------------------------- grips and moving

bool TOrvexSelection::OnSelectedPixel(int x, int y) const {
  // x and y are client coordinates; points outside the drawn image area count as unselected before
  // any conversion.
  if (!HasSelection) return false;
  const TOXViewGeometry g = view_.Geometry();
  if (x < g.OffsetX || y < g.OffsetY || x >= g.OffsetX + g.DrawW || y >= g.OffsetY + g.DrawH) return false;
  return view_.SelectionMask().IsSet(view_.ClientToImageX(x), view_.ClientToImageY(y));
}

// Grips exist only on a visible, sizeable single rectangle that is not being dragged out. Corners
// are tested first, within kGripHalf client pixels on both axes; then the four sides, in the order
// left, right, top, bottom, within 3 pixels. Returns -1 for none.
int TOrvexSelection::GripAt(int x, int y) const {
  if (!Record.Visible || !Record.Sizeable || RectDragging || !Record.IsSingleRect()) return -1;
  for (const TOXPoint& p : Record.Points) {
    const int cx = view_.ImageToClientX(p.x), cy = view_.ImageToClientY(p.y);
    if (std::abs(int64_t(x) - cx) <= kGripHalf && std::abs(int64_t(y) - cy) <= kGripHalf) {
      // By the corner it is, whatever order another mode stored the corners in.
      const bool left = p.x == Record.BoxX1, top = p.y == Record.BoxY1;
      return top ? (left ? 0 : 1) : (left ? 3 : 2);
    }
  }
  // BoxX2 and BoxY2 are exclusive, so the right and bottom sides lie on the boundary after the
  // last pixel.
  const int64_t l = view_.ImageToClientX(Record.BoxX1), r = view_.ImageToClientX(Record.BoxX2);
  const int64_t t = view_.ImageToClientY(Record.BoxY1), b = view_.ImageToClientY(Record.BoxY2);
  if (SegmentDistance(x, y, l, t, l, b) < 3) return 4;
  if (SegmentDistance(x, y, r, t, r, b) < 3) return 5;
  if (SegmentDistance(x, y, l, t, r, t) < 3) return 6;
  if (SegmentDistance(x, y, l, b, r, b) < 3) return 7;
  return -1;
}

// g is the grip being dragged, and x, y are the client cursor. The returned grip differs from g
// when the dragged side passed the opposite one, so the next call keeps moving the same physical
// side. For anything but a single rectangle, or a grip outside 0..7, g comes back with nothing
// changed.
int TOrvexSelection::Resize(int g, int x, int y, bool constrain) {
  if (!Record.IsSingleRect() || g < 0 || g > 7) return g;
  const int w = view_.Picture().Width(), h = view_.Picture().Height();
  int64_t c = view_.ClientToImageX(x), d = view_.ClientToImageY(y);
  int e = g;
  if (constrain) {
    // The start box is the inclusive one saved at the press, so bw and bh are pixel counts and m
    // is width per height.
    const double sx1 = gripStartX1_, sy1 = gripStartY1_, sx2 = gripStartX2_, sy2 = gripStartY2_;
    const double bw = sx2 - sx1 + 1, bh = sy2 - sy1 + 1;
    // A box without width or height has no proportion to keep (and both are divisors below).
    if (bw <= 0 || bh <= 0) return g;
    const double m = bw / bh;
    const double cc = double(c), dd = double(d);
    switch (g) {
      // e is the grip actually applied, so constrained sides become corners. Each case solves
      // width = m × height for the free coordinate, with the opposite corner fixed. Example: a
      // start box 0..9 by 0..4 (m=2) with grip 0 at c=4 gives d=(2+8+4-9-1)/2=2, a 6 by 3 box.
      case 0: case 4: e = 0; d = Round((m + m * sy2 + cc - sx2 - 1) / m); break;
      // Top-right and bottom-left mirror the other two corners, so that every corner keeps the proportion.
      case 1: e = 1; d = Round((m + m * sy2 + sx1 - cc - 1) / m); break;
      case 2: case 5: e = 2; d = Round((m * sy1 + cc - sx1 + 1 - m) / m); break;
      case 3: e = 3; d = Round((m * sy1 + sx2 - cc + 1 - m) / m); break;
      // The top side takes its y from the cursor and computes x as for the top-left corner; the
      // bottom side, below, does the same for the bottom-right corner.
      case 6: e = 0; c = Round(m * dd - m * sy2 - m + sx2 + 1); break;
      default: e = 2; c = Round(m + m * dd - m * sy1 + sx1 - 1); break;
    }
  }
  // Right and bottom edges are exclusive, so one is added to include the pixel under the cursor.
  if (e == 1 || e == 2 || e == 5) ++c;
  if (e == 2 || e == 3 || e == 7) ++d;
  int64_t x1 = Record.BoxX1, y1 = Record.BoxY1, x2 = Record.BoxX2, y2 = Record.BoxY2;
  // A side landing on the opposite one is pushed one pixel past it, so the box never loses its
  // width or height: with x2=10, dragging the left side to 10 gives x1=9.
  if (e == 0 || e == 3 || e == 4) x1 = c == x2 ? c - 1 : c;
  if (e == 1 || e == 2 || e == 5) x2 = c == x1 ? c + 1 : c;
  if (e == 0 || e == 1 || e == 6) y1 = d == y2 ? d - 1 : d;
  if (e == 2 || e == 3 || e == 7) y2 = d == y1 ? d + 1 : d;
  int ng = g;
  // Crossing the opposite side mirrors the grip before the coordinates are sorted, since after
  // sorting the crossing can no longer be seen.
  if (x2 < x1) ng = MirrorH(ng);
  if (y2 < y1) ng = MirrorV(ng);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::clamp<int64_t>(x1, 0, w), x2 = std::clamp<int64_t>(x2, 0, w);
  y1 = std::clamp<int64_t>(y1, 0, h), y2 = std::clamp<int64_t>(y2, 0, h);
  // The record is rebuilt in MakeRect's vertex order, so IsSingleRect keeps holding.
  Record.Clear();
  Record.Add(int(x1), int(y1));
  Record.Add(int(x2), int(y1));
  Record.Add(int(x2), int(y2));
  Record.Add(int(x1), int(y2));
  Record.Visible = true;
  Changed();
  return ng;
}

// dx and dy are image pixels. Translate may change mx and my, and the vertices follow the step it
// reports, clamped to the picture's boundaries. A zero step leaves everything alone, including the
// redraw.
void TOrvexSelection::MoveBy(int dx, int dy) {
  int mx = dx, my = dy;
  view_.SelectionMask().Translate(mx, my, (view_.SelectionOptions() & SelectionBit(oxsoCutBorders)) != 0);
  if (mx == 0 && my == 0) return;
  const int w = view_.Picture().Width(), h = view_.Picture().Height();
  for (TOXPoint& p : Record.Points) {
    if (p.x == kPolygonSeparator) continue;
    p.x = int(std::clamp<int64_t>(int64_t(p.x) + mx, 0, w));
    p.y = int(std::clamp<int64_t>(int64_t(p.y) + my, 0, h));
  }
  Record.UpdateBox();
  Changed();
}

// ---------------------------------------------------------------- mouse

TOXMouseInteractItem TOrvexSelection::Mode() const {
  // The first matching mode bit wins, in this fixed order; when none matches, the rectangle mode
  // applies.
  const TOXMouseInteract m = view_.MouseInteract();
  for (TOXMouseInteractItem i : {miSelectPolygon, miSelectCircle, miSelectZoom, miSelectMagicWand, miSelectLasso})
    if (m & MouseBit(i)) return i;
  return miSelect;
}

// Ctrl constrains too (a window manager may keep Alt with the mouse for itself), except at the press that
// began a cut, where it chose the cut.
bool TOrvexSelection::Constrained(TOXSelectionKeys keys) const {
  return keys.Alt || ConstrainAlways || (keys.Ctrl && pressOp_ != TOXSelectionOp::Cut);
}

void TOrvexSelection::ButtonDown(int x, int y, TOXSelectionKeys keys) {
  PressX = LastX = x;
  PressY = LastY = y;
  // CountAtPress lets later drag steps tell whether they have already added a polygon that they
  // must replace.
  CountAtPress = Record.Count();
  pressAdded_ = false;
  const TOXMouseInteractItem mode = Mode();
  // Shift or Ctrl at the press begin a new outline even inside the region (a hole cut into it).
  const bool movable = !keys.Shift && !keys.Ctrl && OnSelectedPixel(x, y) &&
                       (view_.SelectionOptions() & SelectionBit(oxsoMoveable));
  auto changing = [this] {
    if (view_.OnSelectionChanging) view_.OnSelectionChanging(&view_);
  };
  // In these modes Shift is read during the drag, not at the press. When a grip and a movable
  // pixel are both under the cursor, both are recorded, but DragTo tests Grip first, so resizing
  // wins.
  if (mode == miSelect || mode == miSelectZoom) {
    pressOp_ = keys.Ctrl ? TOXSelectionOp::Cut : TOXSelectionOp::Replace;
    Grip = GripAt(x, y);
    Moving = movable ? 0 : -1;
    if (Grip < 0 && Moving < 0) {
      RectDragging = true;
      changing();
    }
    if (Grip >= 0) {
      // Saved inclusive, as Resize's constrain formulas expect.
      gripStartX1_ = Record.BoxX1, gripStartY1_ = Record.BoxY1;
      gripStartX2_ = Record.BoxX2 - 1, gripStartY2_ = Record.BoxY2 - 1;
    }
    return;
  }
  // A click inside a polygon still being built adds a point rather than moving it.
  Moving = movable && !PolygonBuilding ? 0 : -1;
  if (Moving >= 0) return;
  if (mode == miSelectPolygon || mode == miSelectLasso) {
    // The op is chosen at the polygon's first press only; later presses add vertices to it.
    if (!PolygonBuilding) pressOp_ = OpOf(keys);
    const bool anchored = !Record.Points.empty() && Record.Points.back().x != kPolygonSeparator;
    // Ctrl constrains only from the second press on, since at the first press it chose a cut.
    if (anchored && (keys.Alt || ConstrainAlways || (keys.Ctrl && PolygonBuilding)))
      ConstrainPoint(ToClientX(Record.Points.back().x), ToClientY(Record.Points.back().y), x, y);
    if (!PolygonBuilding) BeginOutline(pressOp_);
    AddPoint(x, y, true);
    pressAdded_ = true;
    RubberX = x, RubberY = y;
    PolygonBuilding = true;
    LassoActive = mode == miSelectLasso;
    changing();
  } else if (mode == miSelectCircle) {
    pressOp_ = keys.Ctrl ? TOXSelectionOp::Cut : TOXSelectionOp::Replace;
    // No vertices exist until the first drag step; Circle rebuilds the outline on each step.
    CircleDragging = true;
    Record.Visible = true;
    changing();
  }
}

// x and y are the cursor in client coordinates, and rawX, rawY the position tested for
// auto-scroll. Returns true when the view scrolled. Freehand covers the polygon mode too, so
// dragging with the button down there adds vertices.
bool TOrvexSelection::DragTo(int x, int y, int rawX, int rawY, TOXSelectionKeys keys) {
  const bool freehand = PolygonBuilding && Moving < 0;
  if (!Dragging() && !freehand) return false;
  const bool scrolled = AutoScrollStep(rawX, rawY);
  if (Grip >= 0) {
    Grip = Resize(Grip, x, y, Constrained(keys));
  } else if (Moving >= 0) {
    // Converting both positions before subtracting makes the steps telescope, so slow moves at
    // high zoom still add up to whole pixels.
    const int dx = view_.ClientToImageX(x) - view_.ClientToImageX(LastX);
    const int dy = view_.ClientToImageY(y) - view_.ClientToImageY(LastY);
    MoveBy(dx, dy);
    LastX = x, LastY = y;
  } else if (freehand) {
    // Dragged points are not clamped: the outline may run along the picture's edge.
    const TOXPoint p{view_.ClientToImageX(x), view_.ClientToImageY(y)};
    if (Record.Points.empty() || Record.Points.back().x != p.x || Record.Points.back().y != p.y) {
      Record.Add(p.x, p.y);
      Changed();
    }
  } else if (CircleDragging) {
    Circle(x, y, keys);
  } else {
    // Shift may be pressed or released mid-drag and switches between Add and Replace, but a cut
    // chosen at the press stays a cut.
    if (pressOp_ != TOXSelectionOp::Cut) pressOp_ = keys.Shift ? TOXSelectionOp::Add : TOXSelectionOp::Replace;
    // For Add and Cut, the previous step's rectangle is removed first; with Replace, MakeRect's
    // BeginOutline clears the record anyway.
    if (pressOp_ != TOXSelectionOp::Replace && Record.Count() != CountAtPress) Record.RemoveLastPolygon();
    MakeRect(PressX, PressY, x, y, pressOp_, Constrained(keys), true);
  }
  // Fired on every drag step, even when nothing changed.
  if (view_.OnSelectionChanging) view_.OnSelectionChanging(&view_);
  return scrolled;
}

// An ellipse centred on the press point, with radii measured in client pixels and rebuilt from
// scratch on each call.
void TOrvexSelection::Circle(int x, int y, TOXSelectionKeys keys) {
  if (pressOp_ != TOXSelectionOp::Cut) pressOp_ = keys.Shift ? TOXSelectionOp::Add : TOXSelectionOp::Replace;
  RestartOutline();
  int64_t rx = std::llabs(int64_t(PressX) - x), ry = std::llabs(int64_t(PressY) - y);
  if (Constrained(keys)) rx = ry = std::max(rx, ry);
  // The vertex count is a quarter of the smaller radius's circumference, clamped to
  // 3..kMaxCircleVertices: radii 100 and 20 give int(20 × 2π)=125, and 125/4 = 31 vertices.
  const int64_t n = std::clamp<int64_t>(int64_t(double(std::min(rx, ry)) * 2 * std::numbers::pi) / 4, 3,
                                        kMaxCircleVertices);
  const int w = std::max(view_.Picture().Width(), 0), h = std::max(view_.Picture().Height(), 0);
  for (int64_t m = 0; m < n; ++m) {
    const double a = 2 * std::numbers::pi * double(m) / double(n);
    const int cx = int(std::trunc(std::cos(a) * double(rx) + PressX));
    const int cy = int(std::trunc(std::sin(a) * double(ry) + PressY));
    // Each vertex is converted to image coordinates and clamped onto the picture's boundaries.
    Record.Points.push_back({std::clamp(view_.ClientToImageX(cx), 0, w), std::clamp(view_.ClientToImageY(cy), 0, h)});
  }
  Record.UpdateBox();
  HasSelection = true;
  Record.Visible = true;
  Changed();
}

// Notifies the change first, then updates the layout.
void TOrvexSelection::Finished() {
  if (view_.OnSelectionChange) view_.OnSelectionChange(&view_);
  view_.UpdateLayout();
}

void TOrvexSelection::ZoomUp() {
  // Finishing a resize or move only commits it; zooming follows only a box dragged out fresh.
  if (Grip >= 0 || Moving >= 0) {
    End();
  } else if (RectDragging && HasSelection) {
    RectDragging = false;
    // End runs first, so the mask holds the dragged box when ZoomToSelection is called.
    End();
    view_.ZoomToSelection();
    // A box too small to zoom to is no selection either: this mode only ever zooms.
    Clear();
  }
}

void TOrvexSelection::ButtonUp(int x, int y, TOXSelectionKeys keys) {
  const TOXMouseInteractItem mode = Mode();
  // still means a release at the press point with no grip or move under way; in zoom mode and in
  // the rectangle, circle and lasso modes it clears the selection.
  const bool still = x == PressX && y == PressY && Grip < 0 && Moving < 0;
  if (mode == miSelectZoom) {
    if (still) Clear();
    else ZoomUp();
    RectDragging = false;
    Grip = Moving = -1;
    return;
  }
  // In polygon mode a release never closes the polygon; DoubleClick or ClosePolygon does that.
  // Only a finished move is reported.
  if (mode == miSelectPolygon) {
    if (Moving >= 0) {
      Moving = -1;
      Finished();
    }
    return;
  }
  if (mode == miSelectMagicWand) {
    // The wand runs on release unless the press began a move, and the wait cursor covers the fill.
    // Finished is raised either way.
    if (Moving < 0) {
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
      MagicWand(x, y, OpOf(keys), true);
      QGuiApplication::restoreOverrideCursor();
    }
    Moving = -1;
    Finished();
    return;
  }
  if (still) {
    Clear();
  } else {
    // The outline ends where the button went up, even when the last moves were merged into the release.
    if (LassoActive && Moving < 0) DragTo(x, y, x, y, keys);
    // Polygon mode returned above, so a lasso or a dragged shape is committed here.
    if (RectDragging || Grip >= 0 || CircleDragging || LassoActive) End();
    RectDragging = CircleDragging = false;
    if (LassoActive) PolygonBuilding = LassoActive = false;
    Grip = Moving = -1;
    Finished();
  }
  RectDragging = CircleDragging = false;
  Grip = Moving = -1;
}

bool TOrvexSelection::DoubleClick() {
  if (Mode() != miSelectPolygon || !PolygonBuilding) return false;
  // Qt brings the pair's second press as the double click itself; the point it added is the first press's.
  ClosePolygon(pressAdded_);
  pressAdded_ = false;
  // Only OnSelectionChange is raised, without Finished's layout update.
  if (view_.OnSelectionChange) view_.OnSelectionChange(&view_);
  return true;
}

// Returns true when the view actually scrolled. Each axis scrolls by how far the raw position lies
// beyond the drawn area: with OffsetX 10 and DrawW 400 the area ends at 409, so rawX 415 scrolls
// by 6 and a point inside scrolls by nothing.
bool TOrvexSelection::AutoScrollStep(int rawX, int rawY) {
  const TOXViewGeometry g = view_.Geometry();
  auto outside = [](int v, int lo, int hi) { return v < lo ? v - lo : v > hi ? v - hi : 0; };
  const int ax = outside(rawX, g.OffsetX, g.OffsetX + g.DrawW - 1);
  const int ay = outside(rawY, g.OffsetY, g.OffsetY + g.DrawH - 1);
  if (ax == 0 && ay == 0) return false;
  const int oldX = view_.ScrollX(), oldY = view_.ScrollY();
  // The sums go through int64 and are clamped, so extreme positions cannot overflow int.
  view_.SetScrollXY(int(std::clamp<int64_t>(int64_t(oldX) + ax, INT32_MIN, INT32_MAX)),
                    int(std::clamp<int64_t>(int64_t(oldY) + ay, INT32_MIN, INT32_MAX)));
  const int nx = view_.ScrollX(), ny = view_.ScrollY();
  if (nx == oldX && ny == oldY) return false;
  // The anchors stay on their image pixels: by what the view really scrolled, which a clamp may have cut short.
  PressX += oldX - nx;
  PressY += oldY - ny;
  view_.ShiftMouseAnchors(nx - oldX, ny - oldY);
  return true;
}

int TOrvexSelection::Hover(int x, int y, TOXSelectionKeys keys) {
  if (PolygonBuilding && !LassoActive && !Record.Points.empty() && Record.Points.back().x != kPolygonSeparator) {
    if (keys.Alt || keys.Ctrl || ConstrainAlways)
      ConstrainPoint(ToClientX(Record.Points.back().x), ToClientY(Record.Points.back().y), x, y);
    RubberX = x, RubberY = y;
    Changed();
    if (view_.OnSelectionChanging) view_.OnSelectionChanging(&view_);
  }
  const int g = GripAt(x, y);
  if (view_.OnMouseInResizingGrip) view_.OnMouseInResizingGrip(&view_, g);
  int cursor = -1;
  switch (g) {
    case 0: case 2: cursor = crMove2; break;
    case 1: case 3: cursor = crMove1; break;
    case 4: case 5: cursor = crMoveX; break;
    case 6: case 7: cursor = crMoveY; break;
    default: break;
  }
  const bool inSel = OnSelectedPixel(x, y);
  if (g < 0 && inSel && (view_.SelectionOptions() & SelectionBit(oxsoMoveable))) cursor = crMove;
  if (inSel && view_.OnMouseInSel) view_.OnMouseInSel(&view_);
  LastX = x, LastY = y;
  return cursor;
}

// ---------------------------------------------------------------- marching ants

bool TOrvexSelection::TimerStep() {
  // Phase cycles through 0..5, one six-pixel dash period. There are no steps while dragging, and
  // the return value says whether a redraw is needed.
  if (!Record.Animated || Dragging()) return false;
  Record.Phase = (Record.Phase + 1) % 6;
  // TickCounter animates the mask's outline in the way that Phase animates the polygon outlines.
  ++TickCounter;
  return Record.Visible;
}

// Maps an image column to a client column. The scroll, kept in zoomed units, is turned into image
// pixels by ImageW/ZoomedW and rounded, then the sum is zoomed and offset. Example: zoom 2, ImageW
// 500, ZoomedW 1000, ScrollX 100 and x 60 give -50+60 = 10, so 20 + OffsetX. The result stays
// within half the int range, so the sum or difference of two such values fits in int.
int TOrvexSelection::ToClientX(int x) const {
  const TOXViewGeometry g = view_.Geometry();
  const double r = g.ZoomedW > 0 ? double(g.ImageW) / g.ZoomedW : 1;
  return int(std::clamp<int64_t>(Round(g.ZoomFactor * double(Round(-g.ScrollX * r) + x) + g.OffsetX), INT32_MIN / 2,
                                 INT32_MAX / 2));
}

// The same mapping for rows, with heights and the vertical scroll.
int TOrvexSelection::ToClientY(int y) const {
  const TOXViewGeometry g = view_.Geometry();
  const double r = g.ZoomedH > 0 ? double(g.ImageH) / g.ZoomedH : 1;
  return int(std::clamp<int64_t>(Round(g.ZoomFactor * double(Round(-g.ScrollY * r) + y) + g.OffsetY), INT32_MIN / 2,
                                 INT32_MAX / 2));
}

// Draws each polygon as a closed dashed outline; runs with fewer than two vertices draw nothing.
// PhaseCounter carries the dash phase from edge to edge and from polygon to polygon, so the dashes
// flow round corners, and starting it from Phase makes them march.
void TOrvexSelection::DrawPolygons(gfx::TDib& frame) {
  const auto& pts = Record.Points;
  Record.PhaseCounter = Record.Phase;
  const int64_t fw = frame.Width(), fh = frame.Height();
  // One edge from a, the pixel at b left to the next edge; 3 pixels of one colour, 3 of the other.
  auto edge = [&](int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    // steps is the longer axis's length, so one pixel is placed per step; k runs from 0 to
    // steps-1, leaving the pixel at b to the next edge.
    const int64_t dx = bx - ax, dy = by - ay, steps = std::max(std::llabs(dx), std::llabs(dy));
    if (steps == 0) return;
    // Only the steps that can land on the frame are walked; the dash pattern still counts the others.
    double lo = 0, hi = double(steps - 1);
    // Along one axis, the coordinate at step k is a + k·d/steps; this keeps the k where that lies
    // between -1 and size, widened by floor and ceil to cover rounding. An axis without movement
    // either lies on the frame or empties the range. Example: a=-100, d=200, steps=200 and size 50
    // give k in 99..150.
    auto limit = [&](int64_t a, int64_t d, int64_t size) {
      if (d == 0) {
        if (a < 0 || a >= size) hi = -1;
        return;
      }
      double k0 = (-1 - a) * double(steps) / double(d), k1 = (size - a) * double(steps) / double(d);
      if (k0 > k1) std::swap(k0, k1);
      lo = std::max(lo, std::floor(k0)), hi = std::min(hi, std::ceil(k1));
    };
    limit(ax, dx, fw);
    limit(ay, dy, fh);
    // PutPixel still clips whatever the widened range lets through.
    for (int64_t k = int64_t(lo); k <= int64_t(hi); ++k) {
      const int64_t phase = (Record.PhaseCounter + k) % 6;
      PutPixel(frame, ax + RoundDiv(k * dx, steps), ay + RoundDiv(k * dy, steps),
               phase < 3 ? Record.AntColour1 : Record.AntColour2);
    }
    Record.PhaseCounter = int((Record.PhaseCounter + steps) % 6);
  };
  size_t start = 0;
  // Running i up to size() flushes the last polygon, which has no separator after it.
  for (size_t i = 0; i <= pts.size(); ++i) {
    if (i < pts.size() && pts[i].x != kPolygonSeparator) continue;
    const size_t n = i - start;
    for (size_t k = 0; n >= 2 && k < n; ++k) {
      const TOXPoint& a = pts[start + k];
      const TOXPoint& b = pts[start + (k + 1) % n];
      edge(ToClientX(a.x), ToClientY(a.y), ToClientX(b.x), ToClientY(b.y));
    }
    start = i + 1;
  }
}

void TOrvexSelection::DrawGrips(gfx::TDib& frame) {
  // The eight positions in at[] follow the grip numbers 0..7 used by GripAt and Resize.
  const int l = view_.ImageToClientX(Record.BoxX1), r = view_.ImageToClientX(Record.BoxX2);
  const int t = view_.ImageToClientY(Record.BoxY1), b = view_.ImageToClientY(Record.BoxY2);
  // Summed in int64, so large client coordinates cannot overflow.
  const int mx = int((int64_t(l) + r) / 2), my = int((int64_t(t) + b) / 2);
  const int at[8][2] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, my}, {r, my}, {mx, t}, {mx, b}};
  gfx::TCanvas& cv = frame.Canvas();
  cv.Pen = {GripPen, gfx::TPenStyle::psSolid, gfx::TPenMode::pmCopy, 1};
  cv.Brush = {GripBrush, gfx::TBrushStyle::bsSolid};
  for (const auto& p : at) {
    // A grip whose square, reaching kGripHalf around its point, cannot touch the frame is skipped.
    if (p[0] < -kGripHalf || p[1] < -kGripHalf || p[0] > frame.Width() + kGripHalf || p[1] > frame.Height() + kGripHalf)
      continue;
    cv.Rectangle({p[0] - kGripHalf, p[1] - kGripHalf, p[0] + kGripHalf + 1, p[1] + kGripHalf + 1});
  }
}

void TOrvexSelection::DrawOverlay(gfx::TDib& frame, bool outlineAllowed) {
  // The ants come from the record's polygons while a shape is being edited or the mask is empty;
  // otherwise they come from the mask's own outline, and only when outlineAllowed.
  if (!Record.Visible || frame.Empty()) return;
  const TOXMask& mask = view_.SelectionMask();
  if (RectDragging || Grip >= 0 || CircleDragging || PolygonBuilding || mask.IsEmpty()) {
    DrawPolygons(frame);
    if (PolygonBuilding && !LassoActive) DrawRubberBand(frame);
  } else if (outlineAllowed) {
    const TOXViewGeometry g = view_.Geometry();
    // The destination and source rectangles tell DrawOutline which image area is shown where on
    // the frame.
    mask.DrawOutline(frame, {g.OffsetX, g.OffsetY, g.OffsetX + g.DestW, g.OffsetY + g.DestH},
                     {g.SrcX, g.SrcY, g.SrcX + g.SrcW, g.SrcY + g.SrcH}, TickCounter, Record.AntColour1,
                     Record.AntColour2);
  }
  // Grips are hidden while a circle is being dragged out.
  if (Record.Sizeable && Record.IsSingleRect() && !CircleDragging) DrawGrips(frame);
}

void TOrvexSelection::DrawRubberBand(gfx::TDib& frame) {
  // The band needs a last vertex to start from.
  if (Record.Points.empty() || Record.Points.back().x == kPolygonSeparator) return;
  const int64_t ax = ToClientX(Record.Points.back().x), ay = ToClientY(Record.Points.back().y);
  const int64_t dx = RubberX - ax, dy = RubberY - ay, steps = std::max(std::llabs(dx), std::llabs(dy));
  // Inverting the bytes keeps the line visible on any background. Each pixel from the last vertex
  // to the rubber end, inclusive, is tested against the frame, and a zero-length band inverts one
  // pixel.
  for (int64_t k = 0; k <= steps; ++k) {
    const int64_t x = ax + (steps ? RoundDiv(k * dx, steps) : 0), y = ay + (steps ? RoundDiv(k * dy, steps) : 0);
    if (x < 0 || y < 0 || x >= frame.Width() || y >= frame.Height()) continue;
    uint8_t* p = frame.ScanLine(int(y)) + 3 * x;
    p[0] = uint8_t(~p[0]), p[1] = uint8_t(~p[1]), p[2] = uint8_t(~p[2]);
  }
}

// Snaps (x,y) relative to the anchor (ax,ay). A point far more vertical than horizontal gives a
// vertical line, and one far more horizontal gives a horizontal line; otherwise one coordinate
// moves by the difference k onto the 45° diagonal through the anchor. Examples with anchor (0,0):
// (100,20) becomes (100,0), (50,40) becomes (50,50), and (0,0) stays.
void ConstrainPoint(int ax, int ay, int& x, int& y) {
  const int64_t dx = int64_t(ax) - x, dy = int64_t(ay) - y, e = std::llabs(dx), f = std::llabs(dy);
  constexpr int64_t kSlack = 30;  // how far off straight a line may be and still be made straight
  int64_t nx = x, ny = y;
  const int64_t k = std::llabs(e - f);
  if (e + kSlack < f) {
    nx = ax;
  } else if (f < e - kSlack) {
    ny = ay;
  } else if (dx < 0 && dy < 0) {
    if (e >= f) ny += k; else nx += k;
  } else if (dx > 0 && dy > 0) {
    if (e >= f) nx += k; else ny += k;
  } else if (dx > 0) {
    if (e >= f) ny += k; else nx -= k;
  } else if (dy > 0) {
    if (e >= f) ny -= k; else nx += k;
  }
  // Clamped back to int, since a diagonal shift can step past its range.
  x = int(std::clamp<int64_t>(nx, INT32_MIN, INT32_MAX));
  y = int(std::clamp<int64_t>(ny, INT32_MIN, INT32_MAX));
}

}  // namespace ox
