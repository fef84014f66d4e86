// Frames of an animated file composed as a viewer shows them: each frame placed on the logical screen by its
// position, blend and disposal, with the playback delay rule and a bounded store of composed frames.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "imaging/model/oxmask.h"
#include "platform/gfx/Dib.h"

namespace ox {

// What happens to a frame's rectangle once its delay has passed.
enum class TFrameDispose : uint8_t {
  fdNone,        // left as it is (also GIF's "leave")
  fdBackground,  // cleared to transparent
  fdPrevious,    // put back as it was before the frame was drawn
};

// How a frame's pixels meet the canvas.
enum class TFrameBlend : uint8_t {
  fbSource,  // replace the rectangle, alpha included
  fbOver,    // draw over it by the frame's alpha
};

struct TFrameInfo {
  int left = 0, top = 0, width = 0, height = 0;
  // As the file gives it, in milliseconds; PlaybackDelay gives the time it is shown.
  int delayMs = 0;
  TFrameDispose dispose = TFrameDispose::fdNone;
  TFrameBlend blend = TFrameBlend::fbOver;
  // No pixel of the frame is transparent (a GIF frame without a transparent index).
  bool opaque = false;
};

// Browsers show a frame of 10 ms or less for 100 ms, since such files were made for viewers that did.
constexpr int kMinFrameDelayMs = 10;
constexpr int kTinyFrameDelayMs = 100;
constexpr int PlaybackDelay(int delayMs) { return delayMs <= kMinFrameDelayMs ? kTinyFrameDelayMs : delayMs; }

// The largest canvas played (32 megapixels, an 8K film frame): composing holds a few canvases of four bytes a
// pixel at once.
// A larger picture is still shown, as a still.
constexpr int64_t kMaxCanvasPixels = int64_t(1) << 25;
constexpr bool CanvasAllowed(int64_t w, int64_t h) { return w > 0 && h > 0 && w <= kMaxCanvasPixels / h; }

// One frame's own pixels: BGRA words (blue in the low byte), straight alpha, rows from the top.
struct TFramePixels {
  int width = 0, height = 0;
  std::vector<uint32_t> bgra;
};

// A file's frames, indexed once. Decode reads one frame's rectangle without reading the frames before it.
class TFrameSource {
 public:
  virtual ~TFrameSource() = default;
  virtual int CanvasWidth() const = 0;
  virtual int CanvasHeight() const = 0;
  // The colour a cleared canvas holds under its zero alpha (what a saved frame shows there).
  virtual uint32_t ClearColour() const { return 0; }
  virtual int FrameCount() const = 0;
  virtual const TFrameInfo& Info(int index) const = 0;
  // False (with the reason) when the frame's data cannot be read.
  virtual bool Decode(int index, TFramePixels& out, std::string& reason) = 0;
};

// A composed frame: the whole canvas.
struct TComposedFrame {
  int index = -1;
  int width = 0, height = 0;
  std::vector<uint32_t> bgra;
  int64_t Bytes() const { return int64_t(bgra.size()) * 4; }
};

// Composes a source's frames in order onto the canvas. Going forward costs one frame each; going back
// starts again from the nearest frame that does not depend on the ones before it.
class TFrameComposer {
 public:
  explicit TFrameComposer(TFrameSource& source);
  // Composes up to frame `index` into `out`; false (with the reason) when a frame on the way cannot be read.
  bool ComposeTo(int index, TComposedFrame& out, std::string& reason);
  // The frame last composed, -1 before the first.
  int Current() const { return current_; }
  // The latest frame at or before `index` from which composing can start afresh.
  int RestartPoint(int index) const;

 private:
  bool Step(std::string& reason);
  void Restart(int index);

  TFrameSource& source_;
  int width_, height_;
  int current_ = -1;
  bool fresh_ = false;  // the canvas is the clear start of frame current_ + 1, with nothing to dispose
  std::vector<uint32_t> canvas_;  // the frame `current_` as shown
  std::vector<uint32_t> before_;  // its rectangle as it was before it was drawn, for fdPrevious
  TFramePixels pixels_;
};

// The composed frames a player asks for, at most `budgetBytes` of them kept (and always the last one asked
// for); the rest are composed again on demand.
class TFrameSequence {
 public:
  static constexpr int64_t kDefaultBudgetBytes = int64_t(64) << 20;

  TFrameSequence(std::unique_ptr<TFrameSource> source, int64_t budgetBytes = kDefaultBudgetBytes);
  int FrameCount() const { return source_->FrameCount(); }
  const TFrameInfo& Info(int index) const { return source_->Info(index); }
  TFrameSource& Source() { return *source_; }
  // Frame `index` composed, or null (with the reason) when it cannot be read.
  const TComposedFrame* Frame(int index, std::string& reason);
  // Copies a composed frame into a 24-bit picture and its alpha mask (left fully opaque when it is).
  static void ToPicture(const TComposedFrame& frame, gfx::TDib& dib, TOXMask& mask);
  int CachedFrames() const { return int(cache_.size()); }
  int64_t CachedBytes() const { return cachedBytes_; }

 private:
  std::unique_ptr<TFrameSource> source_;
  TFrameComposer composer_;
  int64_t budget_;
  std::list<TComposedFrame> cache_;  // most recently used first
  int64_t cachedBytes_ = 0;
};

// The frames of an animated GIF, PNG, WebP or JPEG XL, or of a video, by the file's content; null for a file
// of one picture, or one that cannot be read.
std::unique_ptr<TFrameSource> OpenFrameSource(const std::string& fileName);

}  // namespace ox
