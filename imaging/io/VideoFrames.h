// Video files as pictures: the frame source that plays them and the registry's reader of their first frame.
#pragma once

#include <memory>
#include <string>

#include "imaging/io/oxcodecs.h"
#include "imaging/io/oxframes.h"
#include "imaging/model/oxstreams.h"
#include "platform/video/VideoReader.h"

namespace ox {

class TVideoFrameSource : public TFrameSource {
 public:
  // Null with the reason when the stream holds no video this build can decode.
  static std::unique_ptr<TVideoFrameSource> Open(std::unique_ptr<TOXStream> stream, std::string& reason);
  // Over a reader already open (a stand-in for the platform's, in tests); null with the reason when its frames
  // are too large to play.
  static std::unique_ptr<TVideoFrameSource> FromReader(std::unique_ptr<platform::TVideoReader> reader,
                                                       std::string& reason);

  int CanvasWidth() const override { return info_.width; }
  int CanvasHeight() const override { return info_.height; }
  int FrameCount() const override { return reader_->FrameCount(); }
  const TFrameInfo& Info(int) const override { return info_; }
  bool Decode(int index, TFramePixels& out, std::string& reason) override;

 private:
  TVideoFrameSource() = default;
  std::unique_ptr<TOXStream> stream_;
  std::unique_ptr<platform::TVideoReader> reader_;
  TFrameInfo info_;
  platform::TVideoFrame frame_;
};

// The containers of video by their first bytes: AVI, Matroska and WebM, MP4, QuickTime and 3GP.
bool DetectVideo(TOXStream& stream);

// Reads a video's first frame as a 24-bit picture; empty (no Read) when the build has no video.
TBuiltInCodec VideoCodec();

}  // namespace ox
