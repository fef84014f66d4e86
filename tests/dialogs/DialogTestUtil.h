// Mouse events sent to a widget as the platform delivers them, for the dialog tests.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

inline void SendMouse(QWidget* w, QEvent::Type type, int x, int y, Qt::MouseButton button = Qt::LeftButton,
                      Qt::MouseButtons held = Qt::LeftButton) {
  const QPointF local(x, y);
  QMouseEvent e(type, local, w->mapToGlobal(local), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

inline void Press(QWidget* w, int x, int y) { SendMouse(w, QEvent::MouseButtonPress, x, y); }
inline void Move(QWidget* w, int x, int y) { SendMouse(w, QEvent::MouseMove, x, y, Qt::NoButton); }
inline void Release(QWidget* w, int x, int y) {
  SendMouse(w, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
}
