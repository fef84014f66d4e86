// Tests of the row bands over the pool: each row once, progress in row order on the calling thread, early
// stop on failure, and the test hook that swaps the pool.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include "imaging/model/oxrowbands.h"
#include "imaging/model/oxthreadpool.h"

namespace ox {
namespace {

TEST(RowBandsTest, EveryRowOnceAndReportsInRowOrderOnTheCaller) {
  for (int threads : {1, 3})
    for (int rows : {1, 2, 7, 13, 1000}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(rows) + " rows");
      const TOXThreadPool::TScopedPool pool(threads);
      std::unique_ptr<std::atomic<int>[]> visits(new std::atomic<int>[size_t(rows)]());
      std::vector<int> reported;
      bool onCaller = true, afterItsRow = true;
      ForRowBands(rows, 1, [&](int y0, int y1, TRowMarks& marks) {
        for (int y = y0; y < y1; ++y) {
          visits[size_t(y)].fetch_add(1);
          marks.Done(y);
        }
      }, [&](int y) {
        onCaller = onCaller && TOXThreadPool::CurrentWorker() < 0;
        afterItsRow = afterItsRow && visits[size_t(y)].load() == 1;
        reported.push_back(y);
      });
      for (int y = 0; y < rows; ++y) EXPECT_EQ(visits[size_t(y)].load(), 1) << y;
      ASSERT_EQ(int(reported.size()), rows);
      for (int y = 0; y < rows; ++y) EXPECT_EQ(reported[size_t(y)], y);
      EXPECT_TRUE(onCaller);
      EXPECT_TRUE(afterItsRow);
    }
}

TEST(RowBandsTest, AFailingBandStopsTheOthersAndItsErrorComesBack) {
  const TOXThreadPool::TScopedPool pool(3);
  constexpr int kRows = 1200;
  std::atomic<int> ran{0};
  std::vector<int> reported;
  EXPECT_THROW(ForRowBands(kRows, 1, [&](int y0, int y1, TRowMarks& marks) {
    for (int y = y0; y < y1; ++y) {
      if (y == 5) throw std::runtime_error("row 5");
      ran.fetch_add(1);
      marks.Done(y);
    }
  }, [&](int y) { reported.push_back(y); }), std::runtime_error);
  // The first band ends at row 5, so no report reaches it; the bands still to come never start.
  for (int y : reported) EXPECT_LT(y, 5);
  EXPECT_LT(ran.load(), kRows - 1);
}

TEST(RowBandsTest, ScopedPoolReplacesTheInstanceAndSplitsSmallWork) {
  TOXThreadPool& usual = TOXThreadPool::Instance();
  EXPECT_FALSE(TOXThreadPool::WorthSplitting(10));
  EXPECT_TRUE(TOXThreadPool::WorthSplitting(int64_t(1) << 24));
  {
    const TOXThreadPool::TScopedPool pool(5);
    EXPECT_NE(&TOXThreadPool::Instance(), &usual);
    EXPECT_EQ(TOXThreadPool::Instance().ThreadCount(), 5);
    EXPECT_TRUE(TOXThreadPool::WorthSplitting(10));
    EXPECT_FALSE(TOXThreadPool::WorthSplitting(0));
  }
  {
    const TOXThreadPool::TScopedPool pool(2, false);
    EXPECT_FALSE(TOXThreadPool::WorthSplitting(10));
  }
  EXPECT_EQ(&TOXThreadPool::Instance(), &usual);
  EXPECT_FALSE(TOXThreadPool::WorthSplitting(10));
}

}  // namespace
}  // namespace ox
