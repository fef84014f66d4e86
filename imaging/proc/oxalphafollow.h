// The alpha plane following its picture through the geometric edits, so that transparency stays on the
// pixels it belonged to. A plane of no bytes (an opaque picture's) only takes the new size.
#pragma once

#include "imaging/model/oxmask.h"

namespace ox {

// As Flip(dib, direction) mirrors the picture.
void FlipAlpha(TOXMask& alpha, int direction);
// As Rotate(dib, angle, antialias, ...) turned the picture to newW x newH; the uncovered corners are transparent.
void RotateAlpha(TOXMask& alpha, double angle, bool antialias, int newW, int newH);
// As ImageResize keeps the picture's top left part; the added area is opaque, as its fill colour is.
void ResizeAlphaCanvas(TOXMask& alpha, int newW, int newH);
// The w x h box at (x, y), as CropSel keeps the selection's box.
void CropAlpha(TOXMask& alpha, int x, int y, int w, int h);

}  // namespace ox
