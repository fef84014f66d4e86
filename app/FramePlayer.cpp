// The main window's frame clock: each frame held for its playback delay, looping, stepping when paused.
#include "app/FramePlayer.h"

#include <algorithm>

namespace app {

TFramePlayer::TFramePlayer(std::unique_ptr<ox::TFrameSequence> frames, TClock clock)
    : frames_(std::move(frames)), clock_(std::move(clock)) {}

void TFramePlayer::Play() {
  if (FrameCount() < 2) return;
  playing_ = true;
  dueAt_ = clock_() + DelayOf(shown_);
}

void TFramePlayer::Step(int delta) {
  playing_ = false;
  const int n = FrameCount();
  if (n > 0) shown_ = ((shown_ + delta) % n + n) % n;
}

bool TFramePlayer::Advance() {
  if (!playing_) return false;
  const int64_t now = clock_();
  if (now < dueAt_) return false;
  const int n = FrameCount();
  if (now - dueAt_ > kMaxLagMs) {
    shown_ = (shown_ + 1) % n;
    dueAt_ = now + DelayOf(shown_);
    return true;
  }
  // Every delay is at least kMinFrameDelayMs, so this ends within kMaxLagMs / 10 turns.
  while (now >= dueAt_) {
    shown_ = (shown_ + 1) % n;
    dueAt_ += DelayOf(shown_);
  }
  return true;
}

int64_t TFramePlayer::MsToNextFrame() const {
  if (!playing_) return -1;
  return std::max<int64_t>(0, dueAt_ - clock_());
}

}  // namespace app
