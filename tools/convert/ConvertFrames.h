// Frames of animated GIF, PNG, WebP and JPEG XL files and of films for vantrel-convert: a composed frame as
// the picture, and the frame count and delays for --info.
#pragma once

#include <ostream>
#include <string>

#include "imaging/model/oxmask.h"
#include "platform/gfx/Dib.h"

namespace vc {

// Frame `frame` of an animated file composed on its canvas into dib and its transparency into alpha; false
// (with the reason) when the file is not animated, has no such frame or cannot be read. `animated` says
// whether the file is an animation at all.
bool LoadComposedFrame(const std::string& fileName, int frame, gfx::TDib& dib, ox::TOXMask& alpha, std::string& reason,
                       bool& animated);
// "Frames: n", the canvas and "Frame delays (ms): ..." of an animated file; false (nothing printed) for
// another file.
bool PrintFrames(const std::string& fileName, std::ostream& out);

}  // namespace vc
