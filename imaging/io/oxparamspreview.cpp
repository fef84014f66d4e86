// The parameters preview: encode into memory, decode back, size of the stream, palette for the pickers.
#include "imaging/io/oxparamspreview.h"

#include <algorithm>
#include <cstring>

#include "imaging/io/oxio.h"
#include "imaging/io/oxparamspages.h"

namespace ox {

gfx::TDib PreviewRegion(const gfx::TDib& picture) {
  const int w = picture.Width(), h = picture.Height();
  // 1024 x 1024 = 1048576 pixels is exactly the limit and is kept whole; 1025 x 1024 is cropped.
  if (int64_t(w) * h <= kPreviewWholeLimit) return picture;
  const bool bilevel = picture.PixelFormat() == gfx::TPixelFormat::pf1bit;
  const int cw = std::min(w, kPreviewCropWidth), ch = std::min(h, kPreviewCropHeight);
  int left = (w - cw) / 2;
  // Rounding left down to a multiple of 8 puts the copy on a whole byte, e.g. w = 2003 and cw =
  // 512 give left = 745, which becomes 744.
  if (bilevel) left &= ~7;
  const int top = (h - ch) / 2;
  gfx::TDib crop(cw, ch, picture.PixelFormat());
  if (bilevel) crop.SetPalette(picture.Palette());
  const int bpp = bilevel ? 1 : 24;
  // bytes rounds the row up to whole bytes: 512 pixels give 64 bytes at 1 bit and 1536 at 24.
  const size_t offset = size_t(left) * bpp / 8, bytes = (size_t(cw) * bpp + 7) / 8;
  for (int y = 0; y < ch; ++y) std::memcpy(crop.ScanLine(y), picture.ScanLine(top + y) + offset, bytes);
  return crop;
}

int64_t UncompressedSize(int width, int height, bool bilevel) {
  const int64_t b = bilevel ? 1 : 24;
  // Rows are padded to 32 bits, e.g. a 100-pixel 1-bit row takes (100 + 31) / 32 = 4 words, 16
  // bytes.
  return (b * width + 31) / 32 * 4 * height;
}

TPreviewResult RunParamsPreview(const gfx::TDib& region, int pictureWidth, int pictureHeight, TOXFileFormat format,
                                TIOParamsVals& params, gfx::TDib& result, const std::function<void(int)>& progress) {
  TPreviewResult r;
  // The writer gets a copy so `region` stays as given.
  gfx::TDib source = region;  // the writer may change the depth of what it is given
  TOXMemoryStream stream;
  {
    TOrvexIO writer;
    writer.AssignParams(params);
    writer.SetAttachedBitmap(&source);
    if (progress) writer.OnProgress = [&](TOrvexIO*, int percent) { progress(percent / 2); };
    writer.SaveToStreamFormat(stream, format);
    r.Aborted = writer.Aborted;
  }
  r.EncodedBytes = stream.Size();
  const int64_t regionPixels = int64_t(region.Width()) * region.Height();
  const int64_t wholePixels = int64_t(pictureWidth) * pictureHeight;
  if (regionPixels > 0 && wholePixels > regionPixels) {
    // The crop's size is scaled by the pixel ratio, e.g. 50000 bytes for 512 x 384 = 196608 pixels
    // of a 2048 x 1536 picture (16 times as many) gives 800000.
    r.EncodedBytes = int64_t(double(r.EncodedBytes) * double(wholePixels) / double(regionPixels));
    r.Estimated = true;
  }

  stream.SetPosition(0);
  TOrvexIO reader;
  reader.AssignParams(params);
  reader.AutoAdjustDPI = false;
  // The stream holds one picture at full size whatever the record asks of a read.
  reader.Params.TiffImageIndex = 0;
  reader.Params.GifImageIndex = 0;
  reader.Params.JpegScaleMode = 1;
  reader.SetAttachedBitmap(&result);
  if (progress) reader.OnProgress = [&](TOrvexIO*, int percent) { progress(50 + percent / 2); };
  reader.LoadFromStreamFormat(stream, format);
  // A partly decoded picture is kept; only a read that yields nothing falls back to the input.
  if (reader.Aborted && !reader.Partial) result = region;  // nothing decodable: show what went in

  const int64_t colours = ColourCount(params.BitsPerSample, params.SamplesPerPixel);
  // The decoder's palette is kept only when the depth holds at most 256 colours, e.g. 8 bits x 1
  // sample.
  if (colours <= 256 && !reader.Params.ColorMap.empty()) {
    params.ColorMap = reader.Params.ColorMap;
    params.ColorMapCount = reader.Params.ColorMapCount;
  } else {
    params.FreeColorMap();
  }
  // Progress is set back to 0 once both passes are done.
  if (progress) progress(0);
  return r;
}

}  // namespace ox
