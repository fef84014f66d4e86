// Which frame source reads a file: chosen by the file's content, so a misnamed file still plays.
#include <cstring>

#include "imaging/io/APNGFrames.h"
#include "imaging/io/GIFFrames.h"
#include "imaging/io/JXLFrames.h"
#include "imaging/io/VideoFrames.h"
#include "imaging/io/WebPFrames.h"
#include "imaging/io/oxframes.h"

namespace ox {

// Any failure to open the file gives null, the same answer as for a file that is not animated.
std::unique_ptr<TFrameSource> OpenFrameSource(const std::string& fileName) {
  std::unique_ptr<TOXStream> stream;
  // Zeroed so that a file of 8 to 11 bytes leaves zeros in place of the bytes it lacks.
  uint8_t head[12] = {};
  try {
    stream = std::make_unique<TOXFileStream>(fileName, fmOpenRead);
  } catch (...) {
    return nullptr;
  }
  // A file shorter than 8 bytes matches no signature. The next 4 bytes are read only for the WebP
  // and JPEG XL tests.
  if (stream->Read(head, 8) != 8) return nullptr;
  stream->Read(head + 8, 4);
  // Each frame source reads its file from the start.
  stream->SetPosition(0);
  std::unique_ptr<TFrameSource> source;
  static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  static constexpr uint8_t kJxlCodestream[2] = {0xFF, 0x0A};
  static constexpr uint8_t kJxlContainer[12] = {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  // The leading bytes are tested against each format's signature in turn; only when none matches
  // is the video test tried.
  if (std::memcmp(head, "GIF", 3) == 0)
    source = TGifFrameSource::Open(std::move(stream));
  else if (std::memcmp(head, kPngSignature, 8) == 0)
    source = TApngFrameSource::Open(std::move(stream));
  else if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0)
    source = TWebPFrameSource::Open(std::move(stream));
  else if (std::memcmp(head, kJxlCodestream, 2) == 0 || std::memcmp(head, kJxlContainer, 12) == 0)
    source = TJxlFrameSource::Open(std::move(stream));
  else if (DetectVideo(*stream)) {
    // Rewound because the video test may have read from the stream.
    stream->SetPosition(0);
    std::string reason;
    source = TVideoFrameSource::Open(std::move(stream), reason);
  }
  // A source with fewer than two frames is dropped, so callers show such a file as a still.
  if (!source || source->FrameCount() < 2) return nullptr;
  return source;
}

}  // namespace ox
