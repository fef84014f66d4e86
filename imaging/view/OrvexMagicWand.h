// The magic wand: the area of similar colour around a seed pixel and the outline of its pixel edges.
#pragma once

#include <vector>

#include "imaging/model/oxmask.h"
#include "platform/gfx/Dib.h"

namespace ox {

struct TOXMagicWandParams {
  int Tolerance = 15;     // largest per-channel difference still counted as similar
  bool MaxFilter = false;  // grow the area by one pixel in every direction (within its box)
};

// The 4-connected area of pixels similar to (x, y), as one polygon in image pixels (right and bottom
// exclusive) that FillPolygons fills to exactly that area: the outer outline and every hole, joined by
// there-and-back bridges that cancel out. Empty for a seed outside the picture or a picture not 24-bit.
std::vector<TOXPoint> MagicWandOutline(const gfx::TDib& picture, int x, int y, const TOXMagicWandParams& params);

}  // namespace ox
