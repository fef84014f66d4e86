// The frames of an animated WebP, indexed once from its chunks and composed by libwebp's animation decoder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/io/oxframes.h"
#include "imaging/model/oxstreams.h"

namespace ox {

class TWebPFrameSource : public TFrameSource {
 public:
  ~TWebPFrameSource() override;
  // Null when the stream is not an animated WebP with at least one whole frame (or the build has no WebP).
  static std::unique_ptr<TWebPFrameSource> Open(std::unique_ptr<TOXStream> stream);

  // False when the file ends, or a frame is damaged, before the last frame it holds.
  bool Complete() const { return complete_; }

  int CanvasWidth() const override { return width_; }
  int CanvasHeight() const override { return height_; }
  int FrameCount() const override { return int(frames_.size()); }
  const TFrameInfo& Info(int index) const override { return frames_[size_t(index)]; }
  // Each frame comes whole, as the library composed it on the canvas: forward costs one frame, back starts
  // the library's decoder again.
  bool Decode(int index, TFramePixels& out, std::string& reason) override;

 private:
  struct TDecoder;
  TWebPFrameSource();
  bool Index();

  std::vector<uint8_t> bytes_;
  std::vector<TFrameInfo> frames_;
  std::unique_ptr<TDecoder> decoder_;
  int next_ = 0;  // the frame the decoder gives next
  int width_ = 0, height_ = 0;
  bool complete_ = false;
};

// The frames an animated WebP holds by its chunks (none decoded); 0 for a still or a damaged file.
int WebPAnimationFrames(const uint8_t* data, size_t size);

}  // namespace ox
