// The parameters preview: a picture encoded into memory with a page's parameters and decoded back.
#pragma once

#include <cstdint>
#include <functional>

#include "imaging/io/oxioparams.h"

namespace ox {

// Pictures above this many pixels preview their centre at kPreviewCropWidth x kPreviewCropHeight, so a
// change of a control stays quick; the encoded size is then scaled up from the crop's.
constexpr int64_t kPreviewWholeLimit = 1024 * 1024;
constexpr int kPreviewCropWidth = 512, kPreviewCropHeight = 384;

// What the preview encodes: the whole picture when it is small, else its centre (the left edge on a byte
// for 1-bit pictures). A 24-bit or 1-bit picture in, the same depth out.
gfx::TDib PreviewRegion(const gfx::TDib& picture);
// The DIB a picture occupies uncompressed: ((b x W + 31) div 32) x 4 x H, b = 1 for 1-bit, else 24.
int64_t UncompressedSize(int width, int height, bool bilevel);

struct TPreviewResult {
  int64_t EncodedBytes = 0;   // of the whole picture (estimated when Estimated)
  bool Estimated = false;     // the size was scaled up from a centre crop
  bool Aborted = false;       // the writer stopped; EncodedBytes counts what it wrote
};

// Encodes `region` (a PreviewRegion of a picture of `pictureWidth` x `pictureHeight`) in `format` with
// `params` (colour map, hooks and all), decodes the stream into `result`, and leaves the decoder's colour map
// in `params` when the depth holds 256 colours or fewer (none otherwise). Progress 0..50 encoding, 50..100
// decoding.
TPreviewResult RunParamsPreview(const gfx::TDib& region, int pictureWidth, int pictureHeight, TOXFileFormat format,
                                TIOParamsVals& params, gfx::TDib& result,
                                const std::function<void(int percent)>& progress = {});

}  // namespace ox
