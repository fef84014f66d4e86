// JPEG XL codec over libjxl: the reader here, the writer in JXLWrite.
#include "imaging/io/JXLFilt.h"

#ifdef VANTREL_HAVE_JXL

#include <jxl/decode.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "imaging/io/JXLFrames.h"
#include "imaging/io/JXLWrite.h"
#include "imaging/io/oxforeign.h"
#include "platform/gfx/SizeGuard.h"

namespace ox {

namespace {

// The format's name, passed to PrepareRgbaTarget.
constexpr const char* kTag = "JPEG XL";
// The bare-codestream signature; two bytes are enough to match it.
constexpr uint8_t kCodestream[2] = {0xFF, 0x0A};
// The container's opening box; all twelve bytes must be present and match.
constexpr uint8_t kContainer[12] = {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};

struct TDecoderFree {
  void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};

// A file of 2 to 11 bytes is detected only by the codestream signature.
bool DetectJxl(TOXStream& stream) {
  uint8_t b[12] = {};
  const int64_t n = stream.Read(b, sizeof b);
  return (n >= 2 && std::memcmp(b, kCodestream, 2) == 0) || (n == 12 && std::memcmp(b, kContainer, 12) == 0);
}

// The profile the pixels are in, none when they are plain sRGB.
std::vector<uint8_t> ColourProfile(const JxlDecoder* dec) {
  // Pixels that are D65, with the sRGB transfer and either grey or sRGB primaries, count as plain
  // sRGB and get no profile. Otherwise the ICC bytes are fetched, and any failure along the way
  // returns an empty profile.
  JxlColorEncoding enc;
  if (JxlDecoderGetColorAsEncodedProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &enc) == JXL_DEC_SUCCESS &&
      enc.white_point == JXL_WHITE_POINT_D65 && enc.transfer_function == JXL_TRANSFER_FUNCTION_SRGB &&
      (enc.color_space == JXL_COLOR_SPACE_GRAY || enc.primaries == JXL_PRIMARIES_SRGB))
    return {};
  size_t size = 0;
  std::vector<uint8_t> icc;
  if (JxlDecoderGetICCProfileSize(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) != JXL_DEC_SUCCESS) return icc;
  icc.resize(size);
  if (JxlDecoderGetColorAsICCProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, icc.data(), size) != JXL_DEC_SUCCESS)
    icc.clear();
  return icc;
}

// The whole file is read first because the decoder is given all its input at once.
void ReadJxl(TReadCall& call) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeStream(call.Stream, bytes)) {
    FailDamaged(call.Progress, "JPEG XL: the file is empty or cannot be read");
    return;
  }
  std::unique_ptr<JxlDecoder, TDecoderFree> dec(JxlDecoderCreate(nullptr));
  // Without JXL_DEC_FULL_IMAGE, a params-only read ends at the colour encoding event.
  const int events = JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | (call.ParamsOnly ? 0 : JXL_DEC_FULL_IMAGE);
  // The stored pixels come out unturned; the I/O component turns them by the orientation like a photo's.
  if (!dec || JxlDecoderSubscribeEvents(dec.get(), events) != JXL_DEC_SUCCESS ||
      JxlDecoderSetKeepOrientation(dec.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetInput(dec.get(), bytes.data(), bytes.size()) != JXL_DEC_SUCCESS) {
    FailUnsupported(call.Progress, "JPEG XL: the decoder could not be set up");
    return;
  }
  // With the input closed, a decoder asking for more input means the file is cut short.
  JxlDecoderCloseInput(dec.get());
  TIOParamsVals& params = call.Params;
  // Four 8-bit channels in native order with no row alignment, so each row is Width * 4 bytes.
  const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  JxlBasicInfo info{};
  std::unique_ptr<uint8_t[]> rgba;
  bool alpha = false;
  for (;;) {
    const JxlDecoderStatus status = JxlDecoderProcessInput(dec.get());
    if (status == JXL_DEC_BASIC_INFO) {
      if (JxlDecoderGetBasicInfo(dec.get(), &info) != JXL_DEC_SUCCESS) break;
      alpha = info.alpha_bits > 0;
      // xsize and ysize are unsigned 32-bit, so they are clamped to fit the int parameters.
      SetPictureParams(params, int(std::min<uint32_t>(info.xsize, INT32_MAX)),
                       int(std::min<uint32_t>(info.ysize, INT32_MAX)), alpha, int(info.bits_per_sample));
      params.ExifOrientation = int(info.orientation);
      // JxlAnimationFrames gives 0 when the frame headers cannot be indexed.
      params.GifImageCount = info.have_animation ? JxlAnimationFrames(bytes.data(), bytes.size()) : 1;
      // Checked before any pixel buffer is made, at 32 bits a pixel.
      if (!gfx::ImageSizeAllowed(params.Width, params.Height, 32)) {
        FailUnsupported(call.Progress, "JPEG XL: the picture is too large");
        return;
      }
    } else if (status == JXL_DEC_COLOR_ENCODING) {
      params.IccProfile = ColourProfile(dec.get());
      if (call.ParamsOnly) return;
    } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
      size_t size = 0;
      // A size other than Width * Height * 4, for example after the clamp above, is treated as
      // damage.
      if (JxlDecoderImageOutBufferSize(dec.get(), &format, &size) != JXL_DEC_SUCCESS ||
          size != size_t(params.Width) * size_t(params.Height) * 4)
        break;
      // Left unfilled: the decoder writes every byte, and a damaged file's claimed size costs nothing.
      rgba.reset(new (std::nothrow) uint8_t[size]);
      if (!rgba || JxlDecoderSetImageOutBuffer(dec.get(), &format, rgba.get(), size) != JXL_DEC_SUCCESS) break;
    } else if (status == JXL_DEC_FULL_IMAGE) {
      // The first frame (an animation's first, composed) is the picture.
      if (!rgba || !PrepareRgbaTarget(call, params.Width, params.Height, alpha, kTag)) break;
      // An abort stops the copy between rows and returns without reporting a failure.
      for (int y = 0; y < params.Height && !call.Progress.IsAborted(); ++y) {
        PutRgbaRow(call, y, rgba.get() + size_t(y) * size_t(params.Width) * 4, alpha);
        call.Progress.Step();
      }
      return;
    } else if (status == JXL_DEC_NEED_MORE_INPUT) {
      // Marks that the data ended, as well as failing the read.
      call.Progress.DataEnded = true;
      FailDamaged(call.Progress, "JPEG XL: the file ends before the picture does");
      return;
    } else {
      break;  // an error, or the end without a picture
    }
  }
  // Every break in the loop ends here.
  FailDamaged(call.Progress, "JPEG XL: damaged, or not a JPEG XL file");
}

}  // namespace

// The reader is here; the writer comes from JXLWrite.
TBuiltInCodec JxlCodec() {
  TBuiltInCodec c;
  c.Read = ReadJxl;
  c.Write = WriteJxl;
  c.Detect = DetectJxl;
  return c;
}

}  // namespace ox

#else

namespace ox {
// Without libjxl the codec is empty, so it has no Read.
TBuiltInCodec JxlCodec() { return {}; }
}  // namespace ox

#endif
