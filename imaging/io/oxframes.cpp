// Frame composition onto the logical screen, restart points for stepping back, and the bounded frame store.
#include "imaging/io/oxframes.h"

#include <algorithm>
#include <cstring>

#include "imaging/io/oxreadprep.h"
#include "platform/gfx/SizeGuard.h"

namespace ox {

namespace {

// Pixels are BGRA words with alpha in the top byte, so shifting right by 24 yields the alpha.
constexpr uint32_t kAlphaShift = 24;
// Masks off the alpha byte and keeps blue, green and red; the clear colour is masked with it so
// that a cleared canvas has zero alpha.
constexpr uint32_t kColourBits = 0x00FFFFFFu;

uint32_t Alpha(uint32_t p) { return p >> kAlphaShift; }

// Straight-alpha "over": the frame's pixel s drawn on the canvas pixel d.
uint32_t Over(uint32_t s, uint32_t d) {
  const uint32_t sa = Alpha(s);
  // The two early returns cover full and zero source alpha. The zero case also keeps oa255 from
  // being zero when the canvas pixel is transparent too, since any sa of 1 or more makes oa255 at
  // least 255.
  if (sa == 255) return s;
  if (sa == 0) return d;
  const uint32_t da = Alpha(d);
  const uint32_t rest = da * (255 - sa);  // the canvas's share, in 255ths of 255ths
  const uint32_t oa255 = sa * 255 + rest;
  // The output alpha is oa255 divided by 255, rounded to the nearest value. For sa = 128 and da =
  // 255: rest = 32385, oa255 = 65025, alpha = 255.
  uint32_t out = ((oa255 + 127) / 255) << kAlphaShift;
  for (int shift = 0; shift < 24; shift += 8) {
    // Each colour channel is the alpha-weighted mean of source and canvas, rounded. For source
    // 200, canvas 0, sa = 128, da = 255: (200*128*255 + 32512) / 65025 = 100.
    const uint32_t c = (((s >> shift) & 255) * sa * 255 + ((d >> shift) & 255) * rest + oa255 / 2) / oa255;
    out |= std::min<uint32_t>(c, 255) << shift;
  }
  return out;
}

// The part of a frame's rectangle inside the canvas.
struct TClip {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // canvas coordinates, right and bottom exclusive
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// Clamps the frame's rectangle to the canvas, using 64-bit sums so that left + width cannot
// overflow. For left = -10, width = 30 and a canvas 20 wide: x0 = 0, x1 = 20.
TClip ClipOf(const TFrameInfo& f, int width, int height) {
  TClip c;
  c.x0 = std::clamp(f.left, 0, width);
  c.y0 = std::clamp(f.top, 0, height);
  c.x1 = int(std::clamp<int64_t>(int64_t(f.left) + f.width, 0, width));
  c.y1 = int(std::clamp<int64_t>(int64_t(f.top) + f.height, 0, height));
  return c;
}

// True when the frame's rectangle reaches every canvas edge. Parts outside the canvas count, so an
// oversized or shifted frame can still cover it.
bool CoversCanvas(const TFrameInfo& f, int width, int height) {
  return f.left <= 0 && f.top <= 0 && int64_t(f.left) + f.width >= width && int64_t(f.top) + f.height >= height;
}

}  // namespace

TFrameComposer::TFrameComposer(TFrameSource& source)
    : source_(source), width_(source.CanvasWidth()), height_(source.CanvasHeight()) {
  // For a canvas too large at 32 bits a pixel, width and height are set to zero. ComposeTo then
  // refuses every frame.
  if (!gfx::ImageSizeAllowed(width_, height_, 32)) width_ = height_ = 0;
}

int TFrameComposer::RestartPoint(int index) const {
  // Walks back from the asked frame, looking for the nearest frame that can be drawn on a freshly
  // cleared canvas and still give the same result.
  for (int k = index; k > 0; --k) {
    const TFrameInfo& f = source_.Info(k);
    const TFrameInfo& before = source_.Info(k - 1);
    // The frame before it leaves a clear canvas ...
    if (before.dispose == TFrameDispose::fdBackground && CoversCanvas(before, width_, height_)) return k;
    // ... or the frame hides whatever lies under it and leaves nothing of it for a later frame.
    if (CoversCanvas(f, width_, height_) && (f.opaque || f.blend == TFrameBlend::fbSource) &&
        (k == index || f.dispose != TFrameDispose::fdPrevious))
      return k;
  }
  // Frame 0 always starts from the clear canvas.
  return 0;
}

void TFrameComposer::Restart(int index) {
  // Fills the whole canvas with the clear colour at zero alpha. current_ is set to one before the
  // start so that the next Step draws frame `index`, and fresh_ keeps that Step from disposing a
  // frame that was never drawn.
  canvas_.assign(size_t(int64_t(width_) * height_), source_.ClearColour() & kColourBits);
  before_.clear();
  current_ = index - 1;
  fresh_ = true;
}

bool TFrameComposer::Step(std::string& reason) {
  const uint32_t clear = source_.ClearColour() & kColourBits;
  // The frame shown so far goes as its disposal says.
  if (!fresh_ && current_ >= 0) {
    const TFrameInfo& shown = source_.Info(current_);
    const TClip c = ClipOf(shown, width_, height_);
    // Background disposal clears only the clipped rectangle, row by row, to the clear colour.
    if (!c.Empty() && shown.dispose == TFrameDispose::fdBackground) {
      for (int y = c.y0; y < c.y1; ++y)
        std::fill_n(canvas_.data() + int64_t(y) * width_ + c.x0, c.x1 - c.x0, clear);
    } else if (!c.Empty() && shown.dispose == TFrameDispose::fdPrevious && !before_.empty()) {
      const int w = c.x1 - c.x0;
      for (int y = c.y0; y < c.y1; ++y)
        std::memcpy(canvas_.data() + int64_t(y) * width_ + c.x0, before_.data() + int64_t(y - c.y0) * w,
                    size_t(w) * 4);
    }
  }
  fresh_ = false;
  const int next = current_ + 1;
  const TFrameInfo& f = source_.Info(next);
  // A failed decode leaves current_ and the canvas as they are; ComposeTo then discards both.
  if (!source_.Decode(next, pixels_, reason)) return false;
  // A decoder that returns fewer or more pixels than the frame's rectangle is refused, because the
  // copies below index its rows by f.width.
  if (pixels_.width != f.width || pixels_.height != f.height ||
      pixels_.bgra.size() != size_t(int64_t(f.width) * f.height)) {
    reason = "the frame's pixels do not match its size";
    return false;
  }
  // current_ advances only once the frame's pixels are known to be good.
  current_ = next;
  const TClip c = ClipOf(f, width_, height_);
  // before_ always describes the frame now being drawn, so a stale save is never restored.
  before_.clear();
  // A frame wholly off the canvas draws nothing, but it still counts as the current frame.
  if (c.Empty()) return true;
  const int w = c.x1 - c.x0;
  // For "previous" disposal, the part of the canvas about to be covered is saved first, so the
  // next Step can put it back.
  if (f.dispose == TFrameDispose::fdPrevious) {
    before_.resize(size_t(int64_t(w) * (c.y1 - c.y0)));
    for (int y = c.y0; y < c.y1; ++y)
      std::memcpy(before_.data() + int64_t(y - c.y0) * w, canvas_.data() + int64_t(y) * width_ + c.x0, size_t(w) * 4);
  }
  for (int y = c.y0; y < c.y1; ++y) {
    // The source row and column are offsets into the frame's own pixels. For f.left = -5 the copy
    // starts 5 pixels into each frame row, where the canvas begins.
    const uint32_t* src = pixels_.bgra.data() + int64_t(y - f.top) * f.width + (c.x0 - f.left);
    uint32_t* dst = canvas_.data() + int64_t(y) * width_ + c.x0;
    // Source blending copies pixels with their alpha. Over blending mixes each pixel into the
    // canvas.
    if (f.blend == TFrameBlend::fbSource)
      std::memcpy(dst, src, size_t(w) * 4);
    else
      for (int x = 0; x < w; ++x) dst[x] = Over(src[x], dst[x]);
  }
  return true;
}

bool TFrameComposer::ComposeTo(int index, TComposedFrame& out, std::string& reason) {
  if (index < 0 || index >= source_.FrameCount()) {
    reason = "there is no frame " + std::to_string(index + 1);
    return false;
  }
  if (width_ == 0) {
    reason = "the picture is larger than this program reads";
    return false;
  }
  const int start = RestartPoint(index);
  // Stepping forward is reused only when the canvas lies between the restart point and the target.
  // For a restart point of 5 and a target of 7, a current frame of 6 steps once, while a current
  // frame of 2 restarts at 5.
  if (current_ > index || current_ < start - 1 || canvas_.empty()) Restart(start);
  while (current_ < index)
    if (!Step(reason)) {
      // The canvas is half way between two frames: start afresh next time.
      canvas_.clear();
      current_ = -1;
      return false;
    }
  out.index = index;
  out.width = width_;
  out.height = height_;
  // The caller receives a copy, so later steps do not change a frame already handed out.
  out.bgra = canvas_;
  return true;
}

TFrameSequence::TFrameSequence(std::unique_ptr<TFrameSource> source, int64_t budgetBytes)
    : source_(std::move(source)), composer_(*source_), budget_(budgetBytes) {}

const TComposedFrame* TFrameSequence::Frame(int index, std::string& reason) {
  // Linear search of the store; a hit moves to the front as the most recently used.
  for (auto it = cache_.begin(); it != cache_.end(); ++it)
    if (it->index == index) {
      cache_.splice(cache_.begin(), cache_, it);
      return &cache_.front();
    }
  TComposedFrame frame;
  if (!composer_.ComposeTo(index, frame, reason)) return nullptr;
  cachedBytes_ += frame.Bytes();
  cache_.push_front(std::move(frame));
  // Least recently used frames are dropped while over budget, but the newest always stays, so the
  // returned pointer is valid even when one frame exceeds the whole budget.
  while (cache_.size() > 1 && cachedBytes_ > budget_) {
    cachedBytes_ -= cache_.back().Bytes();
    cache_.pop_back();
  }
  return &cache_.front();
}

// Colour bytes go to a 24-bit DIB. The alpha goes to the mask only when some pixel is not fully
// opaque.
void TFrameSequence::ToPicture(const TComposedFrame& frame, gfx::TDib& dib, TOXMask& mask) {
  const int w = frame.width, h = frame.height;
  PrepareDib(dib, w, h, gfx::TPixelFormat::pf24bit);
  bool opaque = true;
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = frame.bgra.data() + int64_t(y) * w;
    uint8_t* dst = dib.ScanLine(y);
    for (int x = 0; x < w; ++x, dst += 3) {
      const uint32_t p = src[x];
      // The word's low byte is blue, so the DIB's byte order is blue, green, red.
      dst[0] = uint8_t(p);
      dst[1] = uint8_t(p >> 8);
      dst[2] = uint8_t(p >> 16);
      opaque = opaque && Alpha(p) == 255;
    }
  }
  if (opaque) {
    // Every pixel had alpha 255, so a full mask stands in for a plane of 255s.
    mask.AllocateFull(w, h);
    return;
  }
  mask.Allocate(w, h, 8);
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = frame.bgra.data() + int64_t(y) * w;
    uint8_t* m = mask.Row(y);
    for (int x = 0; x < w; ++x) m[x] = uint8_t(Alpha(src[x]));
  }
  // The mask's extent is set to the whole picture, and Full is cleared so its data is used.
  mask.X1 = 0;
  mask.Y1 = 0;
  mask.X2 = w - 1;
  mask.Y2 = h - 1;
  mask.Full = false;
}

}  // namespace ox
