// FitIntoArea: keeps a restored window on the screen it lands on.
#pragma once

#include <QRect>

class QScreen;

namespace app {

// `bounds` (position and size) made to fit `area`: the size cut to the area's, then the position moved just
// enough for the whole rectangle to lie inside it. An empty area leaves `bounds` as they are.
QRect FitIntoArea(const QRect& bounds, const QRect& area);

// The available area of the screen holding `point`, else of the primary screen; empty without a screen.
QRect AvailableAreaAt(const QPoint& point);

}  // namespace app
