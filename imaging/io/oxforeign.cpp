// The readers over outside libraries: whole-file reads, picture rows with alpha, container EXIF.
#include "imaging/io/oxforeign.h"

#include <cstring>

#include "imaging/io/oxexif.h"
#include "imaging/io/oxreadprep.h"
#include "platform/gfx/SizeGuard.h"

namespace ox {

// Reads from the current position to the end. `out` is resized before the read, and a short read
// returns false.
bool ReadWholeStream(TOXStream& stream, std::vector<uint8_t>& out, int64_t limit) {
  const int64_t rest = stream.Size() - stream.Position();
  if (rest <= 0 || rest > limit) return false;
  out.resize(size_t(rest));
  return stream.Read(out.data(), rest) == rest;
}

// The resolution comes from the screen, and the color map is freed because the output is RGB.
void SetPictureParams(TIOParamsVals& params, int w, int h, bool alpha, int bitsPerSample) {
  params.Width = w;
  params.Height = h;
  params.BitsPerSample = bitsPerSample;
  params.SamplesPerPixel = alpha ? 4 : 3;
  params.DpiX = params.ScreenDpiX;
  params.DpiY = params.ScreenDpiY;
  params.FreeColorMap();
}

// The size guard runs before anything is allocated. With a mask present, alpha pictures get an
// 8-bit plane marked not full, and others get a full (opaque) one.
bool PrepareRgbaTarget(TReadCall& call, int w, int h, bool alpha, const char* tag) {
  if (w <= 0 || h <= 0 || !gfx::ImageSizeAllowed(w, h, 32)) {
    FailUnsupported(call.Progress, std::string(tag) + ": the picture is too large (" + std::to_string(w) + " x " +
                                       std::to_string(h) + ")");
    return false;
  }
  PrepareDib(*call.Bitmap, w, h, gfx::TPixelFormat::pf24bit);
  if (call.AlphaMask) {
    if (alpha) {
      call.AlphaMask->Allocate(w, h, 8);
      call.AlphaMask->Full = false;
    } else {
      call.AlphaMask->AllocateFull(w, h);
    }
  }
  call.Progress.StartPicture(h);
  return true;
}

// With no alpha, or with alpha and a mask, the colors are copied and alpha goes to the mask. Alpha
// without a mask is blended over FillColor with rounding. For example, 200 at alpha 128 over 0
// gives (25600 + 127) / 255 = 100.
void PutRgbaRow(TReadCall& call, int y, const uint8_t* src, bool alpha, bool bgra) {
  const int w = call.Bitmap->Width();
  uint8_t* dst = call.Bitmap->ScanLine(y);
  // In RGBA rows blue sits at index 2; in BGRA rows it sits at index 0.
  const int bi = bgra ? 0 : 2, ri = bgra ? 2 : 0;
  uint8_t* mask = alpha && call.AlphaMask ? call.AlphaMask->Row(y) : nullptr;
  const gfx::TColor bg = call.Progress.FillColor;
  const unsigned bb = gfx::BlueOf(bg), bgc = gfx::GreenOf(bg), br = gfx::RedOf(bg);
  for (int x = 0; x < w; ++x, src += 4, dst += 3) {
    if (!alpha || mask) {
      dst[0] = src[bi], dst[1] = src[1], dst[2] = src[ri];
      if (mask) mask[x] = src[3];
      continue;
    }
    const unsigned a = src[3], na = 255 - a;
    dst[0] = uint8_t((src[bi] * a + bb * na + 127) / 255);
    dst[1] = uint8_t((src[1] * a + bgc * na + 127) / 255);
    dst[2] = uint8_t((src[ri] * a + br * na + 127) / 255);
  }
}

bool ReadContainerExif(const uint8_t* data, size_t length, TIOParamsVals& params) {
  static const uint8_t kSignature[6] = {'E', 'x', 'i', 'f', 0, 0};
  // The signature is skipped only when present. Blocks without it reach ReadExifData as given, and
  // that function refuses anything under 8 bytes.
  if (length >= 6 && std::memcmp(data, kSignature, 6) == 0) data += 6, length -= 6;
  return ReadExifData(data, length, params);
}

}  // namespace ox
