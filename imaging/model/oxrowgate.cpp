// The row hand-over between a decoding and an encoding thread.
#include "imaging/model/oxrowgate.h"

#include <algorithm>

namespace ox {

void TRowGate::Publish(int64_t rows, int64_t total) {
  if (total <= 0) return;
  {
    std::lock_guard lock(mutex_);
    if (ended_ || spoilt_) return;
    bool wake = false;
    if (!opened_) {
      if (OnOpen) OnOpen();
      opened_ = wake = true;
      total_ = total;
    } else if (total != total_) {
      spoilt_ = wake = true;  // a second picture in the same call is not what the encoder started on
    }
    if (!spoilt_) done_ = std::max(done_, std::min(rows, total_ - 1));
    // The encoder is woken only for the rows it waits for: waking it for every row would cost more than rows.
    if (!wanted_.empty() && done_ >= *wanted_.begin()) wake = true;
    if (!wake) return;
  }
  changed_.notify_all();
}

void TRowGate::Spoil() {
  std::unique_lock lock(mutex_);
  spoilt_ = true;
  changed_.notify_all();
  changed_.wait(lock, [&] { return !inside_; });
}

void TRowGate::Finish(bool whole) {
  {
    std::lock_guard lock(mutex_);
    if (whole && opened_ && !spoilt_ && !ended_) done_ = total_;
    else if (opened_) spoilt_ = spoilt_ || !whole;
    ended_ = true;
  }
  changed_.notify_all();
}

bool TRowGate::AwaitOpen() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return opened_ || ended_ || spoilt_; });
  inside_ = opened_ && !spoilt_;
  return inside_;
}

void TRowGate::Leave() {
  {
    std::lock_guard lock(mutex_);
    inside_ = false;
  }
  changed_.notify_all();
}

bool TRowGate::Await(int64_t rows) {
  std::unique_lock lock(mutex_);
  const auto want = wanted_.insert(rows);
  changed_.wait(lock, [&] { return spoilt_ || done_ >= rows || ended_; });
  wanted_.erase(want);
  return !spoilt_ && opened_ && done_ >= rows;
}

bool TRowGate::Spoilt() const {
  std::lock_guard lock(mutex_);
  return spoilt_;
}

}  // namespace ox
