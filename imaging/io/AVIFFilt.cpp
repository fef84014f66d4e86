// AVIF reader over libavif: the library converts to 8-bit BGR straight into the picture's rows.
#include "imaging/io/AVIFFilt.h"

#ifdef VANTREL_HAVE_AVIF

#include <avif/avif.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "imaging/io/HEIFCoded.h"
#include "imaging/io/oxforeign.h"
#include "imaging/io/oxnclx.h"
#include "imaging/model/oxprefault.h"
#include "imaging/model/oxthreadpool.h"
#include "imaging/proc/oxorient.h"

namespace ox {

namespace {

constexpr const char* kTag = "AVIF";
constexpr int kBgraBytes = 4;
// Coded frames are whole superblocks (at most 128 samples a side) around the image they carry.
constexpr int64_t kSuperblockPadding = 128;
// irot's quarter turns anti-clockwise and imir's mirror (none, top-bottom, left-right) as an EXIF orientation.
constexpr int kMirrorNone = 0, kMirrorTopBottom = 1, kMirrorLeftRight = 2;
constexpr int kOrientationOf[4][3] = {{1, 4, 2}, {8, 5, 7}, {3, 2, 4}, {6, 7, 5}};

struct TDecoderFree {
  void operator()(avifDecoder* d) const { avifDecoderDestroy(d); }
};
struct TImageFree {
  void operator()(avifImage* i) const { avifImageDestroy(i); }
};

std::string Reason(avifResult r, const avifDecoder& decoder) {
  std::string why = avifResultToString(r);
  if (decoder.diag.error[0]) why += std::string(" (") + decoder.diag.error + ")";
  return why;
}

// The orientation the rotation and mirror boxes ask for.
int BoxOrientation(const avifImage& image) {
  const int turns = image.transformFlags & AVIF_TRANSFORM_IROT ? image.irot.angle & 3 : 0;
  const int mirror = !(image.transformFlags & AVIF_TRANSFORM_IMIR) ? kMirrorNone
                     : image.imir.mode == 0                       ? kMirrorTopBottom
                                                                  : kMirrorLeftRight;
  return kOrientationOf[turns][mirror];
}

// The ICC profile the file carries, else one made from nclx values that are not sRGB's.
std::vector<uint8_t> ColourProfile(const avifImage& image) {
  if (image.icc.size > 0) return {image.icc.data, image.icc.data + image.icc.size};
  float xy[8] = {};
  avifColorPrimariesGetValues(image.colorPrimaries, xy);
  return NclxProfile(int(image.colorPrimaries), int(image.transferCharacteristics),
                     {xy[0], xy[1], xy[2], xy[3], xy[4], xy[5], xy[6], xy[7]});
}

// Without chroma shared between rows (4:4:4, monochrome) each row converts alone, straight into its place in
// the bottom-up picture, in bands on the pool's workers; false when rows share chroma or one fails.
bool ConvertRowByRow(const avifImage& image, gfx::TDib& dib) {
  if (image.yuvFormat != AVIF_PIXEL_FORMAT_YUV444 && image.yuvFormat != AVIF_PIXEL_FORMAT_YUV400) return false;
  std::atomic<bool> ok{true};
  TOXThreadPool::Instance().ParallelFor(int(image.height), [&](int y0, int y1) {
    std::unique_ptr<avifImage, TImageFree> row(avifImageCreateEmpty());
    for (int y = y0; y < y1; ++y) {
      const avifCropRect rect{0, uint32_t(y), image.width, 1};
      avifRGBImage rgb;
      if (!ok || !row || avifImageSetViewRect(row.get(), &image, &rect) != AVIF_RESULT_OK) {
        ok = false;
        return;
      }
      avifRGBImageSetDefaults(&rgb, row.get());
      rgb.depth = 8;
      rgb.format = AVIF_RGB_FORMAT_BGR;
      rgb.rowBytes = uint32_t(dib.RowLength());
      rgb.pixels = dib.ScanLine(y);
      if (avifImageYUVToRGB(row.get(), &rgb) != AVIF_RESULT_OK) ok = false;
    }
  });
  return ok;
}

// The rows libavif writes top-down lie bottom-up in the picture: exchanged in place.
void FlipRows(gfx::TDib& dib) {
  const size_t length = size_t(dib.RowLength());
  for (int top = 0, bottom = dib.Height() - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(dib.ScanLine(top), dib.ScanLine(top) + length, dib.ScanLine(bottom));
}

// Turns the stored picture (and its alpha) as the boxes ask; the rows are all there.
void Finish(TReadCall& call, gfx::TDib& dib, int orientation, bool swap) {
  const bool alpha = call.AlphaMask && !call.AlphaMask->Full;
  OrientUpright(dib, alpha ? call.AlphaMask : nullptr, orientation);
  if (call.AlphaMask && !alpha && swap) call.AlphaMask->AllocateFull(dib.Width(), dib.Height());
  call.Progress.Delivered(dib.Height());
  call.Progress.Report(100);
}

void ReadAvif(TReadCall& call) {
  auto fail = [&](const std::string& why) { FailDamaged(call.Progress, std::string(kTag) + ": " + why); };
  std::vector<uint8_t> bytes;
  if (!ReadWholeStream(call.Stream, bytes)) return fail("the file is empty or cannot be read");
  std::unique_ptr<avifDecoder, TDecoderFree> decoder(avifDecoderCreate());
  if (!decoder) return fail("out of memory");
  decoder->maxThreads = TOXThreadPool::DefaultThreadCount();
  decoder->ignoreXMP = AVIF_TRUE;
  // What other readers accept (a missing pixel-information box, say) is read too.
  decoder->strictFlags = AVIF_STRICT_DISABLED;
  // The coder builds no frame larger than the largest image the boxes declare: a few bytes claiming an
  // enormous picture are refused before anything is allocated.
  const THeifDeclaredSizes declared = ReadHeifDeclaredSizes(bytes.data(), bytes.size());
  const int64_t cap = decoder->imageSizeLimit;
  const auto side = [&](int64_t image, int64_t coded) {
    return std::min<int64_t>(std::max(image, coded) + kSuperblockPadding, cap);
  };
  // Sides of at most the cap each: their product fits in 64 bits.
  const int64_t largest = side(declared.ImageWidth, declared.CodedWidth) * side(declared.ImageHeight, declared.CodedHeight);
  decoder->imageSizeLimit = uint32_t(std::min(largest, cap));
  avifResult r = avifDecoderSetIOMemory(decoder.get(), bytes.data(), bytes.size());
  if (r == AVIF_RESULT_OK) r = avifDecoderParse(decoder.get());
  if (r != AVIF_RESULT_OK) return fail(Reason(r, *decoder));

  const avifImage& info = *decoder->image;
  const int storedW = int(info.width), storedH = int(info.height);
  const bool alpha = decoder->alphaPresent != 0;
  const int orientation = BoxOrientation(info);
  const bool swap = OrientationSwapsSides(orientation);
  TIOParamsVals& params = call.Params;
  SetPictureParams(params, swap ? storedH : storedW, swap ? storedW : storedH, alpha, int(info.depth));
  if (info.exif.size > 0) ReadContainerExif(info.exif.data, info.exif.size, params);
  // The boxes turn the picture here, and they rule over the EXIF value.
  params.ExifOrientation = 1;
  params.IccProfile = ColourProfile(info);
  if (call.ParamsOnly) return;
  if (!PrepareRgbaTarget(call, storedW, storedH, alpha, kTag)) return;
  gfx::TDib& dib = *call.Bitmap;
  {
    // A worker takes the picture's first-write page faults while the frame decodes.
    const TPrefault prefault(dib.Bits(), dib.ByteSize());
    r = avifDecoderNextImage(decoder.get());
  }
  if (r != AVIF_RESULT_OK) return fail(Reason(r, *decoder));
  const avifImage& image = *decoder->image;
  if (int(image.width) != storedW || int(image.height) != storedH)
    return fail("the decoded picture does not match its header");

  if (!alpha && ConvertRowByRow(image, dib)) return Finish(call, dib, orientation, swap);
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, &image);
  rgb.depth = 8;
  std::vector<uint8_t> bgra;
  if (alpha) {
    // Alpha goes to the mask (or is composed over the background) row by row.
    rgb.format = AVIF_RGB_FORMAT_BGRA;
    rgb.rowBytes = uint32_t(storedW) * kBgraBytes;
    bgra.resize(size_t(rgb.rowBytes) * size_t(storedH));
    rgb.pixels = bgra.data();
  } else {
    // The library writes rows top-down from the lowest address: the picture's memory, turned over after.
    rgb.format = AVIF_RGB_FORMAT_BGR;
    rgb.rowBytes = uint32_t(dib.RowLength());
    rgb.pixels = dib.Bits();
  }
  r = avifImageYUVToRGB(&image, &rgb);
  if (r != AVIF_RESULT_OK) return fail(Reason(r, *decoder));
  if (alpha) {
    for (int y = 0; y < storedH; ++y) PutRgbaRow(call, y, bgra.data() + size_t(y) * rgb.rowBytes, true, true);
  } else {
    FlipRows(dib);
  }
  Finish(call, dib, orientation, swap);
}

}  // namespace

TBuiltInCodec AvifCodec() {
  TBuiltInCodec c;
  c.Read = ReadAvif;
  c.Detect = [](TOXStream& s) { return HasHeifBrand(s, true); };
  return c;
}

}  // namespace ox

#else

namespace ox {
TBuiltInCodec AvifCodec() { return {}; }
}  // namespace ox

#endif
