// The view's layout of a picture centred in a window at a zoom, as the benchmarks of the render need it.
#pragma once

#include <algorithm>

#include "imaging/model/Rounding.h"
#include "imaging/view/OrvexRender.h"

namespace benchlayout {

// Scrolled to (sx, sy) when the zoomed picture is larger than the window; -1 scrolls `part` of the way in.
inline void CentredLayout(ox::TOXViewGeometry& g, int imageW, int imageH, double zoom, int windowW, int windowH,
                          double part, int sx = -1, int sy = -1) {
  g.ImageW = imageW;
  g.ImageH = imageH;
  g.ZoomPercent = zoom;
  g.ZoomFactor = zoom / 100;
  g.ZoomedW = int(ox::Round(imageW * g.ZoomFactor));
  g.ZoomedH = int(ox::Round(imageH * g.ZoomFactor));
  g.DrawW = std::min(g.ZoomedW, windowW);
  g.DrawH = std::min(g.ZoomedH, windowH);
  g.OffsetX = (windowW - g.DrawW) / 2;
  g.OffsetY = (windowH - g.DrawH) / 2;
  g.ScrollX = sx >= 0 ? sx : int((g.ZoomedW - g.DrawW) * part);
  g.ScrollY = sy >= 0 ? sy : int((g.ZoomedH - g.DrawH) * part);
  ox::ComputeVisibleRect(g);
}

}  // namespace benchlayout
