// FitIntoArea: a window placement cut and moved into a screen's available area.
#include "app/Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace app {

// Size is cut before position so that the upper bound left + width - w never drops below left. A
// zero or negative width or height becomes 1.
QRect FitIntoArea(const QRect& bounds, const QRect& area) {
  if (area.isEmpty()) return bounds;
  const int w = std::clamp(bounds.width(), 1, area.width());
  const int h = std::clamp(bounds.height(), 1, area.height());
  // Example: a 300-wide window at x=900 in an area spanning 0 to 1000 gets x = clamp(900, 0, 700)
  // = 700, so its right edge meets the area's.
  const int x = std::clamp(bounds.x(), area.left(), area.left() + area.width() - w);
  const int y = std::clamp(bounds.y(), area.top(), area.top() + area.height() - h);
  return QRect(x, y, w, h);
}

QRect AvailableAreaAt(const QPoint& point) {
  QScreen* screen = QGuiApplication::screenAt(point);
  // A point that lies on no screen falls back to the primary screen.
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

}  // namespace app
