// The frames of a GIF file indexed in one pass, each decoded on demand from where its data lies.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "imaging/io/oxframes.h"
#include "imaging/io/oxioparams.h"
#include "imaging/model/oxstreams.h"
#include "platform/gfx/Dib.h"

namespace ox {

class TGifFrameSource : public TFrameSource {
 public:
  // Reads the header and indexes every frame whose data is complete; the stream stays with the source.
  explicit TGifFrameSource(std::unique_ptr<TOXStream> stream);
  // Null when the file cannot be opened or is not a GIF with at least one frame.
  static std::unique_ptr<TGifFrameSource> Open(const std::string& fileName);
  static std::unique_ptr<TGifFrameSource> Open(std::unique_ptr<TOXStream> stream);

  // The header read and one frame found at least.
  bool Valid() const { return !frames_.empty(); }
  // False when the data ended before the trailer or a frame was left out (cut short, or too large).
  bool Complete() const { return complete_; }

  int CanvasWidth() const override { return canvasWidth_; }
  int CanvasHeight() const override { return canvasHeight_; }
  uint32_t ClearColour() const override { return clearColour_; }
  int FrameCount() const override { return int(frames_.size()); }
  const TFrameInfo& Info(int index) const override { return frames_[size_t(index)].info; }
  bool Decode(int index, TFramePixels& out, std::string& reason) override;
  // The frame's own record as the one-frame reader gives it (position, size, delay, transparency, palette,
  // the screen), without reading its pixels.
  void FrameParams(int index, TIOParamsVals& params) const;

 private:
  struct TGifFrame {
    TFrameInfo info;
    int64_t dataOffset = 0;  // the minimum code size byte
    bool interlaced = false;
    bool transparent = false;
    uint8_t transparentIndex = 0;
    std::vector<gfx::TRGB> local;  // the frame's own table, empty when it uses the global one
  };
  void Index();

  std::unique_ptr<TOXStream> stream_;
  std::vector<TGifFrame> frames_;
  std::vector<gfx::TRGB> global_;
  uint8_t backgroundIndex_ = 0;
  std::string version_;
  int screenWidth_ = 0, screenHeight_ = 0, aspect_ = 0;
  int canvasWidth_ = 0, canvasHeight_ = 0;
  uint32_t clearColour_ = 0;
  bool complete_ = false;
  std::vector<uint8_t> indexes_;
};

}  // namespace ox
