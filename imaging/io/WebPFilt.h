// WebP codec over libwebp: lossy and lossless files with alpha, their ICC profile and EXIF; the first frame of
// an animated file.
#pragma once

#include "imaging/io/oxcodecs.h"

namespace ox {

// Empty (no Read) when this build has no libwebp.
TBuiltInCodec WebPCodec();

}  // namespace ox
