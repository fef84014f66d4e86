// TFramePlayer: which frame of an animated picture the main window shows, and when the next one is due.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "imaging/io/oxframes.h"

namespace app {

class TFramePlayer {
 public:
  // Milliseconds of a steady clock; the tests give their own.
  using TClock = std::function<int64_t()>;
  // Frames that fell behind by more than this are not caught up: the film goes on from now (a stalled
  // machine, a modal dialog).
  static constexpr int64_t kMaxLagMs = 1000;

  TFramePlayer(std::unique_ptr<ox::TFrameSequence> frames, TClock clock);

  int FrameCount() const { return frames_->FrameCount(); }
  int Shown() const { return shown_; }
  bool Playing() const { return playing_; }
  ox::TFrameSequence& Frames() { return *frames_; }

  // Starting shows the current frame for its full delay.
  void Play();
  void Pause() { playing_ = false; }
  // Pauses and shows the frame `delta` away, wrapping round.
  void Step(int delta);
  // Moves on by every frame whose time has passed; true when the shown frame changed.
  bool Advance();
  // Milliseconds until the next frame is due, never below 0; -1 while paused.
  int64_t MsToNextFrame() const;
  // The shown frame composed, or null (with the reason).
  const ox::TComposedFrame* ShownFrame(std::string& reason) { return frames_->Frame(shown_, reason); }

 private:
  int64_t DelayOf(int frame) const { return ox::PlaybackDelay(frames_->Info(frame).delayMs); }

  std::unique_ptr<ox::TFrameSequence> frames_;
  TClock clock_;
  int shown_ = 0;
  bool playing_ = false;
  int64_t dueAt_ = 0;  // when the shown frame's time ends
};

}  // namespace app
