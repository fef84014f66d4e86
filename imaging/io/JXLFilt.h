// JPEG XL codec over libjxl (the writer is in JXLWrite.h). Reading: the first frame, 8 to 16 bits reduced
// to 8 with rounding, alpha, orientation, ICC profile.
#pragma once

#include "imaging/io/oxcodecs.h"

namespace ox {

// Empty (no Read) without libjxl.
TBuiltInCodec JxlCodec();

}  // namespace ox
