// A photo's EXIF fields written back into a TIFF page: camera and date in its directory, the rest in an EXIF one.
#pragma once

#include "imaging/io/TIFFIfdWriter.h"
#include "imaging/io/oxioparams.h"

namespace ox {

// Adds the page-directory tags of `exif` to `ifd`, and, when any EXIF-directory field is set, that directory
// (placed among ifd's out-of-line values) and the tag pointing at it. The orientation is left out, since the
// pixels written are upright, and so are the pixel dimensions, which TIFF does not allow there (the page's
// own size tags give them).
void AddTiffExif(TIfdWriter& ifd, const TExifData& exif);

}  // namespace ox
