// Video frames through FFmpeg's libavformat, libavcodec and libswscale, reading the caller's bytes: the
// loadable video module (vantrel-video.so), which alone links FFmpeg.
#include "platform/video/VideoReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/gfx/SizeGuard.h"

namespace platform {

namespace {

// Size of the AVIOContext buffer; ReadPacket is asked for at most this many bytes at a time.
constexpr int kIoBufferBytes = 1 << 15;
constexpr int kDefaultDelayMs = 100;
// Upper bound of FrameCount (4,194,304), which keeps the int64 estimate within int.
constexpr int64_t kMaxFrames = 1 << 22;
constexpr int kRowAlign = 64;  // swscale may write whole vectors at a row's end

struct TFormatFree {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct TIoFree {
  void operator()(AVIOContext* io) const {
    // avio_context_free leaves the buffer alone, and FFmpeg may swap it for another, so the one
    // currently held in io->buffer is freed.
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
struct TCodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct TFrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct TPacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct TScaleFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// Zero-initialised so the text is terminated however av_strerror fills it.
std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Open must succeed before any other member is used. Frames are decoded strictly forward from
// next_, and Restart is the only way back.
class TFfmpegReader final : public TVideoReader {
 public:
  explicit TFfmpegReader(TVideoBytes bytes) : bytes_(std::move(bytes)) {}

  bool Open(std::string& reason) {
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    if (!buffer) return Fail(reason, "out of memory");
    // Read-only (write flag 0). `this` is the opaque pointer, so the static callbacks reach
    // bytes_; no write callback is given.
    io_.reset(avio_alloc_context(buffer, kIoBufferBytes, 0, this, &ReadPacket, nullptr, &Seek));
    if (!io_) {
      av_free(buffer);
      return Fail(reason, "out of memory");
    }
    AVFormatContext* format = avformat_alloc_context();
    if (!format) return Fail(reason, "out of memory");
    format->pb = io_.get();
    // Tells FFmpeg that pb belongs to the caller, so closing the format context leaves io_ to its
    // own deleter.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (int e = avformat_open_input(&format, nullptr, nullptr, nullptr); e < 0)  // frees `format` itself
      return Fail(reason, "not a video FFmpeg can read (" + ErrorText(e) + ")");
    format_.reset(format);
    if (int e = avformat_find_stream_info(format, nullptr); e < 0)
      return Fail(reason, "the video's streams cannot be read (" + ErrorText(e) + ")");
    const AVCodec* codec = nullptr;
    // -1, -1 asks for no particular or related stream; codec receives the stream's decoder.
    stream_ = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream_ < 0 || !codec) return Fail(reason, "the file has no video stream FFmpeg can decode");
    const AVStream* s = format->streams[stream_];
    codec_.reset(avcodec_alloc_context3(codec));
    if (!codec_ || avcodec_parameters_to_context(codec_.get(), s->codecpar) < 0)
      return Fail(reason, "the video's decoder cannot be set up");
    // As many decoding threads as the machine has (FFmpeg's own tool does the same): a film's frames come
    // in order, so the frames decoded ahead are the ones asked for next.
    codec_->thread_count = 0;
    if (int e = avcodec_open2(codec_.get(), codec, nullptr); e < 0)
      return Fail(reason, "the video's decoder cannot be opened (" + ErrorText(e) + ")");
    width_ = codec_->width;
    height_ = codec_->height;
    // Checked at 24 bits per pixel before any frame buffer is sized from these values.
    if (!gfx::ImageSizeAllowed(width_, height_, 24))
      return Fail(reason, "the video's frames are too large (" + std::to_string(width_) + " x " +
                              std::to_string(height_) + ")");
    const AVRational rate = av_guess_frame_rate(format, format->streams[stream_], nullptr);
    if (rate.num > 0 && rate.den > 0)
      delayMs_ = std::max(1, int(std::lround(1000.0 * rate.den / rate.num)));
    frameCount_ = CountFrames(*format, *s, rate);
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!frame_ || !packet_) return Fail(reason, "out of memory");
    return true;
  }

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  int FrameCount() const override { return frameCount_; }
  int FrameDelayMs() const override { return delayMs_; }

  // Any index below next_ restarts, including the frame just returned: after Frame(5), next_ is 6,
  // and Frame(5) again decodes six frames from the start.
  bool Frame(int index, TVideoFrame& out, std::string& reason) override {
    if (index < 0) return Fail(reason, "no such frame");
    if (index < next_ && !Restart(reason)) return false;
    while (next_ <= index) {
      if (!DecodeNext(reason)) return false;
      ++next_;
    }
    return Convert(out, reason);
  }

 private:
  // nb_frames is used when the container states it; otherwise seconds times rate, with the
  // stream's duration preferred to the file's. Ten seconds at 25 fps gives 250. With no count and
  // no usable rate, the result clamps to 1.
  static int64_t CountFrames(const AVFormatContext& format, const AVStream& s, AVRational rate) {
    int64_t n = s.nb_frames;
    if (n <= 0 && rate.num > 0 && rate.den > 0) {
      double seconds = 0;
      if (s.duration != AV_NOPTS_VALUE && s.duration > 0)
        seconds = double(s.duration) * av_q2d(s.time_base);
      else if (format.duration != AV_NOPTS_VALUE && format.duration > 0)
        seconds = double(format.duration) / AV_TIME_BASE;
      n = int64_t(std::llround(seconds * av_q2d(rate)));
    }
    return int(std::clamp<int64_t>(n, 1, kMaxFrames));
  }

  static int ReadPacket(void* self, uint8_t* into, int count) {
    auto& bytes = static_cast<TFfmpegReader*>(self)->bytes_;
    const int64_t n = bytes.read(into, count);
    // A count of 0 and a failed read both become AVERROR_EOF.
    return n > 0 ? int(n) : AVERROR_EOF;
  }

  static int64_t Seek(void* self, int64_t offset, int whence) {
    auto& bytes = static_cast<TFfmpegReader*>(self)->bytes_;
    // AVSEEK_SIZE asks for the total length without moving. The AVSEEK_FORCE bit is stripped
    // before whence is mapped onto the caller's 0, 1, 2.
    if (whence & AVSEEK_SIZE) return bytes.size;
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET: return bytes.seek(offset, 0);
      case SEEK_CUR: return bytes.seek(offset, 1);
      case SEEK_END: return bytes.seek(offset, 2);
      default: return -1;
    }
  }

  static bool Fail(std::string& reason, const std::string& why) {
    reason = why;
    return false;
  }

  bool Restart(std::string& reason) {
    // Seeks to timestamp 0 on the stream, or else over the whole file. Flushing then drops frames
    // decoded before the seek, and drained_ is cleared because the earlier null packet ended the
    // decoder's input.
    if (av_seek_frame(format_.get(), stream_, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(format_.get(), -1, INT64_MIN, 0, INT64_MAX, 0) < 0)
      return Fail(reason, "the video cannot be read again from its start");
    avcodec_flush_buffers(codec_.get());
    drained_ = false;
    next_ = 0;
    return true;
  }

  // The next frame of our stream into frame_.
  bool DecodeNext(std::string& reason) {
    for (;;) {
      // Buffered frames are received before any new packet is read, so frames already decoded by
      // the threads come out first.
      const int got = avcodec_receive_frame(codec_.get(), frame_.get());
      if (got == 0) return true;
      if (got == AVERROR_EOF) return Fail(reason, "the video ends at frame " + std::to_string(next_));
      if (got != AVERROR(EAGAIN)) return Fail(reason, "a frame cannot be decoded (" + ErrorText(got) + ")");
      // After the null packet, EAGAIN can bring no more frames, so it counts as the end.
      if (drained_) return Fail(reason, "the video ends at frame " + std::to_string(next_));
      const int read = av_read_frame(format_.get(), packet_.get());
      if (read < 0) {
        // The end of the data: the decoder gives what it still holds.
        avcodec_send_packet(codec_.get(), nullptr);
        drained_ = true;
        continue;
      }
      // Packets of other streams, such as sound, are dropped.
      if (packet_->stream_index == stream_) {
        const int sent = avcodec_send_packet(codec_.get(), packet_.get());
        // A damaged packet is skipped, as players do; the frames after it still show.
        (void)sent;
      }
      // Unreferenced on each pass so packet_ can be reused by the next av_read_frame.
      av_packet_unref(packet_.get());
    }
  }

  bool Convert(TVideoFrame& out, std::string& reason) {
    const AVFrame& f = *frame_;
    if (!gfx::ImageSizeAllowed(f.width, f.height, 24) || f.format < 0)
      return Fail(reason, "a frame has no picture FFmpeg can convert");
    // The cached context is reused while the frame's size and format stay the same and replaced
    // otherwise; release() hands it back for that. Input and output sizes match, so only the pixel
    // format changes.
    scale_.reset(sws_getCachedContext(scale_.release(), f.width, f.height, AVPixelFormat(f.format), f.width, f.height,
                                      AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scale_) return Fail(reason, "a frame's pixel format cannot be converted");
    const int tight = f.width * 3;
    // Width 100 gives tight 300, rounded up to stride 320. The extra kRowAlign bytes cover a
    // vector write past the last row.
    const int stride = (tight + kRowAlign - 1) / kRowAlign * kRowAlign;
    out.bgr.resize(size_t(stride) * size_t(f.height) + kRowAlign);
    uint8_t* planes[4] = {out.bgr.data(), nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    if (sws_scale(scale_.get(), f.data, f.linesize, 0, f.height, planes, strides) != f.height)
      return Fail(reason, "a frame cannot be converted");
    // Row y moves from y·stride down to y·tight. Since tight ≤ stride, each destination lies at or
    // before its source and after rows already moved, so going forward never overwrites an unread
    // row. Row 0 is already in place.
    for (int y = 1; y < f.height; ++y)
      std::memmove(out.bgr.data() + size_t(y) * tight, out.bgr.data() + size_t(y) * stride, size_t(tight));
    out.bgr.resize(size_t(tight) * size_t(f.height));
    out.width = f.width;
    out.height = f.height;
    return true;
  }

  TVideoBytes bytes_;
  std::unique_ptr<AVIOContext, TIoFree> io_;
  std::unique_ptr<AVFormatContext, TFormatFree> format_;
  std::unique_ptr<AVCodecContext, TCodecFree> codec_;
  std::unique_ptr<AVFrame, TFrameFree> frame_;
  std::unique_ptr<AVPacket, TPacketFree> packet_;
  std::unique_ptr<SwsContext, TScaleFree> scale_;
  int stream_ = -1;
  int width_ = 0, height_ = 0;
  int frameCount_ = 1;
  int delayMs_ = kDefaultDelayMs;
  int next_ = 0;  // the index of the frame DecodeNext gives next
  // Set once the null packet is sent; only Restart clears it.
  bool drained_ = false;
};

}  // namespace

}  // namespace platform

// The entry points the program finds in this module when it first needs video.
extern "C" __attribute__((visibility("default"))) platform::TVideoReader* VantrelOpenVideo(
    platform::TVideoBytes* bytes, std::string* reason) {
  // Silences FFmpeg's logging once per process, even if several threads open videos.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  // The caller's bytes are moved out. On failure the reader is destroyed and reason holds why; on
  // success ownership passes to the caller through release().
  auto reader = std::make_unique<platform::TFfmpegReader>(std::move(*bytes));
  if (!reader->Open(*reason)) return nullptr;
  return reader.release();
}

// Filled from the libavformat and libavcodec this module is linked with.
extern "C" __attribute__((visibility("default"))) void VantrelVideoVersions(unsigned* format, unsigned* codec) {
  *format = avformat_version();
  *codec = avcodec_version();
}
