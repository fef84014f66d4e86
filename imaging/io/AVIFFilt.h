// AVIF reader over libavif: the primary image (the first frame of a sequence), 8 to 12 bits reduced to 8 with
// rounding, alpha, its rotation and mirror boxes, its ICC or nclx colour profile and its EXIF.
#pragma once

#include "imaging/io/oxcodecs.h"

namespace ox {

// Empty (no Read) in a build without libavif, where libheif reads AVIF instead.
TBuiltInCodec AvifCodec();

}  // namespace ox
