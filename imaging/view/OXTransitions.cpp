// TOXTransitionEffects: frame composition of the 30 effects and the clock that drives them.
#include "imaging/view/OXTransitions.h"

#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "imaging/model/Rounding.h"
#include "imaging/view/OrvexView.h"

namespace ox {

namespace {

constexpr gfx::TColor kLineColour = 255;  // red

uint32_t SteadyMilliseconds() {
  using namespace std::chrono;
  // Truncated to 32 bits; Tick subtracts in unsigned arithmetic, so a wrap between the start and
  // now still gives the right elapsed time.
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// (a * b) shr 10 of non-negative values.
int Scale10(int64_t a, int64_t b) { return int((a * b) >> 10); }

}  // namespace

TOXTransitionEffects::TOXTransitionEffects(TOrvexView* view)
    : view_(view),
      start_(1, 1, gfx::TPixelFormat::pf24bit),
      end_(1, 1, gfx::TPixelFormat::pf24bit),
      frame_(1, 1, gfx::TPixelFormat::pf24bit),
      random_(std::random_device{}()) {
  // The steady clock is the default; a test may replace Clock after construction.
  Clock = SteadyMilliseconds;
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
}

// Caches a pointer to every row of the start and end pictures; it has to run again whenever those
// pictures are reassigned, as SetSize and Stop do.
void TOXTransitionEffects::BuildRows() {
  auto build = [this](gfx::TDib& d, std::vector<uint8_t*>& rows) {
    rows.resize(size_t(height_));
    for (int y = 0; y < height_; ++y) rows[size_t(y)] = d.ScanLine(y);
  };
  build(start_, startRows_);
  build(end_, endRows_);
}

void TOXTransitionEffects::SetSize(int width, int height) {
  Stop();
  // Sizes below 1 are raised to 1, so every picture has at least one row and one column.
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  for (gfx::TDib* d : {&start_, &end_, &frame_}) *d = gfx::TDib(width_, height_, gfx::TPixelFormat::pf24bit);
  BuildRows();
}

void TOXTransitionEffects::Run(bool updateAfter) {
  if (Transition == oxttNone) return;
  // A restart during a run first closes the update block the previous run opened, keeping Begin
  // and End paired.
  if (running_ && view_) view_->EndUpdateBlockQuiet();
  updateAfter_ = updateAfter;
  running_ = true;
  progress_ = 0;
  drawnCount_ = 0;
  // A 1x1 size, which is the state after Stop or before SetSize, has nothing to animate: the run
  // ends at once without an update block or timer.
  if (width_ <= 1 && height_ <= 1) {
    running_ = false;
    return;
  }
  if (view_) view_->BeginUpdateBlock();
  // StartPicture and EndPicture hand out references, so a caller may have assigned new pictures;
  // the row tables are rebuilt from what is there now.
  BuildRows();
  // The frame starts as the start picture; the wipes and random effects draw only the end
  // picture's part on top of it.
  std::memcpy(frame_.Bits(), start_.Bits(), start_.ByteSize());
  startTick_ = Clock();
  // One frame per screen refresh; how many there are does not change how long the transition takes.
  int interval = 16;
  if (view_ && view_->screen() && view_->screen()->refreshRate() > 0)
    interval = std::max(1, int(1000 / view_->screen()->refreshRate()));
  timer_.start(interval);
}

void TOXTransitionEffects::Stop() {
  // Whatever the effect is now: it may have been switched off during the run.
  if (!running_) return;
  timer_.stop();
  running_ = false;
  // All three pictures shrink to 1x1 after a run, so another Run needs SetSize first or it ends at
  // once.
  width_ = height_ = 1;
  for (gfx::TDib* d : {&start_, &end_, &frame_}) *d = gfx::TDib(1, 1, gfx::TPixelFormat::pf24bit);
  BuildRows();
  if (view_) {
    view_->EndUpdateBlockQuiet();
    if (updateAfter_) view_->UpdateLayout();
  }
  // OnFinished comes last, after the view has left its update block and, when asked, laid itself
  // out again.
  if (OnFinished) OnFinished();
}

void TOXTransitionEffects::Tick() {
  if (!running_) return;
  ComposeFrame(progress_);
  if (view_) view_->ShowTransitionFrame(frame_);
  const uint32_t elapsed = Clock() - startTick_;
  // A duration of 0 or less ends at once; the view's repaint then shows the end picture.
  if (Duration <= 0 || elapsed >= uint32_t(Duration)) {
    Stop();
    return;
  }
  // Progress for the next tick is set after this frame is shown, so each frame lags the clock by
  // one interval; Duration 1000 and elapsed 250 give 256, capped at 1024.
  progress_ = int(std::min<int64_t>(Trunc(double(elapsed) / Duration * kProgressFull), kProgressFull));
}

// ---------------------------------------------------------------- drawing helpers

void TOXTransitionEffects::CopyBlock(const gfx::TDib& src, int x, int y, int w, int h) {
  // The block is clipped to the frame, with 64-bit sums so that x + w cannot overflow; pixels keep
  // the same position as in src.
  const int x1 = std::max(x, 0), y1 = std::max(y, 0);
  const int x2 = int(std::min<int64_t>(int64_t(x) + w, width_)), y2 = int(std::min<int64_t>(int64_t(y) + h, height_));
  if (x1 >= x2 || y1 >= y2) return;
  for (int r = y1; r < y2; ++r) std::memcpy(frame_.ScanLine(r) + size_t(x1) * 3, src.ScanLine(r) + size_t(x1) * 3, size_t(x2 - x1) * 3);
}

void TOXTransitionEffects::DrawAt(const gfx::TDib& src, int x, int y) {
  // Places all of src with its top-left at (x, y), clipped; with x = -100, frame column 0 gets src
  // column 100.
  const int x1 = std::max(x, 0), x2 = std::min(x + width_, width_);
  const int y1 = std::max(y, 0), y2 = std::min(y + height_, height_);
  if (x1 >= x2 || y1 >= y2) return;
  for (int r = y1; r < y2; ++r)
    std::memcpy(frame_.ScanLine(r) + size_t(x1) * 3, src.ScanLine(r - y) + size_t(x1 - x) * 3, size_t(x2 - x1) * 3);
}

void TOXTransitionEffects::RedColumn(int x) {
  if (x < 0 || x >= width_) return;
  for (int r = 0; r < height_; ++r) {
    uint8_t* p = frame_.ScanLine(r) + size_t(x) * 3;
    // Rows hold 3 bytes a pixel in blue, green, red order.
    p[0] = gfx::BlueOf(kLineColour), p[1] = gfx::GreenOf(kLineColour), p[2] = gfx::RedOf(kLineColour);
  }
}

void TOXTransitionEffects::RedRow(int y) {
  if (y < 0 || y >= height_) return;
  uint8_t* p = frame_.ScanLine(y);
  for (int x = 0; x < width_; ++x, p += 3)
    p[0] = gfx::BlueOf(kLineColour), p[1] = gfx::GreenOf(kLineColour), p[2] = gfx::RedOf(kLineColour);
}

void TOXTransitionEffects::SplitColumns(const gfx::TDib& left, int la, const gfx::TDib& right, int ra, int c) {
  // Only c is clamped; each effect passes offsets that keep both copies within a row, so la + c
  // and ra + width_ - c never exceed width_.
  c = std::clamp(c, 0, width_);
  for (int r = 0; r < height_; ++r) {
    uint8_t* d = frame_.ScanLine(r);
    std::memcpy(d, left.ScanLine(r) + size_t(la) * 3, size_t(c) * 3);
    std::memcpy(d + size_t(c) * 3, right.ScanLine(r) + size_t(ra) * 3, size_t(width_ - c) * 3);
  }
}

void TOXTransitionEffects::SplitRows(const gfx::TDib& top, int ta, const gfx::TDib& bottom, int ba, int r) {
  // Rows [0, r) come from `top` starting at row ta, the rest from `bottom` starting at row ba;
  // only r is clamped, and the effects pass offsets that stay in range.
  r = std::clamp(r, 0, height_);
  const size_t bytes = size_t(width_) * 3;
  for (int y = 0; y < r; ++y) std::memcpy(frame_.ScanLine(y), top.ScanLine(ta + y), bytes);
  for (int y = r; y < height_; ++y) std::memcpy(frame_.ScanLine(y), bottom.ScanLine(ba + y - r), bytes);
}

// ---------------------------------------------------------------- effects

void TOXTransitionEffects::ComposeFrame(int p) {
  p = std::clamp(p, 0, kProgressFull);
  const int q = kProgressFull - p, W = width_, H = height_;
  const size_t frameBytes = frame_.ByteSize();
  // Effects that redraw their whole revealed area each tick only reset to the start picture at p =
  // 0, relying on the frame kept from the tick before.
  auto startOver = [&] {
    if (p == 0) std::memcpy(frame_.Bits(), start_.Bits(), frameBytes);
  };
  // Each channel = (start ws + end we + background wb) shr 10, two of the weights non-zero.
  auto mix = [&](int ws, int we, int wb) {
    // The background term is weighted once per call; at most 255 x 1024, which fits an int.
    const int bg[3] = {gfx::BlueOf(Background) * wb, gfx::GreenOf(Background) * wb, gfx::RedOf(Background) * wb};
    for (int y = 0; y < H; ++y) {
      const uint8_t* s = start_.ScanLine(y);
      const uint8_t* e = end_.ScanLine(y);
      uint8_t* d = frame_.ScanLine(y);
      for (int i = 0; i < W * 3; i += 3)
        for (int c = 0; c < 3; ++c) d[i + c] = uint8_t((s[i + c] * ws + e[i + c] * we + bg[c]) >> 10);
    }
  };
  auto centreRect = [&](int k, int& x, int& y, int& w, int& h) {
    // A rectangle of k/1024 of each side, centred: W = 800 and k = 512 give x = 200 and w = 400.
    x = W / 2 - Scale10(k, W / 2);
    y = H / 2 - Scale10(k, H / 2);
    w = Scale10(k, W);
    h = Scale10(k, H);
  };
  switch (Transition) {
    case oxttNone: break;
    case oxttCrossDissolve: mix(q, p, 0); break;
    case oxttFadeOut: mix(q, 0, p); break;
    case oxttFadeIn: mix(0, p, q); break;
    case oxttFadeOutIn:
      // The first half fades the start picture into the background and the second half fades the
      // background into the end picture; p = 256 gives start 512 and background 512, and p = 768
      // gives end 512 and background 512.
      if (p < 512) mix(kProgressFull - 2 * p, 0, 2 * p);
      else mix(0, 2 * p - kProgressFull, 2 * kProgressFull - 2 * p);
      break;
    case oxttLeftRight1:
    case oxttLeftRight2:
      startOver();
      CopyBlock(end_, 0, 0, Scale10(p, W), H);
      if (Transition == oxttLeftRight2) RedColumn(Scale10(p, W));
      break;
    case oxttRightLeft1:
    case oxttRightLeft2: {
      startOver();
      // The revealed strip of the end picture grows leftwards from the right edge; its left edge
      // is W x q / 1024, rounded.
      const int x = int(Round(double(W) * q / 1024));
      CopyBlock(end_, x, 0, int(Round(double(p) * W / 1024)), H);
      if (Transition == oxttRightLeft2) RedColumn(x);
      break;
    }
    case oxttUpDown1:
    case oxttUpDown2: {
      startOver();
      const int h = int(Round(double(p) * H / 1024));
      CopyBlock(end_, 0, 0, W, h);
      if (Transition == oxttUpDown2) RedRow(h);
      break;
    }
    case oxttDownUp1:
    case oxttDownUp2: {
      startOver();
      const int y = int(Round(double(H) * q / 1024));
      CopyBlock(end_, 0, y, W, int(Round(double(p) * H / 1024)));
      if (Transition == oxttDownUp2) RedRow(y);
      break;
    }
    // The whole end picture slides in from a corner, offset by q/1024 of each side, and reaches
    // (0, 0) at p = 1024.
    case oxttFromUpLeft: startOver(); DrawAt(end_, -Scale10(q, W), -Scale10(q, H)); break;
    case oxttFromUpRight: startOver(); DrawAt(end_, Scale10(q, W), -Scale10(q, H)); break;
    case oxttFromBottomLeft: startOver(); DrawAt(end_, -Scale10(q, W), Scale10(q, H)); break;
    case oxttFromBottomRight: startOver(); DrawAt(end_, Scale10(q, W), Scale10(q, H)); break;
    case oxttMoveLeftRight1: {
      const int c = Scale10(p, W);
      // The end picture's rightmost c columns enter on the left while the start picture is pushed
      // right by c.
      SplitColumns(end_, W - c, start_, 0, c);
      break;
    }
    // The end picture stays in place and is uncovered from the left as the start picture is pushed
    // right.
    case oxttMoveLeftRight2: SplitColumns(end_, 0, start_, 0, Scale10(p, W)); break;
    case oxttMoveRightLeft1: {
      const int c = Scale10(q, W);
      SplitColumns(start_, W - c, end_, 0, c);
      break;
    }
    case oxttMoveRightLeft2: {
      const int c = Scale10(q, W);
      SplitColumns(start_, 0, end_, 0, c);
      break;
    }
    case oxttMoveUpDown1: {
      const int r = Scale10(p, H);
      SplitRows(end_, H - r, start_, 0, r);
      break;
    }
    case oxttMoveUpDown2: SplitRows(end_, 0, start_, 0, Scale10(p, H)); break;
    case oxttMoveDownUp1: {
      const int r = Scale10(q, H);
      SplitRows(start_, H - r, end_, 0, r);
      break;
    }
    case oxttMoveDownUp2: {
      const int r = Scale10(q, H);
      SplitRows(start_, H - r, end_, r, r);
      break;
    }
    case oxttRandomPoints:
    case oxttRandomBoxes: {
      if (p == 0) {
        std::memcpy(frame_.Bits(), start_.Bits(), frameBytes);
        drawnCount_ = 0;
        break;
      }
      const double per = Transition == oxttRandomPoints ? double(W) : double((int64_t(W) * H) / 64);
      // The element count grows with p squared: n = p x per x p / (180 x 1024); for 640 points a
      // row at p = 512 this is 910, and at p = 1024 it is 3641, about 5.7 x W.
      const int64_t n = Round(p * per * (p / 180.0) / 1024);
      // Only elements beyond those already drawn are added; drawnCount_ never drops here, so a
      // lower p draws nothing new.
      const int64_t d = std::max<int64_t>(n - drawnCount_, 0);
      drawnCount_ = std::max(drawnCount_, n);
      std::uniform_int_distribution<int> col(0, W - 1), row(0, H - 1);
      // For points, n counts points per row: every row gets d random columns copied from the end
      // picture.
      if (Transition == oxttRandomPoints) {
        for (int y = 0; y < H; ++y) {
          const uint8_t* e = end_.ScanLine(y);
          uint8_t* f = frame_.ScanLine(y);
          for (int64_t i = 0; i < d; ++i) {
            const int x = col(random_);
            std::memcpy(f + size_t(x) * 3, e + size_t(x) * 3, 3);
          }
        }
      } else {
        for (int64_t i = 0; i < d; ++i) {
          // Clearing the low three bits snaps each box to the 8-pixel grid.
          const int x = col(random_) & ~7, y = row(random_) & ~7;
          CopyBlock(end_, x, y, 8, 8);
        }
      }
      break;
    }
    case oxttCenter1: {
      startOver();
      int x, y, w, h;
      centreRect(p, x, y, w, h);
      CopyBlock(end_, x, y, w, h);
      break;
    }
    case oxttCenter2: {
      // The end picture fills the frame, and a shrinking centred rectangle of the start picture is
      // copied over it.
      std::memcpy(frame_.Bits(), end_.Bits(), frameBytes);
      int x, y, w, h;
      centreRect(q, x, y, w, h);
      CopyBlock(start_, x, y, w, h);
      break;
    }
    case oxttCenterZoom1:
    case oxttCenterZoom2: {
      const bool one = Transition == oxttCenterZoom1;
      if (one) startOver();
      else std::memcpy(frame_.Bits(), end_.Bits(), frameBytes);
      int x, y, w, h;
      // The whole other picture is scaled into the centred rectangle, which grows for Zoom1 and
      // shrinks for Zoom2.
      centreRect(one ? p : q, x, y, w, h);
      // At the extremes the rectangle may have zero width or height; drawing is then skipped.
      if (w > 0 && h > 0) {
        gfx::TCanvas& canvas = frame_.Canvas();
        canvas.StretchMode = gfx::TStretchMode::smDefault;
        canvas.StretchDraw({x, y, x + w, y + h}, one ? end_ : start_);
      }
      break;
    }
  }
}

}  // namespace ox
