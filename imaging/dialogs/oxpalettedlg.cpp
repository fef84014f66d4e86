// TOrvexPaletteDialog: squares of 16 pixels, 32 to a row, the one under the mouse outlined in black.
#include "imaging/dialogs/oxpalettedlg.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace ox {

namespace {
// Both sizes are fixed by setFixedSize below; the Cancel button sits at kCancelX, kCancelY inside
// them.
constexpr int kWidth = 539, kHeight = 199;
constexpr int kCancelX = 8, kCancelY = 144;
}  // namespace

TOrvexPaletteDialog::TOrvexPaletteDialog(const std::vector<gfx::TRGB>& palette, const QString& cancelCaption,
                                         QWidget* parent)
    : QDialog(parent), palette_(palette) {
  // Entries past 256 are dropped, so at 32 to a row the grid has at most 8 rows.
  if (palette_.size() > 256) palette_.resize(256);
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setFixedSize(kWidth, kHeight);
  setMouseTracking(true);
  auto* cancel = new QPushButton(cancelCaption, this);
  cancel->move(kCancelX, kCancelY);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The dialog opens centred on its screen's available area.
  if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

int TOrvexPaletteDialog::EntryAt(int x, int y) const {
  // Squares start one pixel in, so x from 1 to 16 is column 0 and x = 17 gives (17 - 1) / 16 = 1;
  // zero or negative coordinates clamp to the first column or row.
  const int c = x <= 0 ? 0 : (x - 1) / kCell, r = y <= 0 ? 0 : (y - 1) / kCell;
  // Points right of the 32nd column, or past the last entry, are off the palette.
  if (c >= kColumns) return -1;
  const int i = r * kColumns + c;
  return i < int(palette_.size()) ? i : -1;
}

void TOrvexPaletteDialog::MouseAt(int x, int y) {
  const int i = EntryAt(x, y);
  // Leaving the palette keeps the last highlight, and the view repaints only when the highlighted
  // square changes.
  if (i >= 0 && i != highlighted_) {
    highlighted_ = i;
    update();
  }
}

void TOrvexPaletteDialog::Click() {
  // A click before any square was highlighted leaves the dialog open.
  if (highlighted_ < 0) return;
  chosen_ = palette_[size_t(highlighted_)];
  accept();
}

void TOrvexPaletteDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (int i = 0; i < int(palette_.size()); ++i) {
    const int c = i % kColumns, r = i / kColumns;
    const gfx::TRGB& e = palette_[size_t(i)];
    // Every square gets a white outline except the highlighted one, which is outlined in black.
    p.setPen(i == highlighted_ ? Qt::black : Qt::white);
    p.setBrush(QColor(e.r, e.g, e.b));
    p.drawRect(kCell * c + 1, kCell * r + 1, kCell - 1, kCell - 1);
  }
}

void TOrvexPaletteDialog::mouseMoveEvent(QMouseEvent* e) { MouseAt(e->position().toPoint().x(), e->position().toPoint().y()); }

// The highlight is moved first, so a click with no earlier mouse move still takes the square under
// it.
void TOrvexPaletteDialog::mousePressEvent(QMouseEvent* e) {
  MouseAt(e->position().toPoint().x(), e->position().toPoint().y());
  Click();
}

}  // namespace ox
