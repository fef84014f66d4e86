// Animated JPEG XL: frame headers read in one pass (a cut file keeps its whole frames), frames composed by
// libjxl with its blending and coalescing, turned upright by the library.
#include "imaging/io/JXLFrames.h"

#include <algorithm>
#include <climits>
#include <new>

#include "imaging/io/oxforeign.h"
#include "platform/gfx/SizeGuard.h"

#ifdef VANTREL_HAVE_JXL
#include <jxl/decode.h>
#endif

namespace ox {

#ifdef VANTREL_HAVE_JXL

namespace {

constexpr int kMillisecondsPerSecond = 1000;
constexpr uint32_t kFirstTurnedOrientation = 5;  // orientations 5 to 8 swap the sides
constexpr size_t kBytesPerPixel = 4;

struct TDecoderFree {
  void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};
using TDecoderPtr = std::unique_ptr<JxlDecoder, TDecoderFree>;

struct TIndex {
  int width = 0, height = 0;
  std::vector<TFrameInfo> frames;
  bool complete = false;
};

// Frame headers only: the decoder passes over the frames' data without decoding it. A frame counts once the
// header after it is reached, so a frame cut before the last is left out with the rest; the last frame's data
// is not looked at, and a cut there shows when it is decoded.
bool IndexFrames(const uint8_t* data, size_t size, TIndex& index) {
  TDecoderPtr dec(JxlDecoderCreate(nullptr));
  if (!dec || JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FRAME) != JXL_DEC_SUCCESS ||
      JxlDecoderSetInput(dec.get(), data, size) != JXL_DEC_SUCCESS)
    return false;
  JxlDecoderCloseInput(dec.get());
  JxlBasicInfo info{};
  bool haveInfo = false;
  for (;;) {
    const JxlDecoderStatus status = JxlDecoderProcessInput(dec.get());
    if (status == JXL_DEC_BASIC_INFO) {
      if (JxlDecoderGetBasicInfo(dec.get(), &info) != JXL_DEC_SUCCESS) return false;
      const bool turned = info.orientation >= kFirstTurnedOrientation;
      index.width = int(std::min<uint32_t>(turned ? info.ysize : info.xsize, INT_MAX));
      index.height = int(std::min<uint32_t>(turned ? info.xsize : info.ysize, INT_MAX));
      if (!CanvasAllowed(index.width, index.height) || !gfx::ImageSizeAllowed(index.width, index.height, 32))
        return false;
      haveInfo = true;
    } else if (status == JXL_DEC_FRAME) {
      JxlFrameHeader header{};
      if (!haveInfo || JxlDecoderGetFrameHeader(dec.get(), &header) != JXL_DEC_SUCCESS) break;
      int64_t ms = 0;
      if (info.have_animation && info.animation.tps_numerator > 0)
        ms = int64_t(header.duration) * kMillisecondsPerSecond * info.animation.tps_denominator /
             info.animation.tps_numerator;
      index.frames.push_back(TFrameInfo{0, 0, index.width, index.height, int(std::min<int64_t>(ms, INT_MAX)),
                                        TFrameDispose::fdNone, TFrameBlend::fbSource, false});
    } else if (status == JXL_DEC_SUCCESS) {
      index.complete = true;
      return !index.frames.empty();
    } else {
      break;  // damaged, or the data ends
    }
  }
  if (!index.frames.empty()) index.frames.pop_back();
  return !index.frames.empty();
}

}  // namespace

struct TJxlFrameSource::TDecoder {
  TDecoderPtr dec;
  std::vector<uint8_t> rgba;
};

TJxlFrameSource::TJxlFrameSource() = default;
TJxlFrameSource::~TJxlFrameSource() = default;

std::unique_ptr<TJxlFrameSource> TJxlFrameSource::Open(std::unique_ptr<TOXStream> stream) {
  if (!stream) return nullptr;
  std::unique_ptr<TJxlFrameSource> source(new TJxlFrameSource());
  stream->SetPosition(0);
  if (!ReadWholeStream(*stream, source->bytes_) || !source->Index()) return nullptr;
  return source;
}

bool TJxlFrameSource::Index() {
  TIndex index;
  if (!IndexFrames(bytes_.data(), bytes_.size(), index)) return false;
  width_ = index.width;
  height_ = index.height;
  frames_ = std::move(index.frames);
  complete_ = index.complete;
  decoder_ = std::make_unique<TDecoder>();
  decoder_->dec.reset(JxlDecoderCreate(nullptr));
  return decoder_->dec && JxlDecoderSetUnpremultiplyAlpha(decoder_->dec.get(), JXL_TRUE) == JXL_DEC_SUCCESS &&
         Restart();
}

bool TJxlFrameSource::Restart() {
  JxlDecoder* dec = decoder_->dec.get();
  JxlDecoderRewind(dec);
  next_ = 0;
  // The library keeps the events asked for over a rewind by its word, but emits none unless asked again.
  if (JxlDecoderSubscribeEvents(dec, JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetInput(dec, bytes_.data(), bytes_.size()) != JXL_DEC_SUCCESS)
    return false;
  JxlDecoderCloseInput(dec);
  return true;
}

bool TJxlFrameSource::Decode(int index, TFramePixels& out, std::string& reason) {
  JxlDecoder* dec = decoder_->dec.get();
  reason = "JPEG XL: frame " + std::to_string(index + 1) + " is damaged";
  if (index < next_ && !Restart()) return false;
  if (index > next_) JxlDecoderSkipFrames(dec, size_t(index - next_));
  next_ = index;
  const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  const size_t expected = size_t(width_) * size_t(height_) * kBytesPerPixel;
  std::vector<uint8_t>& rgba = decoder_->rgba;
  for (;;) {
    const JxlDecoderStatus status = JxlDecoderProcessInput(dec);
    if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
      size_t size = 0;
      if (JxlDecoderImageOutBufferSize(dec, &format, &size) != JXL_DEC_SUCCESS || size != expected) break;
      rgba.resize(size);
      if (JxlDecoderSetImageOutBuffer(dec, &format, rgba.data(), size) != JXL_DEC_SUCCESS) break;
    } else if (status == JXL_DEC_FULL_IMAGE) {
      if (rgba.size() != expected) break;
      ++next_;
      out.width = width_;
      out.height = height_;
      out.bgra.resize(size_t(int64_t(width_) * height_));
      for (size_t i = 0; i < out.bgra.size(); ++i) {
        const uint8_t* p = &rgba[i * kBytesPerPixel];
        out.bgra[i] = uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16 | uint32_t(p[3]) << 24;
      }
      return true;
    } else {
      break;
    }
  }
  // The decoder stands somewhere inside the file: start again next time.
  next_ = INT_MAX;
  return false;
}

int JxlAnimationFrames(const uint8_t* data, size_t size) {
  TIndex index;
  return IndexFrames(data, size, index) ? int(index.frames.size()) : 0;
}

#else

struct TJxlFrameSource::TDecoder {};
TJxlFrameSource::TJxlFrameSource() = default;
TJxlFrameSource::~TJxlFrameSource() = default;
std::unique_ptr<TJxlFrameSource> TJxlFrameSource::Open(std::unique_ptr<TOXStream>) { return nullptr; }
bool TJxlFrameSource::Index() { return false; }
bool TJxlFrameSource::Restart() { return false; }
bool TJxlFrameSource::Decode(int, TFramePixels&, std::string& reason) {
  reason = "this build reads no JPEG XL";
  return false;
}
int JxlAnimationFrames(const uint8_t*, size_t) { return 0; }

#endif

}  // namespace ox
