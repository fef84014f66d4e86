// Animated WebP: frames indexed by the demuxer (a cut file keeps its whole frames), composed by libwebp.
#include "imaging/io/WebPFrames.h"

#include <bit>
#include <cstring>

#include "imaging/io/oxforeign.h"
#include "platform/gfx/SizeGuard.h"

#ifdef VANTREL_HAVE_WEBP
#include <webp/demux.h>
#endif

namespace ox {

#ifdef VANTREL_HAVE_WEBP

namespace {

constexpr size_t kRiffHeaderBytes = 8;  // "RIFF" and the size of what follows

struct TDemuxFree {
  void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
using TDemux = std::unique_ptr<WebPDemuxer, TDemuxFree>;

void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

struct TWebPFrameSource::TDecoder {
  struct TFree {
    void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
  };
  std::unique_ptr<WebPAnimDecoder, TFree> dec;
};

TWebPFrameSource::TWebPFrameSource() = default;
TWebPFrameSource::~TWebPFrameSource() = default;

std::unique_ptr<TWebPFrameSource> TWebPFrameSource::Open(std::unique_ptr<TOXStream> stream) {
  if (!stream) return nullptr;
  std::unique_ptr<TWebPFrameSource> source(new TWebPFrameSource());
  stream->SetPosition(0);
  if (!ReadWholeStream(*stream, source->bytes_) || !source->Index()) return nullptr;
  return source;
}

bool TWebPFrameSource::Index() {
  WebPData data{bytes_.data(), bytes_.size()};
  WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
  TDemux demux(WebPDemuxPartial(&data, &state));
  if (!demux || state == WEBP_DEMUX_PARSE_ERROR || !(WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG))
    return false;
  width_ = int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
  height_ = int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
  if (!CanvasAllowed(width_, height_) || !gfx::ImageSizeAllowed(width_, height_, 32)) return false;
  size_t end = 0;  // where the last whole frame's data ends
  WebPIterator it;
  if (WebPDemuxGetFrame(demux.get(), 1, &it)) {
    do {
      if (!it.complete) break;
      // The library hands each frame over composed on the whole canvas.
      frames_.push_back(
          TFrameInfo{0, 0, width_, height_, it.duration, TFrameDispose::fdNone, TFrameBlend::fbSource, false});
      end = size_t(it.fragment.bytes + it.fragment.size - bytes_.data());
    } while (WebPDemuxNextFrame(&it));
    WebPDemuxReleaseIterator(&it);
  }
  if (frames_.empty()) return false;
  complete_ = state == WEBP_DEMUX_DONE && int(frames_.size()) == int(WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT));
  demux.reset();
  if (!complete_) {
    // The animation decoder takes whole files only: the file is cut after its last whole frame and its RIFF
    // size says so.
    end += end & 1;
    if (end > bytes_.size() || end < kRiffHeaderBytes) return false;
    bytes_.resize(end);
    PutLE32(bytes_.data() + 4, uint32_t(end - kRiffHeaderBytes));
  }
  decoder_ = std::make_unique<TDecoder>();
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return false;
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  const WebPData whole{bytes_.data(), bytes_.size()};
  decoder_->dec.reset(WebPAnimDecoderNew(&whole, &options));
  WebPAnimInfo info;
  if (!decoder_->dec || !WebPAnimDecoderGetInfo(decoder_->dec.get(), &info) || int(info.canvas_width) != width_ ||
      int(info.canvas_height) != height_)
    return false;
  // Frames the demuxer found whole but the decoder does not count are left out.
  if (int(info.frame_count) < int(frames_.size())) frames_.resize(info.frame_count), complete_ = false;
  return !frames_.empty();
}

bool TWebPFrameSource::Decode(int index, TFramePixels& out, std::string& reason) {
  WebPAnimDecoder* dec = decoder_->dec.get();
  if (index < next_) {
    WebPAnimDecoderReset(dec);
    next_ = 0;
  }
  uint8_t* canvas = nullptr;
  while (next_ <= index) {
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(dec, &canvas, &timestamp)) {
      // The decoder's state is unknown after a failure: start again next time.
      WebPAnimDecoderReset(dec);
      next_ = 0;
      reason = "WebP: frame " + std::to_string(index + 1) + " is damaged";
      return false;
    }
    ++next_;
  }
  out.width = width_;
  out.height = height_;
  out.bgra.resize(size_t(int64_t(width_) * height_));
  // Blue, green, red, alpha bytes are the words' order on this little-endian platform.
  static_assert(std::endian::native == std::endian::little);
  std::memcpy(out.bgra.data(), canvas, out.bgra.size() * 4);
  return true;
}

int WebPAnimationFrames(const uint8_t* data, size_t size) {
  const WebPData d{data, size};
  WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
  TDemux demux(WebPDemuxPartial(&d, &state));
  if (!demux || state == WEBP_DEMUX_PARSE_ERROR || !(WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG))
    return 0;
  return int(WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT));
}

#else

struct TWebPFrameSource::TDecoder {};
TWebPFrameSource::TWebPFrameSource() = default;
TWebPFrameSource::~TWebPFrameSource() = default;
std::unique_ptr<TWebPFrameSource> TWebPFrameSource::Open(std::unique_ptr<TOXStream>) { return nullptr; }
bool TWebPFrameSource::Index() { return false; }
bool TWebPFrameSource::Decode(int, TFramePixels&, std::string& reason) {
  reason = "this build reads no WebP";
  return false;
}
int WebPAnimationFrames(const uint8_t*, size_t) { return 0; }

#endif

}  // namespace ox
