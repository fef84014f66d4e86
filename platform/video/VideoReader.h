// Video frames for playback and for the frame reader: a file's first video stream decoded frame by frame
// into 24-bit pictures, without sound, through FFmpeg when the build has it (in a module loaded on first use).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The bytes of a video as the caller holds them. seek: whence 0 from the start, 1 from the position, 2 from
// the end; the new position, or -1.
struct TVideoBytes {
  std::function<int64_t(uint8_t* into, int64_t count)> read;  // bytes read, 0 at the end
  std::function<int64_t(int64_t offset, int whence)> seek;
  int64_t size = 0;
};

// One decoded frame: blue, green, red, rows from the top, 3 x width bytes each.
struct TVideoFrame {
  int width = 0, height = 0;
  std::vector<uint8_t> bgr;
};

class TVideoReader {
 public:
  virtual ~TVideoReader() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // The number of frames the container states, or one estimated from its duration; at least 1.
  virtual int FrameCount() const = 0;
  // How long each frame shows, from the stream's frame rate (100 ms when it gives none).
  virtual int FrameDelayMs() const = 0;
  // Frame `index`: going forward decodes on, going back starts again from the first frame. False with the
  // reason when the stream ends before it or cannot be decoded.
  virtual bool Frame(int index, TVideoFrame& out, std::string& reason) = 0;
};

// Whether this build reads video: its video module is there (it is loaded only when a film is opened).
bool VideoBuilt();

// A reader of the first video stream in `bytes`; null with the reason when there is none or it cannot be
// decoded (or the build has no video).
std::unique_ptr<TVideoReader> OpenVideo(TVideoBytes bytes, std::string& reason);

// The version numbers of libavformat and libavcodec (major << 16 | minor << 8 | micro), for the About box;
// false without video.
bool VideoLibraryVersions(unsigned& format, unsigned& codec);

}  // namespace platform
