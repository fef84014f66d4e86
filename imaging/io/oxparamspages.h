// The format parameters dialog's plain rules: page flags, the colour lists, the writers' ranges.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "imaging/io/oxioparams.h"
#include "imaging/io/oxmodernformats.h"

namespace ox {

// The dialog's pages in tab order.
enum TParamsPage { ppgJPEG, ppgTIFF, ppgGIF, ppgBMP, ppgPCX, ppgPNG, ppgTGA, ppgWebP, ppgJXL };
constexpr int kParamsPageCount = 9;

// Page flags of ShowParamsDialog.
constexpr int ppfAllPages = 1;
constexpr int ppfFileTypePage = 2;
constexpr int ppfJPEG = 4, ppfTIFF = 8, ppfGIF = 16, ppfBMP = 32, ppfPCX = 64, ppfPNG = 128, ppfTGA = 256;
constexpr int ppfWebP = 512, ppfJXL = 1024;

constexpr TOXFileFormat kPageFormat[kParamsPageCount] = {oxffJPEG, oxffTIFF, oxffGIF,  oxffBMP, oxffPCX,
                                                         oxffPNG,  oxffTGA,  oxffWebP, oxffJXL};
constexpr int kPageFlag[kParamsPageCount] = {ppfJPEG, ppfTIFF, ppfGIF, ppfBMP, ppfPCX, ppfPNG, ppfTGA, ppfWebP, ppfJXL};

// The page of a format, or -1 when it has no settings (or no writer in this build).
int PageOfFormat(TOXFileFormat format);
// The page of the format a save to a name with extension `ext` (".jxl", lower case) writes, or -1.
int PageOfExtension(const std::string& ext);
// Which pages `flags` shows for a record of `fileType`; none at all means the dialog is not shown. A page of
// a format this build cannot write is never shown.
std::array<bool, kParamsPageCount> SelectedPages(int flags, TOXFileFormat fileType);

struct TColourDepth {
  int samples = 3, bits = 8;
  bool operator==(const TColourDepth&) const = default;
};

// The "Colors" list of a page: the depth item `index` writes (TIFF: photometric CMYK always 4 x 8; GIF:
// only bits, samples kept from `current`), and the item a depth shows (`shown` when the list has none).
TColourDepth DepthOfColourItem(TParamsPage page, int index, int tiffPhotometric, TColourDepth current);
int ColourItemOfDepth(TParamsPage page, TColourDepth depth, int shown);

// n = (2^bits)^samples, the colours a depth holds; saturates instead of overflowing for deep pixels.
int64_t ColourCount(int bits, int samples);

// What the writers accept; a value out of range never reaches a record from the dialog.
constexpr int kJpegQualityMin = 1, kJpegQualityMax = 100;
constexpr int kJpegSmoothingMax = 100;
constexpr int kJpegDctMethodMax = 2, kJpegColorSpaceMax = 4;
constexpr int kTiffCompressionMax = 8, kTiffPhotometricMax = 7;
constexpr int kImageIndexMax = 1000;
constexpr int kPngLevelMax = 9;  // PngFilter stays as it is: values past 2 leave the choice to the library
constexpr int kUInt16Max = 65535;  // GIF positions and delay, TIFF page numbers
constexpr int kWebpQualityMax = 100, kWebpMethodMax = 6;
// Brings the fields the dialog edits into those ranges.
void ClampWriterRanges(TIOParamsData& p);

}  // namespace ox
