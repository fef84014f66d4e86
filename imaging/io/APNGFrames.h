// The frames of an animated PNG (acTL, fcTL, fdAT) indexed in one pass; each frame is handed to libpng as a
// picture of its own made of the file's header chunks and the frame's data.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "imaging/io/oxframes.h"
#include "imaging/model/oxstreams.h"

namespace ox {

class TApngFrameSource : public TFrameSource {
 public:
  explicit TApngFrameSource(std::unique_ptr<TOXStream> stream);
  // Null when the stream is not a PNG with an animation control chunk and at least one frame.
  static std::unique_ptr<TApngFrameSource> Open(std::unique_ptr<TOXStream> stream);

  bool Valid() const { return !frames_.empty(); }
  // False when the data ended, or a frame was malformed, before every frame the file announces was found.
  bool Complete() const { return complete_; }
  // Whether the picture a plain reader shows is the first frame (else it stands apart from the animation).
  bool DefaultImageIsFirstFrame() const { return defaultIsFirst_; }

  int CanvasWidth() const override { return width_; }
  int CanvasHeight() const override { return height_; }
  int FrameCount() const override { return int(frames_.size()); }
  const TFrameInfo& Info(int index) const override { return frames_[size_t(index)].info; }
  bool Decode(int index, TFramePixels& out, std::string& reason) override;

 private:
  struct TPiece {
    int64_t offset = 0, length = 0;  // compressed data in the file
  };
  struct TApngFrame {
    TFrameInfo info;
    std::vector<TPiece> data;
  };
  void Index();

  std::unique_ptr<TOXStream> stream_;
  std::vector<uint8_t> header_;  // IHDR's 13 bytes
  std::vector<uint8_t> shared_;  // the chunks before the image data every frame needs (PLTE, tRNS, ...), whole
  std::vector<TApngFrame> frames_;
  int width_ = 0, height_ = 0;
  bool complete_ = false;
  bool defaultIsFirst_ = false;
};

}  // namespace ox
