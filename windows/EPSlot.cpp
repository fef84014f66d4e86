// TSlotPicture: painting, clicks and drops of an express panel slot.
#include "windows/EPSlot.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace app {

TSlotPicture::TSlotPicture(QWidget* parent) : QWidget(parent) {
  setFixedSize(kWidth, kHeight);
  setCursor(Qt::PointingHandCursor);
  setAcceptDrops(true);
  setFocusPolicy(Qt::StrongFocus);
}

void TSlotPicture::ShowPicture(QImage picture) {
  picture_ = std::move(picture);
  state_ = TState::Shown;
  note_.clear();
  update();
}

void TSlotPicture::ShowState(TState state, const QString& note) {
  state_ = state;
  note_ = note;
  if (state != TState::Loading) picture_ = QImage();
  update();
}

std::string TSlotPicture::DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().front();
  return url.isLocalFile() ? url.toLocalFile().toStdString() : std::string();
}

void TSlotPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!picture_.isNull()) {
    // Decoded to fit already; a picture larger than the slot (it never is) would be clipped, not scaled.
    const QPoint at((width() - picture_.width()) / 2, (height() - picture_.height()) / 2);
    p.drawImage(at, picture_);
  } else if (!note_.isEmpty()) {
    p.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWrapAnywhere, note_);
  }
  if (state_ == TState::Empty || state_ == TState::Missing || state_ == TState::Damaged) {
    p.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DashLine));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  // Drawn by hand: some styles draw no focus frame at all, and Space uses the slot that has it.
  if (hasFocus()) {
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(1, 1, -1, -1));
  }
}

void TSlotPicture::mousePressEvent(QMouseEvent* e) {
  pressed_ = e->button() == Qt::LeftButton;
  e->accept();
}

void TSlotPicture::mouseReleaseEvent(QMouseEvent* e) {
  // A click is a press and release over the picture, as a button's.
  const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
  pressed_ = false;
  if (click && OnClick) OnClick();
}

void TSlotPicture::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && OnClick) {
    OnClick();
    return;
  }
  QWidget::keyPressEvent(e);
}

void TSlotPicture::dragEnterEvent(QDragEnterEvent* e) {
  if (!DroppedFile(e->mimeData()).empty()) e->acceptProposedAction();
}

void TSlotPicture::dropEvent(QDropEvent* e) {
  const std::string path = DroppedFile(e->mimeData());
  if (path.empty()) return;
  e->acceptProposedAction();
  if (OnDrop) OnDrop(path);
}

}  // namespace app
