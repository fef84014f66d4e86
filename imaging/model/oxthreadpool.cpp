// The worker pool: priority queue of droppable tasks and the banded parallel-for.
#include "imaging/model/oxthreadpool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

namespace ox {

namespace {

// Upper bound shared by the VANTREL_THREADS check and the constructor's clamp.
constexpr int kMaxThreads = 256;
// Bands per thread: enough to even out uneven rows, few enough to keep the hand-over cheap.
constexpr int kBandsPerThread = 4;
// Helpers of ParallelFor get this priority so Submit puts them ahead of ordinary tasks, which
// default to priority 0.
constexpr int kParallelPriority = 1 << 30;

// Below this many pixels the hand-over to the workers costs about what the split saves.
constexpr int64_t kMinSplitWork = int64_t(1) << 16;

// Worker index of the current thread, set once by WorkerLoop. It stays -1 on any thread outside a
// pool, which is how ParallelFor tells a worker from an outside caller.
thread_local int tlsWorker = -1;

// Set only while a TScopedPool lives; the release store pairs with the acquire load in Instance().
std::atomic<TOXThreadPool*> scopedPool{nullptr};
std::atomic<bool> splitAll{false};

}  // namespace

int TOXThreadPool::DefaultThreadCount() {
  // "8" is taken. "8x", "", "0" and "300" fall through to the hardware count, since strtol must
  // consume the whole string and the value must lie in 1..256.
  if (const char* env = std::getenv("VANTREL_THREADS")) {
    char* end = nullptr;
    const long n = std::strtol(env, &end, 10);
    if (end != env && *end == '\0' && n >= 1 && n <= kMaxThreads) return int(n);
  }
  const unsigned hw = std::thread::hardware_concurrency();
  // hardware_concurrency may report 0 when it cannot tell; that case gives one worker.
  return hw == 0 ? 1 : int(std::min<unsigned>(hw, kMaxThreads));
}

TOXThreadPool& TOXThreadPool::Instance() {
  if (TOXThreadPool* scoped = scopedPool.load(std::memory_order_acquire)) return *scoped;
  // Built at the first call made without a scoped pool; a scoped pool later shadows it but never
  // replaces it.
  static TOXThreadPool pool(DefaultThreadCount());
  return pool;
}

bool TOXThreadPool::WorthSplitting(int64_t work) {
  // With kMinSplitWork at 65536, a 256×256 picture splits and a 255×256 one does not unless
  // splitAll is set. Zero or negative work never splits.
  return work >= kMinSplitWork || (work > 0 && splitAll.load(std::memory_order_relaxed));
}

TOXThreadPool::TScopedPool::TScopedPool(int threads, bool all) : pool_(std::make_unique<TOXThreadPool>(threads)) {
  splitAll.store(all, std::memory_order_relaxed);
  scopedPool.store(pool_.get(), std::memory_order_release);
}

TOXThreadPool::TScopedPool::~TScopedPool() {
  scopedPool.store(nullptr, std::memory_order_release);
  splitAll.store(false, std::memory_order_relaxed);
}

int TOXThreadPool::CurrentWorker() { return tlsWorker; }

TOXThreadPool::TOXThreadPool(int threads) {
  // 0 or a negative count gives one worker; 1000 gives 256.
  threads = std::clamp(threads, 1, kMaxThreads);
  workers_.reserve(size_t(threads));
  for (int i = 0; i < threads; ++i) workers_.emplace_back([this, i] { WorkerLoop(i); });
}

TOXThreadPool::~TOXThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Queued tasks are dropped without running; tasks already running finish before the joins
    // below return.
    queue_.clear();
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
}

void TOXThreadPool::WorkerLoop(int index) {
  tlsWorker = index;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Task task = std::move(queue_.front());
    queue_.pop_front();
    // running_ counts tasks that have been popped but not finished, so WaitIdle does not treat an
    // empty queue as idle while a task still runs.
    ++running_;
    lock.unlock();
    task.run();
    task.run = nullptr;  // the task's captures die outside the lock, before the pool counts it done
    lock.lock();
    --running_;
    // Only the task that finishes with nothing running and nothing queued wakes WaitIdle.
    if (running_ == 0 && queue_.empty()) idle_.notify_all();
  }
}

TOXThreadPool::TTaskId TOXThreadPool::Submit(std::function<void()> task, uint64_t group, int priority) {
  TTaskId id;
  {
    std::lock_guard lock(mutex_);
    id = nextId_++;
    // The task goes before the first task of lower priority, which puts it after every task of
    // equal priority. With queued priorities 5, 3, 3, 0, a new 3 lands between the second 3 and
    // the 0.
    auto at = std::find_if(queue_.begin(), queue_.end(), [&](const Task& t) { return t.priority < priority; });
    queue_.insert(at, Task{id, group, priority, std::move(task)});
  }
  wake_.notify_one();
  return id;
}

bool TOXThreadPool::Cancel(TTaskId id) {
  std::function<void()> dropped;  // destroyed after the lock is released
  std::lock_guard lock(mutex_);
  auto it = std::find_if(queue_.begin(), queue_.end(), [&](const Task& t) { return t.id == id; });
  if (it == queue_.end()) return false;
  dropped = std::move(it->run);
  queue_.erase(it);
  // Dropping the last queued task can leave the pool idle, so WaitIdle waiters are woken here as
  // well.
  if (running_ == 0 && queue_.empty()) idle_.notify_all();
  return true;
}

size_t TOXThreadPool::CancelGroup(uint64_t group) {
  // Declared before the lock, so the dropped tasks and their captures are destroyed after the lock
  // is released.
  std::list<Task> dropped;
  std::lock_guard lock(mutex_);
  for (auto it = queue_.begin(); it != queue_.end();) {
    // The next node is taken before the splice, because splicing moves `it` into `dropped`, and
    // advancing it afterwards would walk that list.
    auto next = std::next(it);
    if (it->group == group) dropped.splice(dropped.end(), queue_, it);
    it = next;
  }
  if (running_ == 0 && queue_.empty()) idle_.notify_all();
  return dropped.size();
}

void TOXThreadPool::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return running_ == 0 && queue_.empty(); });
}

size_t TOXThreadPool::QueuedCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void TOXThreadPool::ParallelFor(int rows, const TBand& band) {
  if (rows <= 0) return;
  const int threads = ThreadCount();
  // For example, 8 threads and 1000 rows give 32 bands, while 3 rows give 3 bands.
  const int bands = std::min(rows, threads * kBandsPerThread);
  // With a single band, or when called from a pool worker, the whole range runs on the calling
  // thread and no helpers are queued.
  if (bands <= 1 || tlsWorker >= 0) {
    band(0, rows);
    return;
  }
  // Shared with the helpers, which may start after the caller returned: then they find no band left and
  // never touch `band`.
  struct State {
    std::atomic<int> next{0};
    int bands = 0, rows = 0;
    const TBand* band = nullptr;
    std::mutex mutex;
    std::condition_variable done;
    int finished = 0;
    std::exception_ptr error;
  };
  // The shared_ptr keeps State alive for helpers that start after this call has returned.
  auto state = std::make_shared<State>();
  state->bands = bands;
  state->rows = rows;
  state->band = &band;
  auto work = [](State& s) {
    for (;;) {
      // fetch_add hands each band index to exactly one runner. Which thread gets which band
      // varies, but the band boundaries depend only on b.
      const int b = s.next.fetch_add(1);
      if (b >= s.bands) return;
      // The product is taken in 64 bits so rows × b cannot overflow. For example, 10 rows in 4
      // bands give [0,2), [2,5), [5,7) and [7,10).
      const int y0 = int(int64_t(s.rows) * b / s.bands), y1 = int(int64_t(s.rows) * (b + 1) / s.bands);
      std::exception_ptr error;
      try {
        (*s.band)(y0, y1);
      } catch (...) {
        error = std::current_exception();
      }
      std::lock_guard lock(s.mutex);
      // Only the first recorded exception is kept. Every band still counts as finished, so the
      // wait below ends.
      if (error && !s.error) s.error = error;
      if (++s.finished == s.bands) s.done.notify_all();
    }
  };
  std::vector<TTaskId> helpers;
  // At most bands - 1 helpers are queued, because the caller also takes bands; they are queued in
  // group 0.
  for (int i = 0; i < std::min(threads, bands - 1); ++i)
    helpers.push_back(Submit([state, work] { work(*state); }, 0, kParallelPriority));
  work(*state);
  // Helpers that have not started are dropped; those already running finish the bands they
  // claimed.
  for (TTaskId id : helpers) Cancel(id);
  std::unique_lock lock(state->mutex);
  // The wait covers bands still held by running helpers. finished reaches bands only once every
  // band has returned or thrown.
  state->done.wait(lock, [&] { return state->finished == state->bands; });
  if (state->error) std::rethrow_exception(state->error);
}

}  // namespace ox
