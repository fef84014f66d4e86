// Relief (bump map), lens, wave and morphological filters on 24-bit pictures.
#pragma once

#include "imaging/proc/oxprocregion.h"
#include "platform/gfx/Dib.h"

namespace ox {

// All work in place on 24-bit pictures; false (picture unchanged) for another format or a no-op case.
// Rectangles are inclusive corners, clamped to the picture.

// Relief of the region lit by a spot of the given size at (lightX, lightY); sourcePercent of the source
// colour, the rest of `colour` (0x00BBGGRR).
bool BumpMap(gfx::TDib& dib, int x1, int y1, int x2, int y2, int lightX, int lightY, int lightWidth,
             int lightHeight, gfx::TColor colour, int sourcePercent, const TProcProgress& progress = {});
// An elliptic lens of the given size centred on (centreX, centreY).
bool Lens(gfx::TDib& dib, int centreX, int centreY, int lensWidth, int lensHeight, double refraction,
          const TProcProgress& progress = {});
// Sine displacement of the rows; `reflective` mirrors at the edges instead of repeating the edge pixel.
bool Wave(gfx::TDib& dib, int amplitude, int wavelength, int phaseDegrees, bool reflective,
          const TProcProgress& progress = {});

enum class TMorphKind : int { Maximum = 0, Minimum = 1, Opening = 2, Closing = 3 };
// `kind` is a TMorphKind value; windowSize is the square window's side.
bool MorphFilter(gfx::TDib& dib, int windowSize, int kind, int x1, int y1, int x2, int y2,
                 const TProcProgress& progress = {});

}  // namespace ox
