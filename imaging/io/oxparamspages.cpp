// The format parameters dialog's plain rules: page selection, colour lists, writer ranges.
#include "imaging/io/oxparamspages.h"

#include <algorithm>

#include "imaging/io/oxio.h"

namespace ox {

namespace {

// The formats over outside libraries have a page only when this build links their writer.
bool Writable(int page) {
  // The test relies on the pages of outside-library formats coming after ppgTGA in TParamsPage, so
  // pages before ppgWebP are writable by this rule alone.
  if (page < ppgWebP) return true;
  // A null record means the format is absent from this build's registry; a record without a
  // WriteProc means it can be read but not saved, and either way the page is hidden.
  const TOXFileFormatInfo* rec = FindFormatById(kPageFormat[page]);
  return rec && rec->WriteProc;
}

}  // namespace

int PageOfFormat(TOXFileFormat format) {
  for (int i = 0; i < kParamsPageCount; ++i)
    if (kPageFormat[i] == format) return Writable(i) ? i : -1;
  return -1;
}

int PageOfExtension(const std::string& ext) {
  // Built-in save formats are tried first; otherwise the registry is searched without the leading
  // dot, so ".jxl" looks up "jxl", and "" or "." alone gives -1.
  const TOXFileFormat builtIn = SaveFormatOfExtension(ext);
  if (builtIn != oxffUnknown) return PageOfFormat(builtIn);
  const TOXFileFormatInfo* rec = ext.size() > 1 ? FindFormatByExtension(ext.substr(1)) : nullptr;
  return rec && rec->WriteProc ? PageOfFormat(rec->FormatId) : -1;
}

std::array<bool, kParamsPageCount> SelectedPages(int flags, TOXFileFormat fileType) {
  std::array<bool, kParamsPageCount> pages{};
  // own is -1 for a format with no page, and -1 never equals i, so ppfFileTypePage then adds
  // nothing.
  const int own = PageOfFormat(fileType);
  // A page is selected by ppfAllPages, by its own flag, or as the file type's page, and is shown
  // only when Writable, so ppfAllPages in a build without a JXL writer shows every page but JXL.
  for (int i = 0; i < kParamsPageCount; ++i)
    pages[i] = ((flags & ppfAllPages) || (flags & kPageFlag[i]) || ((flags & ppfFileTypePage) && own == i)) &&
               Writable(i);
  return pages;
}

TColourDepth DepthOfColourItem(TParamsPage page, int index, int tiffPhotometric, TColourDepth current) {
  constexpr int kTiffCMYK = 5;
  switch (page) {
    case ppgTIFF: {
      // Photometric CMYK ignores index entirely.
      if (tiffPhotometric == kTiffCMYK) return {4, 8};
      static constexpr TColourDepth items[] = {{1, 1}, {1, 4}, {1, 8}, {1, 16}, {3, 8}};
      // Clamping keeps any index, including -1 for no selection, inside the table.
      return items[std::clamp(index, 0, 4)];
    }
    // Items 0..7 stand for 1..8 bits, e.g. index 3 gives 4 bits with the samples of `current`.
    case ppgGIF: return {current.samples, std::clamp(index, 0, 7) + 1};
    case ppgBMP: {
      static constexpr TColourDepth items[] = {{1, 1}, {1, 4}, {1, 8}, {3, 5}, {3, 8}, {3, 8}};
      return items[std::clamp(index, 0, 5)];
    }
    case ppgPCX: {
      static constexpr TColourDepth items[] = {{1, 1}, {1, 4}, {1, 8}, {3, 8}};
      return items[std::clamp(index, 0, 3)];
    }
    case ppgPNG:
    case ppgTGA: {
      static constexpr TColourDepth items[] = {{1, 1}, {1, 8}, {3, 8}};
      return items[std::clamp(index, 0, 2)];
    }
    default: return current;
  }
}

int ColourItemOfDepth(TParamsPage page, TColourDepth d, int shown) {
  switch (page) {
    case ppgTIFF:
      if (d.samples == 1) {
        if (d.bits == 1) return 0;
        // Grey depths are rounded to the list: 2 to 4 bits show the 4-bit item and 5 to 8 bits the
        // 8-bit item; other grey depths such as 12 fall through to `shown`.
        if (d.bits >= 2 && d.bits <= 4) return 1;
        if (d.bits >= 5 && d.bits <= 8) return 2;
        if (d.bits == 16) return 3;
      }
      return d.samples == 3 && d.bits == 8 ? 4 : shown;
    case ppgGIF: return d.bits >= 1 && d.bits <= 8 ? d.bits - 1 : shown;
    case ppgBMP:
      if (d.samples == 1) return d.bits == 1 ? 0 : d.bits == 4 ? 1 : d.bits == 8 ? 2 : shown;
      if (d.samples == 3) return d.bits == 5 ? 3 : d.bits == 8 ? 4 : shown;
      return shown;
    case ppgPCX:
      if (d.samples == 1) return d.bits == 1 ? 0 : d.bits == 4 ? 1 : d.bits == 8 ? 2 : shown;
      // Any three-sample depth shows item 3, whatever its bits.
      return d.samples == 3 ? 3 : shown;
    case ppgPNG:
    case ppgTGA:
      // Any grey depth other than 1 bit shows the 8-bit item and every other depth the RGB item,
      // so `shown` is never returned here.
      if (d.samples == 1) return d.bits == 1 ? 0 : 1;
      return 2;
    default: return shown;
  }
}

int64_t ColourCount(int bits, int samples) {
  // Negative inputs count as 0, giving 1 colour; 8 bits x 3 gives 1 << 24 = 16777216, while 16 x 4
  // = 64 reaches the cut-off of 63 and gives INT64_MAX.
  const int64_t total = int64_t(std::max(bits, 0)) * std::max(samples, 0);
  return total >= 63 ? INT64_MAX : int64_t(1) << total;
}

void ClampWriterRanges(TIOParamsData& p) {
  p.JpegQuality = std::clamp(p.JpegQuality, kJpegQualityMin, kJpegQualityMax);
  p.JpegSmoothing = std::clamp(p.JpegSmoothing, 0, kJpegSmoothingMax);
  // These fields are uint8_t and cannot be negative, so only the upper bound is applied.
  p.JpegDctMethod = uint8_t(std::min<int>(p.JpegDctMethod, kJpegDctMethodMax));
  p.JpegColorSpace = uint8_t(std::min<int>(p.JpegColorSpace, kJpegColorSpaceMax));
  p.TiffCompression = uint8_t(std::min<int>(p.TiffCompression, kTiffCompressionMax));
  p.TiffPhotometric = uint8_t(std::min<int>(p.TiffPhotometric, kTiffPhotometricMax));
  p.TiffImageIndex = std::clamp(p.TiffImageIndex, 0, kImageIndexMax);
  p.GifImageIndex = std::clamp(p.GifImageIndex, 0, kImageIndexMax);
  p.TiffPageNumber = std::clamp(p.TiffPageNumber, 0, kUInt16Max);
  p.TiffPageCount = std::clamp(p.TiffPageCount, 0, kUInt16Max);
  // Positions are only floored at 0; no upper bound applies.
  p.TiffXPosition = std::max(p.TiffXPosition, 0);
  p.TiffYPosition = std::max(p.TiffYPosition, 0);
  p.GifLeft = std::clamp(p.GifLeft, 0, kUInt16Max);
  p.GifTop = std::clamp(p.GifTop, 0, kUInt16Max);
  p.GifDelayTime = std::clamp(p.GifDelayTime, 0, kUInt16Max);
  p.PngCompressionLevel = std::clamp(p.PngCompressionLevel, 0, kPngLevelMax);
  p.WebpQuality = std::clamp(p.WebpQuality, 0, kWebpQualityMax);
  p.WebpMethod = std::clamp(p.WebpMethod, 0, kWebpMethodMax);
  p.JxlDistance = std::clamp(p.JxlDistance, kJxlDistanceMin, kJxlDistanceMax);
  p.JxlEffort = std::clamp(p.JxlEffort, kJxlEffortMin, kJxlEffortMax);
}

}  // namespace ox
