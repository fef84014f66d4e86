// TOrvexPaletteDialog: a palette shown as squares; a click returns the colour under the mouse.
#pragma once

#include <QDialog>
#include <vector>

#include "platform/gfx/Dib.h"

class QPushButton;

namespace ox {

class TOrvexPaletteDialog : public QDialog {
 public:
  TOrvexPaletteDialog(const std::vector<gfx::TRGB>& palette, const QString& cancelCaption, QWidget* parent = nullptr);

  // Entry under client point (x, y) (x or y of 0 counts as the first column or row), or -1 off the palette.
  int EntryAt(int x, int y) const;
  int Highlighted() const { return highlighted_; }
  // The colour chosen by the click that closed the dialog.
  gfx::TRGB Chosen() const { return chosen_; }
  // What the mouse does: highlight, and close with the highlighted colour.
  void MouseAt(int x, int y);
  void Click();

  static constexpr int kCell = 16, kColumns = 32;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  std::vector<gfx::TRGB> palette_;
  int highlighted_ = -1;
  gfx::TRGB chosen_{};
};

}  // namespace ox
