// EXIF: the TIFF structure of a JPEG APP1 block read into the EXIF fields of the parameter record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "imaging/io/oxioparams.h"

namespace ox {

// data/length: the APP1 payload after its "Exif\0\0" signature (a TIFF header and its directories).
// Fills the Exif* fields and ExifThumbnail; false when the block holds no readable TIFF structure.
bool ReadExifData(const uint8_t* data, size_t length, TIOParamsVals& params);

// EXIF tags a writer keeps true to the pixels it writes.
constexpr uint16_t kExifTagOrientation = 0x0112, kExifTagPixelXDimension = 0xA002, kExifTagPixelYDimension = 0xA003;

struct TExifValue {
  uint16_t Tag;
  uint32_t Value;
};

// block: a whole APP1 payload, "Exif\0\0" and its TIFF structure. Sets each tag found as a single SHORT or
// LONG in the first directory or the EXIF directory to its value, in place (a SHORT takes the value's low 16
// bits); tags that are absent stay absent. False when the block is not EXIF or its structure is unreadable.
bool SetExifValues(std::vector<uint8_t>& block, std::initializer_list<TExifValue> values);

// Whether an APP1 payload is an EXIF block.
bool IsExifBlock(const uint8_t* data, size_t length);

// The JPEG marker (APP1) that carries EXIF.
constexpr uint8_t kExifMarker = 0xE1;

}  // namespace ox
