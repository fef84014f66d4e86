// Composed frames and frame delays of animated files for the command line.
#include "tools/convert/ConvertFrames.h"

#include "imaging/io/oxframes.h"
#include "imaging/model/oxmask.h"

namespace vc {

namespace {
// With more frames than this and every delay equal, the delays collapse to one value: 20 frames of
// 100 ms print "Frame delays (ms): 100 each", while 10 such frames list all ten.
constexpr int kDelaysListed = 16;
}  // namespace

// `animated` is set before any failure, so the caller can tell a still picture from an animation
// whose frame could not be read.
bool LoadComposedFrame(const std::string& fileName, int frame, gfx::TDib& dib, ox::TOXMask& alpha, std::string& reason,
                       bool& animated) {
  std::unique_ptr<ox::TFrameSource> source = ox::OpenFrameSource(fileName);
  animated = source != nullptr;
  if (!source) {
    reason = "not an animated picture";
    return false;
  }
  // A frame past the end fails with the count as the reason: frame 3 of a 3-frame file gives "it
  // has 3 frames".
  if (frame >= source->FrameCount()) {
    reason = "it has " + std::to_string(source->FrameCount()) + " frames";
    return false;
  }
  // The source moves into the sequence, which then owns it.
  ox::TFrameSequence frames(std::move(source));
  const ox::TComposedFrame* composed = frames.Frame(frame, reason);
  if (!composed) return false;
  ox::TFrameSequence::ToPicture(*composed, dib, alpha);
  return true;
}

bool PrintFrames(const std::string& fileName, std::ostream& out) {
  std::unique_ptr<ox::TFrameSource> source = ox::OpenFrameSource(fileName);
  if (!source) return false;
  out << "Frames: " << source->FrameCount() << "\n";
  out << "Canvas: " << source->CanvasWidth() << " x " << source->CanvasHeight() << "\n";
  const int count = source->FrameCount();
  bool even = true;
  // The scan stops at the first delay that differs from frame 0's; with zero or one frame `even`
  // stays true.
  for (int i = 1; i < count && even; ++i) even = source->Info(i).delayMs == source->Info(0).delayMs;
  // A film's thousands of equal delays say one thing.
  if (even && count > kDelaysListed) {
    out << "Frame delays (ms): " << source->Info(0).delayMs << " each\n";
    return true;
  }
  out << "Frame delays (ms):";
  for (int i = 0; i < count; ++i) out << " " << source->Info(i).delayMs;
  out << "\n";
  return true;
}

}  // namespace vc
