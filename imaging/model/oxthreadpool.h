// TOXThreadPool: the program's one pool of worker threads: queued tasks that can be dropped, and a
// parallel-for over bands of rows.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ox {

class TOXThreadPool {
 public:
  using TTaskId = uint64_t;
  // Band [y0, y1) of a parallel-for.
  using TBand = std::function<void(int y0, int y1)>;

  // The process-wide pool, made at first use with DefaultThreadCount() workers.
  static TOXThreadPool& Instance();
  // VANTREL_THREADS when it holds a number from 1 to 256, else the machine's cores (at least 1).
  static int DefaultThreadCount();
  // The calling thread's worker number in its pool, -1 off the pool.
  static int CurrentWorker();

  explicit TOXThreadPool(int threads);
  // Drops what is queued and waits for the running tasks.
  ~TOXThreadPool();
  TOXThreadPool(const TOXThreadPool&) = delete;
  TOXThreadPool& operator=(const TOXThreadPool&) = delete;

  int ThreadCount() const { return int(workers_.size()); }

  // Whether `work` units (about a pixel each) are worth handing to the workers: tiny pictures run on the
  // caller alone. True for any work under a TScopedPool that asked for it.
  static bool WorthSplitting(int64_t work);

  // Test hook: while it lives, Instance() answers a pool of its own with `threads` workers, and with
  // `splitAll` WorthSplitting() says yes however little the work, so small fixtures take the banded path.
  // Make and drop it on one thread while nothing else uses the pool; they do not nest.
  class TScopedPool {
   public:
    explicit TScopedPool(int threads, bool splitAll = true);
    ~TScopedPool();
    TScopedPool(const TScopedPool&) = delete;
    TScopedPool& operator=(const TScopedPool&) = delete;

   private:
    std::unique_ptr<TOXThreadPool> pool_;
  };

  // Queues a task; higher priorities run first, equal ones in order of submission. `group` lets a caller
  // drop all its queued work at once. A task must not throw.
  TTaskId Submit(std::function<void()> task, uint64_t group = 0, int priority = 0);
  // Drops a task that has not started; false when it already ran or runs.
  bool Cancel(TTaskId id);
  // Drops every queued task of the group; returns how many.
  size_t CancelGroup(uint64_t group);
  // Waits until no task is queued or running.
  void WaitIdle();
  size_t QueuedCount() const;

  // Runs band(y0, y1) over [0, rows) cut into fixed bands, on the workers and the caller, and returns when
  // every band is done. The bands depend only on rows and the thread count, never on timing, so a band
  // function writing its own rows gives the same result every run. Called from a worker it runs inline.
  // The first exception a band throws is rethrown here after all bands ended.
  void ParallelFor(int rows, const TBand& band);

 private:
  struct Task {
    TTaskId id;
    uint64_t group;
    int priority;
    std::function<void()> run;
  };
  void WorkerLoop(int index);

  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::list<Task> queue_;
  std::vector<std::thread> workers_;
  TTaskId nextId_ = 1;
  int running_ = 0;
  bool stopping_ = false;
};

}  // namespace ox
