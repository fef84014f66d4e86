// TSlotPicture: the picture control of one express panel slot: the picture centred and never enlarged, a
// click (or Space) to use it, and picture files dropped on it.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

class QMimeData;

namespace app {

class TSlotPicture : public QWidget {
 public:
  static constexpr int kWidth = 249, kHeight = 193;
  enum class TState { Empty, Loading, Shown, Damaged, Missing };

  explicit TSlotPicture(QWidget* parent);

  TState State() const { return state_; }
  const QImage& Picture() const { return picture_; }
  // The text drawn in an empty or damaged slot (greyed): what the user had there.
  const QString& Note() const { return note_; }
  void ShowPicture(QImage picture);
  // No picture: empty, missing or damaged with a note, or waiting for its decode (the old picture stays).
  void ShowState(TState state, const QString& note = {});

  std::function<void()> OnClick;
  std::function<void(const std::string& path)> OnDrop;

  // The local file a drop carries; empty when it carries none (or several).
  static std::string DroppedFile(const QMimeData* data);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  TState state_ = TState::Empty;
  QImage picture_;
  QString note_;
  bool pressed_ = false;
};

}  // namespace app
