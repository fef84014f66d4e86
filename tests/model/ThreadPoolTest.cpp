// Tests of the worker pool: order, dropping queued work, the banded parallel-for and the thread count setting.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "imaging/model/oxthreadpool.h"

namespace ox {
namespace {

// Holds the only worker of a one-thread pool until Open, so that what is queued meanwhile stays queued.
struct Gate {
  // Shared so the blocking task can wait on it while Open sets it from the test thread.
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
  void Block(TOXThreadPool& pool) {
    std::promise<void> started;
    auto running = started.get_future();
    // Group 0 and priority 1000. Capturing started by reference works because Block waits until
    // the task has set it, so later submissions stay queued behind a busy worker.
    pool.Submit([this, &started] {
      started.set_value();
      opened.wait();
    }, 0, 1000);
    running.wait();
  }
  void Open() { open.set_value(); }
};

TEST(ThreadPoolTest, RunsByPriorityThenOrderAndDropsCancelledWork) {
  TOXThreadPool pool(1);
  Gate gate;
  gate.Block(pool);
  std::mutex m;
  std::vector<int> ran;
  auto record = [&](int v) { return [&, v] { std::lock_guard l(m); ran.push_back(v); }; };
  pool.Submit(record(1), 7);
  const auto dropped = pool.Submit(record(2), 7);
  // The second argument is the group and the third the priority.
  pool.Submit(record(3), 8, 5);
  pool.Submit(record(4), 9);
  pool.Submit(record(5), 9, 5);
  pool.Submit(record(6), 9, -1);
  EXPECT_TRUE(pool.Cancel(dropped));
  EXPECT_FALSE(pool.Cancel(dropped));
  // The three group-9 tasks go, including the one at priority -1; records 1 and 3 remain queued.
  EXPECT_EQ(pool.CancelGroup(9), 3u);
  EXPECT_EQ(pool.QueuedCount(), 2u);
  gate.Open();
  pool.WaitIdle();
  // Priority 5 runs before the default priority, so 3 comes before 1.
  EXPECT_EQ(ran, (std::vector<int>{3, 1}));
}

TEST(ThreadPoolTest, DestructionDropsQueuedWorkAndWaitsForTheRunningTask) {
  std::atomic<int> ran{0};
  Gate gate;
  {
    TOXThreadPool pool(1);
    gate.Block(pool);
    for (int i = 0; i < 5; ++i) pool.Submit([&] { ++ran; });
    // Dropping this queued task lets the blocked one finish, so the pool can only end by dropping the queue.
    auto opener = std::shared_ptr<void>(nullptr, [&](void*) { gate.Open(); });
    // The lambda holds the last reference to opener; when the pool drops it, the deleter opens the
    // gate.
    pool.Submit([opener] {});
  }
  EXPECT_EQ(ran.load(), 0);
}

TEST(ThreadPoolTest, ParallelForCoversEveryRowOnceInTheSameBandsEveryRun) {
  for (int threads : {1, 2, 3, 8}) {
    TOXThreadPool pool(threads);
    for (int rows : {1, 2, 7, 64, 1001}) {
      std::vector<int> hits(size_t(rows), 0), first;
      for (int run = 0; run < 3; ++run) {
        std::vector<int> starts(size_t(rows), -1);
        // Recording each row's band start lets the test check that every run splits the rows into
        // the same bands.
        pool.ParallelFor(rows, [&](int y0, int y1) {
          ASSERT_LT(y0, y1);
          for (int y = y0; y < y1; ++y) {
            ++hits[size_t(y)];
            starts[size_t(y)] = y0;
          }
        });
        if (run == 0) first = starts;
        EXPECT_EQ(starts, first) << threads << " threads, " << rows << " rows";
      }
      for (int h : hits) ASSERT_EQ(h, 3) << threads << " threads, " << rows << " rows";
    }
  }
}

TEST(ThreadPoolTest, ParallelForNestsInlineAndRethrows) {
  TOXThreadPool pool(2);
  std::atomic<int> inner{0};
  pool.ParallelFor(8, [&](int y0, int y1) {
    // A ParallelFor inside a band runs inline: 8 outer rows times 4 inner rows gives 32.
    for (int y = y0; y < y1; ++y) pool.ParallelFor(4, [&](int a, int b) { inner += b - a; });
  });
  EXPECT_EQ(inner.load(), 32);
  // An exception thrown in a band comes back to the caller.
  EXPECT_THROW(pool.ParallelFor(100, [](int y0, int) {
    if (y0 > 50) throw std::runtime_error("band failed");
  }), std::runtime_error);
  // Zero rows never calls the body.
  pool.ParallelFor(0, [](int, int) { FAIL(); });
}

TEST(ThreadPoolTest, ThreadCountComesFromTheEnvironmentWhenValid) {
  const int cores = std::max(1u, std::thread::hardware_concurrency());
  const struct { const char* value; int expect; } cases[] = {{"3", 3}, {"1", 1}, {"0", cores}, {"-2", cores},
                                                             {"x", cores}, {"4x", cores}, {"100000", cores}};
  for (const auto& c : cases) {
    // Only a whole positive number is taken; zero, negative, non-numeric and too-large values fall
    // back to the core count, and every result is capped at 256.
    setenv("VANTREL_THREADS", c.value, 1);
    EXPECT_EQ(TOXThreadPool::DefaultThreadCount(), std::min(c.expect, 256)) << c.value;
  }
  unsetenv("VANTREL_THREADS");
  EXPECT_EQ(TOXThreadPool::DefaultThreadCount(), std::min(cores, 256));
}

}  // namespace
}  // namespace ox
