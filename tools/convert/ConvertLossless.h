// vantrel-convert's lossless path: JPEG to JPEG with nothing but quarter turns and flips.
#pragma once

#include <optional>
#include <string>

#include "imaging/io/JPEGLossless.h"
#include "tools/convert/ConvertOptions.h"

namespace vc {

// The processing steps, after the turn that sets a picture of `orientation` upright, as one turn of the coded
// blocks; nothing when the conversion is not JPEG to JPEG, a step is not a quarter turn or flip, or an option
// asks for a new encoding (quality, depth, scale, progressive, colour conversion, stored orientation).
std::optional<ox::TJpegTurn> LosslessTurn(const TOptions& options, const std::string& inExt, const std::string& outExt,
                                          int orientation);

}  // namespace vc
