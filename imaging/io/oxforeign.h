// What the readers over outside libraries share: the whole file in memory, the picture from 8-bit rows with
// alpha, and the EXIF block a container carries.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/io/oxcodecs.h"

namespace ox {

// The stream from its position to its end; false (nothing read) when it is empty or larger than `limit`.
bool ReadWholeStream(TOXStream& stream, std::vector<uint8_t>& out, int64_t limit = int64_t(1) << 31);

// The record's size fields for a w x h picture with or without alpha, at the screen's resolution.
void SetPictureParams(TIOParamsVals& params, int w, int h, bool alpha, int bitsPerSample = 8);

// Makes the DIB w x h, 24-bit, and the holder's mask (opaque, or the rows' alpha); false when the size guard
// refuses the picture (the reason is recorded with `tag` first).
bool PrepareRgbaTarget(TReadCall& call, int w, int h, bool alpha, const char* tag);

// Row y from `rgba` (red, green, blue, alpha; 8 bits each) into the DIB and the mask, or composed over the
// background when there is no mask. bgra: the row holds blue first.
void PutRgbaRow(TReadCall& call, int y, const uint8_t* rgba, bool alpha, bool bgra = false);

// An EXIF block as containers carry it: with or without the "Exif\0\0" signature before its TIFF header.
// Fills the record's EXIF fields (ExifOrientation among them); false when it holds no TIFF structure.
bool ReadContainerExif(const uint8_t* data, size_t length, TIOParamsVals& params);

}  // namespace ox
