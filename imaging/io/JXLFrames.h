// The frames of an animated JPEG XL, indexed once from their headers and composed by libjxl.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/io/oxframes.h"
#include "imaging/model/oxstreams.h"

namespace ox {

class TJxlFrameSource : public TFrameSource {
 public:
  ~TJxlFrameSource() override;
  // Null when the stream is not a JPEG XL with at least one whole frame (or the build has no JPEG XL); a
  // still picture gives one frame.
  static std::unique_ptr<TJxlFrameSource> Open(std::unique_ptr<TOXStream> stream);

  // False when the file ends, or a frame is damaged, before the last frame's header (a cut inside the last
  // frame is found when it is decoded).
  bool Complete() const { return complete_; }

  int CanvasWidth() const override { return width_; }
  int CanvasHeight() const override { return height_; }
  int FrameCount() const override { return int(frames_.size()); }
  const TFrameInfo& Info(int index) const override { return frames_[size_t(index)]; }
  // Each frame comes whole, blended by the library onto the canvas and turned upright: forward costs one
  // frame, back starts the decoder again and skips to the frame.
  bool Decode(int index, TFramePixels& out, std::string& reason) override;

 private:
  struct TDecoder;
  TJxlFrameSource();
  bool Index();
  bool Restart();

  std::vector<uint8_t> bytes_;
  std::vector<TFrameInfo> frames_;
  std::unique_ptr<TDecoder> decoder_;
  int next_ = 0;  // the frame the decoder gives next
  int width_ = 0, height_ = 0;
  bool complete_ = false;
};

// The frames a JPEG XL file shows, read from their headers without decoding them; 0 when it is damaged.
int JxlAnimationFrames(const uint8_t* data, size_t size);

}  // namespace ox
