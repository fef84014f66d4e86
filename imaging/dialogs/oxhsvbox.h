// THSVBox: a colour picker showing saturation and value for one hue beside a hue bar.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "platform/gfx/Dib.h"

namespace ox {

class THSVBox : public QWidget {
 public:
  explicit THSVBox(QWidget* parent = nullptr);

  // Hue 0 ... 359, saturation and value 0 ... 99 (clamped); setting them does not fire OnChange.
  int Hue() const { return hue_; }
  int Sat() const { return sat_; }
  int Val() const { return val_; }
  void SetHue(int h);
  void SetSat(int s);
  void SetVal(int v);
  uint8_t Red() const { return red_; }
  uint8_t Green() const { return green_; }
  uint8_t Blue() const { return blue_; }
  gfx::TColor Color() const { return gfx::RGBColor(red_, green_, blue_); }
  // Stores the colour and derives hue, saturation and value from it.
  void SetRGB(uint8_t r, uint8_t g, uint8_t b);
  gfx::TColor Background() const { return background_; }
  void SetBackground(gfx::TColor c);
  int HueBarWidth() const { return hueBarWidth_; }
  void SetHueBarWidth(int w);  // negative values are ignored
  int BarsDistance() const { return barsDistance_; }
  void SetBarsDistance(int d);  // negative values are ignored
  std::function<void(THSVBox* sender)> OnChange;

  // Width of the saturation/value square.
  int SquareWidth() const { return width() - barsDistance_ - hueBarWidth_; }
  // The drawn picture (markers included).
  const QImage& Image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  enum { kDragNone, kDragSquare, kDragBar };
  void DeriveRGB();
  void Redraw();
  void InvertFrame(int x1, int y1, int x2, int y2);
  void Pick(int x, int y);

  int hue_ = 0, sat_ = 0, val_ = 0;
  uint8_t red_ = 0, green_ = 0, blue_ = 0;
  gfx::TColor background_;
  int hueBarWidth_ = 20, barsDistance_ = 5;
  int drag_ = kDragNone;
  QImage image_;
};

}  // namespace ox
