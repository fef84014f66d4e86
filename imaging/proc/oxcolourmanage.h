// Converting a whole picture out of its embedded colour profile, in row bands on the pool.
#pragma once

#include <cstdint>
#include <span>

#include "platform/colour/ColourTransform.h"
#include "platform/gfx/Dib.h"

namespace ox {

// Converts a 24-bit picture's pixels through `transform` (rows in bands on the pool); false, with nothing
// changed, for other pixel formats or a null transform.
bool ApplyColourTransform(gfx::TDib& dib, const platform::TColourTransform* transform);

// The picture out of `profile` into sRGB, unless the viewer's option is off; false when nothing was converted.
bool ConvertFromProfile(gfx::TDib& dib, std::span<const uint8_t> profile);

}  // namespace ox
