// JPEG XL writer over libjxl's encoder.
#include "imaging/io/JXLWrite.h"

#ifdef VANTREL_HAVE_JXL

#include <jxl/encode.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "imaging/io/JXLOptions.h"
#include "imaging/io/oxwriteprep.h"

namespace ox {

namespace {

// Deleter for the unique_ptr below, so the encoder is destroyed on every return path, the failure
// paths included.
struct TEncoderFree {
  void operator()(JxlEncoder* e) const { JxlEncoderDestroy(e); }
};

// The encoder's first output buffer; it grows by doubling while the encoder asks for more.
constexpr size_t kFirstOutput = 64 * 1024;

// Pulls all of the encoder's output into out. It returns false on any status other than success or
// need-more-output. On success, out is trimmed to exactly the bytes produced.
bool Encode(JxlEncoder* enc, std::vector<uint8_t>& out) {
  out.resize(kFirstOutput);
  uint8_t* next = out.data();
  size_t avail = out.size();
  for (;;) {
    const JxlEncoderStatus status = JxlEncoderProcessOutput(enc, &next, &avail);
    if (status == JXL_ENC_SUCCESS) break;
    if (status != JXL_ENC_NEED_MORE_OUTPUT) return false;
    // The offset is taken before the resize because the resize may move the buffer and leave next
    // dangling. For example, a full 64 KiB buffer gives used 65536; the buffer grows to 128 KiB,
    // and next resumes at offset 65536 with 65536 bytes free.
    const size_t used = size_t(next - out.data());
    out.resize(out.size() * 2);
    next = out.data() + used;
    avail = out.size() - used;
  }
  out.resize(size_t(next - out.data()));
  return true;
}

}  // namespace

void WriteJxl(TOXStream& stream, gfx::TDib& dib, TIOParamsVals& params, TProgressRec& progress, TOXMask* mask) {
  gfx::TDib holder;
  // Rows of the prepared source are read below as three bytes per pixel.
  const gfx::TDib& source = PrepareSource24(dib, holder);
  const int w = source.Width(), h = source.Height();
  if (w <= 0 || h <= 0) {
    FailUnsupported(progress, "JPEG XL: the picture is empty");
    return;
  }
  const TOXMask* alpha = AlphaOf(mask, source);
  // With an alpha mask the pixels go to the encoder as four interleaved channels, otherwise as
  // three.
  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * size_t(channels));
  progress.StartPicture(h);
  for (int y = 0; y < h; ++y) {
    // A false answer ends the write before anything reaches the stream.
    if (!progress.AwaitRow(y, h)) return;
    const uint8_t* s = source.ScanLine(y);
    const uint8_t* a = alpha ? alpha->Row(y) : nullptr;
    uint8_t* d = pixels.data() + size_t(y) * size_t(w) * size_t(channels);
    for (int x = 0; x < w; ++x, s += 3, d += channels) {
      // The source holds blue, green, red; the encoder is given red, green, blue.
      d[0] = s[2], d[1] = s[1], d[2] = s[0];
      if (a) d[3] = a[x];
    }
  }
  std::unique_ptr<JxlEncoder, TEncoderFree> enc(JxlEncoderCreate(nullptr));
  if (!enc) {
    FailUnsupported(progress, "JPEG XL: the encoder could not be set up");
    return;
  }
  const bool lossless = params.JxlLossless;
  JxlBasicInfo info;
  JxlEncoderInitBasicInfo(&info);
  info.xsize = uint32_t(w);
  info.ysize = uint32_t(h);
  info.bits_per_sample = 8;
  info.num_color_channels = 3;
  info.alpha_bits = alpha ? 8 : 0;
  info.num_extra_channels = alpha ? 1 : 0;
  // Lossless coding needs the pixels in their own colour space; lossy coding works in the encoder's own.
  info.uses_original_profile = lossless ? JXL_TRUE : JXL_FALSE;
  JxlColorEncoding srgb;
  JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
  const std::vector<uint8_t>& icc = params.IccProfile;
  JxlEncoderFrameSettings* frame = nullptr;
  // The && chain stops at the first failing call, so frame is only used once it was created.
  bool ok = JxlEncoderSetBasicInfo(enc.get(), &info) == JXL_ENC_SUCCESS &&
            (icc.empty() ? JxlEncoderSetColorEncoding(enc.get(), &srgb)
                         : JxlEncoderSetICCProfile(enc.get(), icc.data(), icc.size())) == JXL_ENC_SUCCESS &&
            (frame = JxlEncoderFrameSettingsCreate(enc.get(), nullptr)) != nullptr;
  ok = ok && JxlEncoderFrameSettingsSetOption(frame, JXL_ENC_FRAME_SETTING_EFFORT,
                                              std::clamp(params.JxlEffort, kJxlEffortMin, kJxlEffortMax)) ==
                 JXL_ENC_SUCCESS;
  // The clamp keeps an out-of-range record value inside 0.1..25; the effort above is likewise held
  // to 1..9.
  ok = ok && (lossless ? JxlEncoderSetFrameLossless(frame, JXL_TRUE)
                       : JxlEncoderSetFrameDistance(frame, float(std::clamp(params.JxlDistance, kJxlDistanceMin,
                                                                            kJxlDistanceMax)))) == JXL_ENC_SUCCESS;
  // An alignment of 0 means the rows are packed with no padding, matching the buffer filled above.
  const JxlPixelFormat format{uint32_t(channels), JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  ok = ok && JxlEncoderAddImageFrame(frame, &format, pixels.data(), pixels.size()) == JXL_ENC_SUCCESS;
  // Input is closed only when every setting succeeded; Encode then drains the whole file.
  if (ok) JxlEncoderCloseInput(enc.get());
  progress.Report(50);
  std::vector<uint8_t> out;
  if (!ok || !Encode(enc.get(), out)) {
    const int error = int(JxlEncoderGetError(enc.get()));
    FailUnsupported(progress, "JPEG XL: the encoder failed (error " + std::to_string(error) + ")");
    return;
  }
  // An abort seen after encoding still leaves the stream untouched.
  if (progress.IsAborted()) return;
  TOXWriter writer(stream);
  if (!writer.Write(out.data(), int64_t(out.size())))
    FailOutput(progress, "JPEG XL: the file could not be written whole");
}

}  // namespace ox

#endif
