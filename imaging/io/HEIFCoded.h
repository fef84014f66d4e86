// The brands of a HEIF file, and the picture sizes it declares, read from its boxes before anything is decoded:
// a few hundred bytes whose HEVC sequence header or grid record claims a picture far larger than the image
// boxes say would otherwise make the decoder build it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/model/oxstreams.h"

namespace ox {

struct THeifDeclaredSizes {
  // The largest image-spatial-extent box, by side.
  int64_t ImageWidth = 0, ImageHeight = 0;
  // The largest picture the decoder builds, by side: the coded picture of any HEVC configuration's sequence
  // parameter sets, and the canvas of any grid or overlay.
  int64_t CodedWidth = 0, CodedHeight = 0;
  // A configuration or a grid or overlay record that cannot be read.
  bool Unreadable = false;
};

THeifDeclaredSizes ReadHeifDeclaredSizes(const uint8_t* data, size_t size);

// Whether the coded pictures fit the images they belong to, with room for the coder's block padding.
bool HeifCodedSizesPlausible(const THeifDeclaredSizes& s);

// Whether the brands of the file-type box name the AV1 family (avif) or the HEVC one (not avif).
bool HasHeifBrand(TOXStream& stream, bool avif);

}  // namespace ox
