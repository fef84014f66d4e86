// Grid playback: the entries shown in turn in single display, each for its own frame delay.
#include <algorithm>

#include "imaging/view/OrvexMEntry.h"
#include "imaging/view/OrvexMView.h"

namespace ox {

namespace {
// Floor for the frame timer, so an entry whose delay is 0 or negative still stays on screen 10 ms
// before the next step.
constexpr int kMinFrameDelayMs = 10;
}  // namespace

void TOrvexMView::SetDisplayMode(TOXMDisplayMode m) {
  // Playback forces single display, so a mode set now is only remembered and SetAnimating(false)
  // applies it.
  if (animating_) {
    savedDisplayMode_ = m;
    return;
  }
  displayMode_ = m;
  UpdateLayout();
}

void TOrvexMView::SetAnimating(bool on) {
  if (on == animating_ || destroying_) return;
  if (on) {
    savedDisplayMode_ = displayMode_;
    savedIndex_ = selected_;
    ClearSelection();
  }
  animating_ = on;
  // Starting shows the first entry at once; stopping also runs a step, which then only stops the
  // timer.
  PlaybackStep();
  if (!on) {
    frameTimer_.stop();
    displayMode_ = savedDisplayMode_;
    UpdateLayout();
    SetSelectedIndex(savedIndex_);
  }
}

void TOrvexMView::PlaybackStep() {
  // stepRunning_ keeps a repaint or layout that calls back in from starting a second step inside
  // this one.
  if (stepRunning_ || destroying_) return;
  stepRunning_ = true;
  frameTimer_.stop();
  if (animating_ && EntryCount() > 0) {
    if (displayMode_ != mdSingle) {
      displayMode_ = mdSingle;
      UpdateLayout();
    }
    shownFrame_ = SingleIndex();
    const int delay = std::max(entries_[size_t(shownFrame_)]->frameDelay, kMinFrameDelayMs);
    repaint();
    // The entry just painted decides what comes next: with 3 entries, frame 2 wraps to 0 and
    // subscribers learn that a loop ended.
    if (shownFrame_ == EntryCount() - 1) {
      shownFrame_ = 0;
      NotifySubscribers();
    } else {
      ++shownFrame_;
    }
    frameTimer_.start(delay);
  }
  stepRunning_ = false;
}

}  // namespace ox
