// The view's selection: its record of polygons, the mouse drag states, grips, moving, auto-scroll and the ants.
#pragma once

#include <vector>

#include "imaging/model/oxmask.h"
#include "imaging/view/OrvexTypes.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Dib.h"

namespace ox {

class TOrvexView;

// What the user drew, in image pixels; right and bottom exclusive as the mask's polygons are.
struct TOXSelectionRecord {
  std::vector<TOXPoint> Points;  // kPolygonSeparator in x ends one polygon
  gfx::TColor AntColour1 = 0x000000, AntColour2 = 0xFFFFFF;
  bool Animated = true, Sizeable = true;
  int Phase = 0;         // 0 ... 5
  int PhaseCounter = 0;  // dash position along the outline being drawn
  int BoxX1 = 0, BoxY1 = 0, BoxX2 = 0, BoxY2 = 0;
  bool Visible = false;

  int Count() const { return int(Points.size()); }
  void Clear();
  void Add(int x, int y);
  // A separator; `cut` makes the polygon after it remove its pixels.
  void AddSeparator(bool cut = false);
  // Back to the last separator (which goes too).
  void RemoveLastPolygon();
  // Exactly four points whose edges alternate between vertical and horizontal.
  bool IsSingleRect() const;
  void UpdateBox();
};

// What a new outline does to the selection there is.
enum class TOXSelectionOp { Replace, Add, Cut };

// The modifier keys a mouse event came with.
struct TOXSelectionKeys {
  bool Shift = false, Ctrl = false, Alt = false;
};

// The point (x, y) moved onto the vertical, horizontal or diagonal line through the anchor (client pixels).
void ConstrainPoint(int ax, int ay, int& x, int& y);

// Grips: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left, 4 left, 5 right, 6 top, 7 bottom side.
constexpr int kGripHalf = 5;

// The selection logic of one view; the view forwards its mouse events and selection calls here.
class TOrvexSelection {
 public:
  explicit TOrvexSelection(TOrvexView& view) : view_(view) {}

  TOXSelectionRecord Record;
  bool HasSelection = false;
  bool RectDragging = false;
  int Grip = -1;    // held grip
  int Moving = -1;  // 0 while the region is dragged
  int PressX = 0, PressY = 0, LastX = 0, LastY = 0;
  int RubberX = 0, RubberY = 0;  // the polygon modes' rubber band end
  int CountAtPress = 0;
  int TickCounter = 0;
  bool PolygonBuilding = false;  // a polygon or lasso outline is being collected
  bool LassoActive = false;      // ... and it is the lasso's
  bool CircleDragging = false;
  bool ConstrainAlways = false;  // as if Alt were held for every constrained step
  int MagicWandTolerance = 15;
  bool MagicWandMaxFilter = false;
  gfx::TColor GripPen = 0x000000, GripBrush = 0xFFFFFF;

  // Inclusive box in image pixels: of the mask, or of the record while a shape is drawn or a grip is held.
  void SelBox(int& x1, int& y1, int& x2, int& y2) const;
  bool Dragging() const { return RectDragging || Grip >= 0 || Moving >= 0 || CircleDragging; }

  // Rectangle between two points (client or image pixels); false when degenerate.
  bool MakeRect(int x1, int y1, int x2, int y2, TOXSelectionOp op, bool square, bool client);
  // The similar-colour area around (x, y) (client or image pixels) as a new outline; false when none.
  bool MagicWand(int x, int y, TOXSelectionOp op, bool client);
  // Closes the polygon being built; `dropLast` removes its last point first (the one a double click's own
  // press added).
  void ClosePolygon(bool dropLast);
  // Esc: the last point of a polygon being built, else the whole selection; false when there was nothing.
  bool Escape();
  void AddPoint(int x, int y, bool client);
  void End();
  void Clear();
  // The picture changed size: the selection is gone without a repaint of its own.
  void Drop();

  int GripAt(int x, int y) const;
  bool OnSelectedPixel(int x, int y) const;
  // Resizes the single rectangle by grip g held at client (x, y); returns the grip to go on with.
  int Resize(int g, int x, int y, bool constrain);
  void MoveBy(int dx, int dy);

  // Mouse handling in client pixels; the view has clamped (x, y) into the shown picture.
  void ButtonDown(int x, int y, TOXSelectionKeys keys);
  // rawX, rawY: the unclamped pointer for auto-scroll. True while the pointer stays outside the picture.
  bool DragTo(int x, int y, int rawX, int rawY, TOXSelectionKeys keys);
  void ButtonUp(int x, int y, TOXSelectionKeys keys);
  // A left double click (after its press); true when it closed a polygon.
  bool DoubleClick();
  // No button held; fires the hover events and returns the cursor id to show (-1: the view's own).
  int Hover(int x, int y, TOXSelectionKeys keys);

  // One auto-scroll step toward a pointer outside the shown picture; true when the view scrolled.
  bool AutoScrollStep(int rawX, int rawY);
  // Timer step of the ants; true when the outline is to be drawn again.
  bool TimerStep();
  // The outline, the ants and the grips over the client picture (24-bit, client size).
  void DrawOverlay(gfx::TDib& frame, bool outlineAllowed);

 private:
  void Changed();  // the outline must be drawn again
  TOXMouseInteractItem Mode() const;
  bool Constrained(TOXSelectionKeys keys) const;
  // Starts a new outline in the record.
  void BeginOutline(TOXSelectionOp op);
  // Back to the record as it was at the press, ready for the outline's next shape.
  void RestartOutline();
  void Circle(int x, int y, TOXSelectionKeys keys);
  void ZoomUp();
  void Finished();  // a drag ended: the event and a new layout
  void DrawRubberBand(gfx::TDib& frame);
  void DrawPolygons(gfx::TDib& frame);
  void DrawGrips(gfx::TDib& frame);
  int ToClientX(int x) const;
  int ToClientY(int y) const;

  TOrvexView& view_;
  TOXSelectionOp pressOp_ = TOXSelectionOp::Replace;  // the outline begun at the press
  bool pressAdded_ = false;  // the last press added a polygon point
  int gripStartX1_ = 0, gripStartY1_ = 0, gripStartX2_ = 0, gripStartY2_ = 0;  // inclusive box at grip press
};

}  // namespace ox
