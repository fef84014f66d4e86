// The formats of today over their outside libraries (WebP, HEIF/HEIC, AVIF, JPEG XL, camera RAW,
// video): their ids
// and the registry entries of those this build has.
#pragma once

#include <vector>

#include "imaging/io/oxregistry.h"

namespace ox {

constexpr TOXFileFormat oxffWebP = 20001;
constexpr TOXFileFormat oxffHEIF = 20002;
constexpr TOXFileFormat oxffAVIF = 20003;
constexpr TOXFileFormat oxffJXL = 20004;
constexpr TOXFileFormat oxffRAW = 20005;
constexpr TOXFileFormat oxffVideo = 20006;  // any film FFmpeg opens, read as its frames

// One entry a format whose library this build links; the registry appends them after the built-ins.
std::vector<TOXFileFormatInfo> ModernFormats();

}  // namespace ox
