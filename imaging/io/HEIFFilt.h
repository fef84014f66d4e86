// HEIF/HEIC and AVIF reader over libheif: the primary image, 8 to 12 bits reduced to 8 with rounding, alpha,
// its rotation and mirroring, its ICC or nclx colour profile and its EXIF.
#pragma once

#include "imaging/io/oxcodecs.h"

namespace ox {

// avif: the AV1 brands (AVIF) instead of the HEVC ones (HEIC). Empty (no Read) without libheif.
TBuiltInCodec HeifCodec(bool avif);

}  // namespace ox
