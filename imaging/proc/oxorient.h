// EXIF/TIFF orientation: turning a stored picture (and its alpha) so that it shows the right way up.
#pragma once

#include "imaging/model/oxmask.h"
#include "platform/gfx/Dib.h"

namespace ox {

// The orientation values of the EXIF and TIFF Orientation tag; 1 is stored upright.
constexpr int kOrientationUpright = 1, kOrientationLast = 8;
inline bool OrientationTurns(int orientation) { return orientation > kOrientationUpright && orientation <= kOrientationLast; }
// Orientations 5 to 8 exchange width and height.
inline bool OrientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= kOrientationLast; }

// Turns a 24-bit or 1-bit picture stored with `orientation` upright; an 8-bit alpha mask, when given and
// allocated, follows. False (nothing changed) for orientation 1, unknown values and other pixel formats.
bool OrientUpright(gfx::TDib& dib, TOXMask* alpha, int orientation);

// Turns an allocated 8-bit alpha mask alone the way OrientUpright turns a picture.
void OrientAlpha(TOXMask& alpha, int orientation);

}  // namespace ox
