// Mouse events sent to a view as the window system delivers them, with the modifiers held.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace vt {

inline void Send(QWidget* w, QEvent::Type type, int x, int y, Qt::MouseButton b, Qt::MouseButtons held,
                 Qt::KeyboardModifiers m) {
  QMouseEvent e(type, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), b, held, m);
  QApplication::sendEvent(w, &e);
}

struct Mouse {
  QWidget* w;
  Qt::KeyboardModifiers mods = Qt::NoModifier;
  void Press(int x, int y, Qt::MouseButton b = Qt::LeftButton) { Send(w, QEvent::MouseButtonPress, x, y, b, b, mods); }
  void Move(int x, int y) { Send(w, QEvent::MouseMove, x, y, Qt::NoButton, Qt::LeftButton, mods); }
  void Hover(int x, int y) { Send(w, QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton, mods); }
  void Release(int x, int y, Qt::MouseButton b = Qt::LeftButton) {
    Send(w, QEvent::MouseButtonRelease, x, y, b, Qt::NoButton, mods);
  }
  void Drag(int x1, int y1, int x2, int y2) {
    Press(x1, y1);
    Move(x2, y2);
    Release(x2, y2);
  }
  void Click(int x, int y, Qt::MouseButton b = Qt::LeftButton) {
    Press(x, y, b);
    Release(x, y, b);
  }
  // Qt brings the pair's second press as the double-click event alone.
  void DoubleClick(int x, int y) {
    Click(x, y);
    Send(w, QEvent::MouseButtonDblClick, x, y, Qt::LeftButton, Qt::LeftButton, mods);
    Release(x, y);
  }
};

}  // namespace vt
