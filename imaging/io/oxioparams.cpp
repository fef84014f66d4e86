// Defaults and metadata clearing of the I/O parameter record; the process-wide hooks.
#include "imaging/io/oxioparams.h"

#include <cstring>

#include "imaging/io/GIFLzw.h"
#include "imaging/io/TIFFLzw.h"

namespace ox {

TGifLzwDecoder DefaultGifLzwDecoder = GifLzwDecode;
TGifLzwEncoder DefaultGifLzwEncoder = GifLzwEncode;
TTiffLzwDecoder DefaultTiffLzwDecoder = TiffLzwDecode;
TTiffLzwEncoder DefaultTiffLzwEncoder = TiffLzwEncode;

void TProgressRec::FillMissingRows(gfx::TDib& dib) {
  // Nothing happens a second time, for a whole or failed picture, for an empty bitmap, or when the
  // bitmap's height differs from the picture's rows.
  if (RestFilled || !PartialPicture() || dib.Empty() || PictureRows != dib.Height()) return;
  RestFilled = true;
  const int h = dib.Height(), first = int(RowsDelivered);
  // Maps the k-th delivered row to its bitmap row: with 10 rows bottom-up and 3 delivered, the
  // first missing row is 6.
  auto rowOf = [&](int k) { return BottomUp ? h - 1 - k : k; };
  const int y0 = rowOf(first);
  // Only the first missing row is set pixel by pixel; every later missing row is a byte copy of
  // it.
  for (int x = 0; x < dib.Width(); ++x) dib.SetPixelColor(x, y0, FillColor);
  for (int k = first + 1; k < h; ++k)
    std::memcpy(dib.ScanLine(rowOf(k)), dib.ScanLine(y0), size_t(dib.RowLength()));
}

TIOParamsVals::TIOParamsVals(TOrvexIO* owner) : Owner(owner) { ResetParams(); }

std::vector<TOXRGB>& TIOParamsVals::SetColorMapCount(int count) {
  // A negative count gives an empty colour map.
  if (count < 0) count = 0;
  ColorMap.assign(size_t(count), TOXRGB{});
  ColorMapCount = count;
  return ColorMap;
}

void TIOParamsVals::ResetParams() {
  // Size and resolution are the owner's to give; a record without an owner keeps its own.
  const int width = Width, height = Height, dpiX = DpiX, dpiY = DpiY;
  // Assigning a fresh TIOParamsData resets every plain field, the EXIF fields and coder hooks
  // included, so the sizes, resolutions and hooks are put back afterwards.
  static_cast<TIOParamsData&>(*this) = TIOParamsData{};
  Width = width;
  Height = height;
  DpiX = dpiX;
  DpiY = dpiY;
  TiffLzwDecoder = DefaultTiffLzwDecoder;
  TiffLzwEncoder = DefaultTiffLzwEncoder;
  GifLzwDecoder = DefaultGifLzwDecoder;
  GifLzwEncoder = DefaultGifLzwEncoder;
  TgaDate = std::time(nullptr);
  // The owner's hook runs after the restore, so its sizes and resolutions replace the kept ones.
  if (OwnerDefaults) OwnerDefaults(*this);
  ClearMetadata();
}

void TIOParamsVals::ClearMetadata() {
  ExifThumbnail = gfx::TDib(1, 1, gfx::TPixelFormat::pf24bit);
  IccProfile.clear();
  static_cast<TExifData&>(*this) = TExifData{};
}

}  // namespace ox
