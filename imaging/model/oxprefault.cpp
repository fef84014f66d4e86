// Faulting a fresh picture's pages in ahead of its decoder, on a worker of the pool.
#include "imaging/model/oxprefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "imaging/model/oxthreadpool.h"

namespace ox {

namespace {

// Below this a decoder is done before a worker has started.
constexpr size_t kWorthFrom = size_t(16) << 20;
// Faulted in per call, so that a stop is seen soon.
constexpr size_t kChunk = size_t(2) << 20;

}  // namespace

struct TPrefault::TState {
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  TOXThreadPool::TTaskId task = 0;
};

TPrefault::TPrefault(uint8_t* data, size_t size) {
#ifdef MADV_POPULATE_WRITE
  const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) / page * page;
  if (size < kWorthFrom || end <= begin || TOXThreadPool::Instance().ThreadCount() < 2) return;
  state_ = std::make_shared<TState>();
  // The worker holds the state, not this object: it may still be finishing its last chunk when we end.
  state_->task = TOXThreadPool::Instance().Submit([s = state_, begin, end] {
    // Populating writes no byte: pages the decoder has written meanwhile keep what it wrote.
    for (uintptr_t at = begin; at < end && !s->stop.load(std::memory_order_relaxed); at += kChunk)
      if (::madvise(reinterpret_cast<void*>(at), std::min<uintptr_t>(kChunk, end - at), MADV_POPULATE_WRITE) != 0)
        break;  // a kernel without it, or no memory left: the decoder's own writes fault as usual
    std::lock_guard lock(s->mutex);
    s->done = true;
    s->ended.notify_all();
  });
#else
  (void)data;
  (void)size;
#endif
}

TPrefault::~TPrefault() {
  if (!state_) return;
  state_->stop.store(true, std::memory_order_relaxed);
  if (TOXThreadPool::Instance().Cancel(state_->task)) return;  // never started
  std::unique_lock lock(state_->mutex);
  state_->ended.wait(lock, [&] { return state_->done; });
}

}  // namespace ox
