// JPEG XL writer over libjxl's encoder: lossless or at a distance, with alpha and the record's ICC profile.
#pragma once

#include "imaging/io/oxcodecs.h"

namespace ox {

// The record's JxlLossless, JxlDistance and JxlEffort choose the file; the alpha mask is kept when it has
// a pixel that is not opaque.
void WriteJxl(TOXStream& stream, gfx::TDib& dib, TIOParamsVals& params, TProgressRec& progress, TOXMask* mask);

}  // namespace ox
