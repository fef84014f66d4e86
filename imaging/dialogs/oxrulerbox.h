// TRulerBox: a ruler with draggable grips that carry real values.
#pragma once

#include <QImage>
#include <QPolygon>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/gfx/Dib.h"

namespace ox {

enum TGripsDir { gdUp, gdDown };
enum TRulerDir { rdHorizontal, rdVertical };

class TRulerBox : public QWidget {
 public:
  explicit TRulerBox(QWidget* parent = nullptr);

  double ViewPos() const { return viewPos_; }
  void SetViewPos(double v);
  double DotPerUnit() const { return dotPerUnit_; }
  void SetDotPerUnit(double v);
  double Frequency() const { return frequency_; }
  void SetFrequency(double v);
  double LabelFreq() const { return labelFreq_; }
  void SetLabelFreq(double v);
  double ViewMin() const { return viewMin_; }
  void SetViewMin(double v);
  double ViewMax() const { return viewMax_; }
  void SetViewMax(double v);
  bool FitInView() const { return fitInView_; }
  void SetFitInView(bool on);
  int GripsCount() const { return int(grips_.size()); }
  void SetGripsCount(int n);
  int GripBaseDim() const { return gripBaseDim_; }
  void SetGripBaseDim(int d);
  TGripsDir GripsDir() const { return gripsDir_; }
  void SetGripsDir(TGripsDir d);
  bool Ruler() const { return ruler_; }
  void SetRuler(bool on);
  TRulerDir RulerDir() const { return rulerDir_; }
  void SetRulerDir(TRulerDir d);
  gfx::TColor RulerColor() const { return rulerColor_; }
  void SetRulerColor(gfx::TColor c);
  gfx::TColor Background() const { return background_; }
  void SetBackground(gfx::TColor c);
  bool HexLabels() const { return hexLabels_; }
  void SetHexLabels(bool on);

  // By index; an index beyond the grips is ignored (reading gives 0).
  double GripPosition(int i) const;
  // Stores the value limited to the grip's range (when its maximum exceeds its minimum), fires
  // OnRulerPosChange and repaints.
  void SetGripPosition(int i, double v);
  gfx::TColor GripColor(int i) const;
  void SetGripColor(int i, gfx::TColor c);
  int GripShape(int i) const;
  void SetGripShape(int i, int shape);  // 0 ... 4

  std::function<void(TRulerBox* sender, int grip)> OnRulerPosChange, OnRulerGripClick, OnRulerGripDblClick;
  std::function<void(TRulerBox* sender, double position)> OnRulerClick;

  // Thickness of the ruler band (0 with Ruler off).
  int BandThickness() const;
  // Pixel position of grip i along the ruler, and its polygon in the control's coordinates.
  int GripPixel(int i) const;
  QPolygon GripPolygon(int i) const;
  // The last grip whose polygon's box (right and bottom included) holds the point; -1 for none.
  int GripAt(int x, int y) const;
  // Labels as the ruler writes them.
  QString LabelText(double value) const;
  // Where a label `textLength` long starts along a ruler `length` long: centred on its tick at `at`, but
  // moved inside at the ends, so that the first and last labels are read whole.
  static int LabelStart(int at, int textLength, int length);
  const QImage& Image() const { return image_; }

  // Redraws the picture (after the fit and the view adjustment).
  void UpdateRuler();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  struct TGrip {
    double position = 0;
    gfx::TColor colour = 0;
    int shape = 0;
    double min = 0, max = 0;
  };
  int Length() const { return rulerDir_ == rdHorizontal ? width() : height(); }
  int Along(const QPoint& p) const { return rulerDir_ == rdHorizontal ? p.x() : p.y(); }
  void AdjustView();
  void DrawRuler(QPainter& p);
  void ScrollTick();

  double viewPos_ = 0, dotPerUnit_ = 1, frequency_ = 10, labelFreq_ = 40, viewMin_ = 0, viewMax_ = 0;
  bool fitInView_ = false, ruler_ = true, hexLabels_ = false;
  int gripBaseDim_ = 12;
  TGripsDir gripsDir_ = gdUp;
  TRulerDir rulerDir_ = rdHorizontal;
  gfx::TColor rulerColor_, background_;
  std::vector<TGrip> grips_;
  QImage image_;
  // Mouse state: the held grip, its pixel and the press point along the ruler.
  int held_ = -1, heldPixel_ = 0, pressAlong_ = 0, scrollDir_ = 0;
  QPoint pressPoint_;
  QTimer scrollTimer_;
};

}  // namespace ox
