// Camera RAW reader over LibRaw: the camera's embedded preview when it has one, else (or with RawFullDecode)
// the full demosaiced picture; orientation and the camera's EXIF.
#pragma once

#include "imaging/io/oxcodecs.h"

namespace ox {

// Empty (no Read) without LibRaw.
TBuiltInCodec RawCodec();

}  // namespace ox
