// TOXPreviewLoader: the last picture asked for, decoded on the pool and delivered on the user-interface thread.
#include "imaging/view/OXPreviewLoader.h"

namespace ox {

namespace {

// How often the user-interface thread looks for a finished decode while one is pending.
constexpr int kDeliverIntervalMs = 15;

}  // namespace

TOXPreviewLoader::TOXPreviewLoader(TOXThreadPool* pool) : pool_(pool ? pool : &TOXThreadPool::Instance()) {
  timer_.setInterval(kDeliverIntervalMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Deliver(); });
}

// Waits until no submitted task still runs, so none outlives the loader.
TOXPreviewLoader::~TOXPreviewLoader() {
  Cancel();
  std::unique_lock lock(shared_->mutex);
  shared_->finished.wait(lock, [this] { return shared_->running == 0; });
}

// Cancel first makes any earlier decode's result unwanted, so only the latest request can be
// delivered. Its generation is read under the lock.
void TOXPreviewLoader::Load(const TThumbRequest& request) {
  Cancel();
  request_ = request;
  std::shared_ptr<Shared> shared = shared_;
  uint64_t generation = 0;
  {
    std::lock_guard lock(shared->mutex);
    generation = shared->generation;
    ++shared->running;
  }
  // The task keeps its own reference to the shared state. It stores its result only if no Cancel
  // or delivery has happened since, but always lowers the running count and wakes any waiter.
  task_ = pool_->Submit([shared, generation, request] {
    TThumbResult result = LoadThumbnail(request);
    std::lock_guard lock(shared->mutex);
    if (shared->generation == generation) {
      shared->result = std::move(result);
      shared->arrived = true;
    }
    --shared->running;
    shared->finished.notify_all();
  });
  busy_ = true;
  timer_.start();
}

void TOXPreviewLoader::Cancel() {
  std::lock_guard lock(shared_->mutex);
  // A decode that already runs finishes unseen: its generation is no longer the current one.
  ++shared_->generation;
  shared_->arrived = false;
  shared_->result = {};
  // A task the pool removed before it started never lowers the count itself, so the count is
  // lowered here.
  if (task_ != 0 && pool_->Cancel(task_)) --shared_->running;
  task_ = 0;
  busy_ = false;
  timer_.stop();
}

bool TOXPreviewLoader::Deliver() {
  TThumbResult result;
  {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->arrived) return false;
    shared_->arrived = false;
    result = std::move(shared_->result);
    ++shared_->generation;
  }
  task_ = 0;
  busy_ = false;
  timer_.stop();
  // The callback runs outside the lock, so it may call Load again.
  if (OnLoaded) OnLoaded(request_, result);
  return true;
}

// Blocks until the result has arrived or nothing is running, then delivers at once instead of
// waiting for the timer.
void TOXPreviewLoader::Finish() {
  if (!busy_) return;
  {
    std::unique_lock lock(shared_->mutex);
    shared_->finished.wait(lock, [this] { return shared_->arrived || shared_->running == 0; });
  }
  Deliver();
}

}  // namespace ox
