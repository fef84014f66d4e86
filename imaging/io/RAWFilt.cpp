// Camera RAW reader over LibRaw: the embedded preview through our JPEG reader, or LibRaw's full decode.
#include "imaging/io/RAWFilt.h"

#ifdef VANTREL_HAVE_LIBRAW

#include <libraw/libraw.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "imaging/io/oxforeign.h"

namespace ox {

namespace {

constexpr const char* kTag = "RAW";
// LibRaw's turn of the sensor picture, and the EXIF orientation that says the same.
constexpr int kFlip180 = 3, kFlipLeft = 5, kFlipRight = 6;
// LibRaw's flip and the EXIF orientation use different numbers for a left turn: flip 5 becomes
// orientation 8, while flip 3 and flip 6 keep their numbers.
constexpr int kOrientation180 = 3, kOrientationLeft = 8, kOrientationRight = 6;

// Deleter that lets the unique_ptr in ReadRaw close the LibRaw handle on every return path.
struct TRawFree {
  void operator()(libraw_data_t* r) const { libraw_close(r); }
};
// Deleter for the images made by libraw_dcraw_make_mem_thumb and libraw_dcraw_make_mem_image.
struct TMemFree {
  void operator()(libraw_processed_image_t* m) const { libraw_dcraw_clear_mem(m); }
};

// The RAW kinds that a content test can tell from TIFF and the other formats; TIFF-based ones (DNG, NEF,
// ARW ...) are known by their extension.
bool DetectRaw(TOXStream& stream) {
  // Sixteen bytes cover every signature tested below, including "CR" at offset 8 and the brand at
  // offsets 4 to 11; a shorter stream is not RAW.
  uint8_t b[16] = {};
  if (stream.Read(b, sizeof b) != int64_t(sizeof b)) return false;
  auto at = [&](size_t offset, const char* s) { return std::memcmp(b + offset, s, std::strlen(s)) == 0; };
  return at(0, "FUJIFILMCCD-RAW") || at(0, "IIRO") || at(0, "IIRS") || at(0, "IIU\0") ||
         (at(0, "II*\0") && at(8, "CR")) || (at(4, "ftypcrx "));
}

// Any flip other than the three named ones gives orientation 1, which means no turn.
int OrientationOfFlip(int flip) {
  return flip == kFlip180 ? kOrientation180 : flip == kFlipLeft ? kOrientationLeft : flip == kFlipRight ? kOrientationRight : 1;
}

// The date is written only for a positive timestamp, in local time as "YYYY:MM:DD HH:MM:SS"; if
// the conversion fails, the earlier value stays.
void ReadCameraValues(const libraw_data_t& raw, TIOParamsVals& params) {
  params.ExifMake = raw.idata.make;
  params.ExifModel = raw.idata.model;
  params.ExifISOSpeedRatings[0] = int(raw.other.iso_speed);
  params.ExifExposureTime = raw.other.shutter;
  params.ExifFNumber = raw.other.aperture;
  params.ExifFocalLength = raw.other.focal_len;
  if (raw.other.timestamp > 0) {
    std::tm t{};
    const std::time_t stamp = raw.other.timestamp;
    char text[32] = {};
    if (localtime_r(&stamp, &t) && std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &t))
      params.ExifDateTimeOriginal = text;
  }
}

// The embedded JPEG preview read by our JPEG reader; false when there is none it can read.
bool ReadPreview(TReadCall& call, libraw_data_t& raw) {
  // The thumbnail must be unpacked before libraw_dcraw_make_mem_thumb can build it.
  if (libraw_unpack_thumb(&raw) != LIBRAW_SUCCESS) return false;
  int error = 0;
  std::unique_ptr<libraw_processed_image_t, TMemFree> thumb(libraw_dcraw_make_mem_thumb(&raw, &error));
  if (!thumb || thumb->type != LIBRAW_IMAGE_JPEG) return false;
  // The preview bytes are copied into a memory stream, so the JPEG reader reads them like any
  // other stream.
  TOXMemoryStream jpeg(std::vector<uint8_t>(thumb->data, thumb->data + thumb->data_size));
  TIOParamsVals preview;
  preview.ScreenDpiX = call.Params.ScreenDpiX, preview.ScreenDpiY = call.Params.ScreenDpiY;
  // A separate progress record keeps the JPEG reader's failures away from the caller; a failed
  // preview only returns false.
  TProgressRec progress;
  TReadCall inner{jpeg, call.Bitmap, preview, progress};
  RunCodecRead(*BuiltInCodec(oxffJPEG), oxffJPEG, inner);
  if (progress.IsAborted() || call.Bitmap->Empty()) return false;
  // The size comes from the preview itself and replaces the sensor size that ReadRaw stored.
  SetPictureParams(call.Params, call.Bitmap->Width(), call.Bitmap->Height(), false);
  call.Params.IccProfile = preview.IccProfile;
  if (call.AlphaMask) call.AlphaMask->AllocateFull(call.Bitmap->Width(), call.Bitmap->Height());
  return true;
}

// libraw_unpack runs first, then libraw_dcraw_process; the first error code becomes the failure
// message through libraw_strerror.
void ReadFull(TReadCall& call, libraw_data_t& raw) {
  auto fail = [&](int code) { FailDamaged(call.Progress, std::string(kTag) + ": " + libraw_strerror(code)); };
  int error = libraw_unpack(&raw);
  if (error == LIBRAW_SUCCESS) error = libraw_dcraw_process(&raw);
  if (error != LIBRAW_SUCCESS) return fail(error);
  std::unique_ptr<libraw_processed_image_t, TMemFree> image(libraw_dcraw_make_mem_image(&raw, &error));
  if (!image) return fail(error);
  if (image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8 || (image->colors != 3 && image->colors != 1)) {
    FailUnsupported(call.Progress, "RAW: the decoded picture has a layout this reader does not take");
    return;
  }
  const int w = image->width, h = image->height, colors = image->colors;
  // This check keeps the row reads below inside the buffer; for example, 4000 x 3000 x 3 needs
  // 36,000,000 bytes.
  if (size_t(w) * size_t(h) * size_t(colors) > image->data_size) return fail(LIBRAW_DATA_ERROR);
  SetPictureParams(call.Params, w, h, false);
  if (!PrepareRgbaTarget(call, w, h, false, kTag)) return;
  // Each pixel is RGBA; the fourth byte is set to 255 once and is never overwritten, because the
  // loop writes only bytes 0 to 2.
  std::vector<uint8_t> row(size_t(w) * 4, 255);
  for (int y = 0; y < h && !call.Progress.IsAborted(); ++y) {
    const uint8_t* src = image->data + size_t(y) * size_t(w) * size_t(colors);
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) row[size_t(x) * 4 + size_t(c)] = src[size_t(x) * size_t(colors) + size_t(colors == 3 ? c : 0)];
    PutRgbaRow(call, y, row.data(), false);
    call.Progress.Step();
  }
}

void ReadRaw(TReadCall& call) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeStream(call.Stream, bytes)) {
    FailDamaged(call.Progress, "RAW: the file is empty or cannot be read");
    return;
  }
  // The handle is declared after the buffer, so it is destroyed before the buffer it was opened
  // on.
  std::unique_ptr<libraw_data_t, TRawFree> raw(libraw_init(LIBRAW_OPTIONS_NONE));
  if (!raw) {
    FailUnsupported(call.Progress, "RAW: the decoder could not be set up");
    return;
  }
  const int opened = libraw_open_buffer(raw.get(), bytes.data(), bytes.size());
  if (opened != LIBRAW_SUCCESS) {
    FailDamaged(call.Progress, std::string("RAW: ") + libraw_strerror(opened));
    return;
  }
  // The sensor picture comes out unturned, as the preview does; the I/O component turns both alike.
  raw->params.user_flip = 0;
  raw->params.use_camera_wb = 1;
  TIOParamsVals& params = call.Params;
  // The sensor size stands until a preview read replaces it.
  SetPictureParams(params, raw->sizes.width, raw->sizes.height, false);
  ReadCameraValues(*raw, params);
  // The orientation is found before decoding and assigned after it, so it is the last value
  // written to ExifOrientation.
  const int orientation = OrientationOfFlip(raw->sizes.flip);
  if (call.ParamsOnly) {
    params.ExifOrientation = orientation;
    return;
  }
  // RawFullDecode skips the preview; otherwise the full decode runs only when no readable preview
  // exists.
  if (params.RawFullDecode || !ReadPreview(call, *raw)) ReadFull(call, *raw);
  params.ExifOrientation = orientation;
}

}  // namespace

TBuiltInCodec RawCodec() {
  TBuiltInCodec c;
  c.Read = ReadRaw;
  c.Detect = DetectRaw;
  return c;
}

}  // namespace ox

#else

namespace ox {
// Without LibRaw the codec has neither a Read nor a Detect.
TBuiltInCodec RawCodec() { return {}; }
}  // namespace ox

#endif
