// Video frames from the platform's decoder, over the library's streams.
#include "imaging/io/VideoFrames.h"

#include <algorithm>
#include <cstring>

#include "imaging/io/oxforeign.h"
#include "imaging/io/oxreadprep.h"

namespace ox {

namespace {

constexpr const char* kTag = "Video";

// The decoder reads the stream from where it stood when it was handed over.
platform::TVideoBytes BytesOf(TOXStream& stream) {
  const int64_t base = stream.Position();
  platform::TVideoBytes bytes;
  bytes.size = std::max<int64_t>(0, stream.Size() - base);
  bytes.read = [&stream](uint8_t* into, int64_t n) { return stream.Read(into, n); };
  bytes.seek = [&stream, base, size = bytes.size](int64_t offset, int whence) -> int64_t {
    int64_t target = offset;
    if (whence == 1) target += stream.Position() - base;
    if (whence == 2) target += size;
    if (target < 0 || target > size) return -1;
    return stream.Seek(base + target, soBeginning) - base;
  };
  return bytes;
}

void ReadVideo(TReadCall& call) {
  std::string reason;
  auto reader = platform::OpenVideo(BytesOf(call.Stream), reason);
  if (!reader) {
    FailUnsupported(call.Progress, std::string(kTag) + ": " + reason);
    return;
  }
  TIOParamsVals& params = call.Params;
  SetPictureParams(params, reader->Width(), reader->Height(), false);
  params.GifImageCount = reader->FrameCount();
  if (call.ParamsOnly) return;
  platform::TVideoFrame frame;
  if (!reader->Frame(0, frame, reason)) {
    FailDamaged(call.Progress, std::string(kTag) + ": " + reason);
    return;
  }
  SetPictureParams(params, frame.width, frame.height, false);
  if (!PrepareRgbaTarget(call, frame.width, frame.height, false, kTag)) return;
  const size_t row = size_t(frame.width) * 3;
  for (int y = 0; y < frame.height && !call.Progress.IsAborted(); ++y) {
    std::memcpy(call.Bitmap->ScanLine(y), frame.bgr.data() + row * size_t(y), row);
    call.Progress.Step();
  }
}

}  // namespace

std::unique_ptr<TVideoFrameSource> TVideoFrameSource::Open(std::unique_ptr<TOXStream> stream, std::string& reason) {
  if (!stream) return nullptr;
  // The reader reads through the stream, so the stream goes with the source and outlives the reader.
  auto reader = platform::OpenVideo(BytesOf(*stream), reason);
  if (!reader) return nullptr;
  auto source = FromReader(std::move(reader), reason);
  if (source) source->stream_ = std::move(stream);
  return source;
}

std::unique_ptr<TVideoFrameSource> TVideoFrameSource::FromReader(std::unique_ptr<platform::TVideoReader> reader,
                                                                 std::string& reason) {
  if (!reader) return nullptr;
  if (!CanvasAllowed(reader->Width(), reader->Height())) {
    reason = "its frames are too large to play";
    return nullptr;
  }
  std::unique_ptr<TVideoFrameSource> source(new TVideoFrameSource());
  source->reader_ = std::move(reader);
  TFrameInfo& info = source->info_;
  info.width = source->reader_->Width();
  info.height = source->reader_->Height();
  info.delayMs = source->reader_->FrameDelayMs();
  // Each frame covers the canvas: any frame can be shown without the ones before it, and is copied whole.
  info.opaque = true;
  info.blend = TFrameBlend::fbSource;
  return source;
}

bool TVideoFrameSource::Decode(int index, TFramePixels& out, std::string& reason) {
  if (!reader_->Frame(index, frame_, reason)) return false;
  // A stream whose frames change size mid-way shows each on the first frame's canvas.
  const int w = info_.width, h = info_.height;
  out.width = w;
  out.height = h;
  out.bgra.assign(size_t(int64_t(w) * h), 0xFF000000u);
  const int cw = std::min(w, frame_.width), ch = std::min(h, frame_.height);
  for (int y = 0; y < ch; ++y) {
    const uint8_t* src = frame_.bgr.data() + size_t(y) * size_t(frame_.width) * 3;
    uint32_t* dst = out.bgra.data() + int64_t(y) * w;
    for (int x = 0; x < cw; ++x, src += 3) dst[x] = 0xFF000000u | uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | src[0];
  }
  return true;
}

bool DetectVideo(TOXStream& stream) {
  uint8_t b[12] = {};
  if (stream.Read(b, sizeof b) != int64_t(sizeof b)) return false;
  if (std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "AVI ", 4) == 0) return true;
  static constexpr uint8_t kEbml[4] = {0x1A, 0x45, 0xDF, 0xA3};
  if (std::memcmp(b, kEbml, 4) == 0) return true;
  if (std::memcmp(b + 4, "ftyp", 4) != 0) return false;
  // Pictures share this box (HEIF, AVIF): only the brands of films are ours.
  static constexpr const char* kBrands[] = {"isom", "iso2", "iso4", "iso5", "iso6", "mp41", "mp42", "M4V ",
                                            "qt  ", "avc1", "3gp4", "3gp5", "3gp6", "3g2a", "dash", "MSNV"};
  return std::any_of(std::begin(kBrands), std::end(kBrands),
                     [&](const char* brand) { return std::memcmp(b + 8, brand, 4) == 0; });
}

TBuiltInCodec VideoCodec() {
  TBuiltInCodec codec;
  if (!platform::VideoBuilt()) return codec;
  codec.Read = ReadVideo;
  codec.Detect = DetectVideo;
  return codec;
}

}  // namespace ox
