// The prefetch cache's rules with a decoder that makes pictures of a given size and queues that run when the
// test says: direction first, one decode at a time, the budget, passed pictures cancelled, changed files read
// again.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "app/PrefetchCache.h"

namespace {

using app::TDecodedPicture;
using app::TFileStamp;
using app::TPrefetchCache;

struct TFakeWorld {
  std::deque<std::function<void()>> pool, ui;
  std::vector<std::string> decoded;          // in the order the decodes ran
  std::map<std::string, int> side;           // picture side per file (bytes = side * side * 3 rounded to rows)
  std::map<std::string, TFileStamp> stamps;

  std::unique_ptr<TPrefetchCache> Make(size_t budget) {
    auto c = std::make_unique<TPrefetchCache>(
        [this](const std::string& path, const std::atomic<bool>& cancel) {
          decoded.push_back(path);
          if (cancel) return std::shared_ptr<TDecodedPicture>();
          auto p = std::make_shared<TDecodedPicture>();
          p->picture = gfx::TDib(side[path], side[path], gfx::TPixelFormat::pf24bit);
          return p;
        },
        [this](std::function<void()> f) { pool.push_back(std::move(f)); },
        [this](std::function<void()> f) { ui.push_back(std::move(f)); },
        [this](const std::string& path) { return stamps[path]; });
    c->SetBudget(budget);
    return c;
  }
  // Runs the pool's queue and the UI's posts until both are empty.
  void Settle() {
    while (!pool.empty() || !ui.empty()) {
      while (!pool.empty()) { auto f = std::move(pool.front()); pool.pop_front(); f(); }
      while (!ui.empty()) { auto f = std::move(ui.front()); ui.pop_front(); f(); }
    }
  }
};

size_t Bytes(int side) { return gfx::TDib(side, side, gfx::TPixelFormat::pf24bit).ByteSize(); }

TEST(PrefetchCache, DirectionFirstOneAtATimeAndTakenOnce) {
  TFakeWorld w;
  w.side = {{"next", 10}, {"prev", 10}};
  auto c = w.Make(1 << 20);
  c->Want({"next", "prev"});
  EXPECT_EQ(w.pool.size(), 1u);  // one decode at a time
  w.Settle();
  EXPECT_EQ(w.decoded, (std::vector<std::string>{"next", "prev"}));
  ASSERT_NE(c->Take("next"), nullptr);
  EXPECT_EQ(c->Take("next"), nullptr);  // it left the cache
  EXPECT_NE(c->Take("prev"), nullptr);
  EXPECT_EQ(c->Take("elsewhere"), nullptr);
}

TEST(PrefetchCache, TheBudgetIsNeverExceededAndTheLeastWantedGoesFirst) {
  TFakeWorld w;
  w.side = {{"a", 100}, {"b", 100}, {"c", 100}};
  auto c = w.Make(2 * Bytes(100) + 10);
  c->Want({"a", "b", "c"});
  w.Settle();
  EXPECT_LE(c->Bytes(), c->Budget());
  EXPECT_NE(c->Take("a"), nullptr);
  EXPECT_NE(c->Take("b"), nullptr);
  EXPECT_EQ(c->Take("c"), nullptr);
  // A picture larger than the whole budget is not kept at all.
  w.side["huge"] = 1000;
  c->Want({"huge"});
  w.Settle();
  EXPECT_LE(c->Bytes(), c->Budget());
  EXPECT_EQ(c->Take("huge"), nullptr);
  // Off: nothing is decoded.
  c->SetBudget(0);
  const size_t before = w.decoded.size();
  c->Want({"a"});
  w.Settle();
  EXPECT_EQ(w.decoded.size(), before);
}

TEST(PrefetchCache, APassedPictureIsCancelledAndNeverKept) {
  TFakeWorld w;
  w.side = {{"1", 10}, {"2", 10}, {"3", 10}, {"4", 10}};
  auto c = w.Make(1 << 20);
  c->Want({"1", "2"});  // "1" queued on the pool
  c->Want({"3", "4"});  // a burst of key presses went past 1 and 2
  w.Settle();
  // "1" was queued before the second wish: it never ran; "2" was never even queued.
  EXPECT_EQ(w.decoded, (std::vector<std::string>{"3", "4"}));
  EXPECT_EQ(c->Take("1"), nullptr);
  EXPECT_NE(c->Take("3"), nullptr);
  EXPECT_NE(c->Take("4"), nullptr);
}

TEST(PrefetchCache, AFileChangedOnDiskIsReadAgain) {
  TFakeWorld w;
  w.side = {{"f", 10}};
  w.stamps["f"] = {100, 1};
  auto c = w.Make(1 << 20);
  c->Want({"f"});
  w.Settle();
  w.stamps["f"] = {100, 2};  // saved by another program meanwhile
  EXPECT_EQ(c->Take("f"), nullptr);
  c->Want({"f"});
  w.Settle();
  EXPECT_NE(c->Take("f"), nullptr);
}

TEST(PrefetchCache, AResultArrivingAfterTheCacheIsGoneIsDropped) {
  TFakeWorld w;
  w.side = {{"x", 10}};
  {
    auto c = w.Make(1 << 20);
    c->Want({"x"});
  }
  w.Settle();  // must not touch the destroyed cache
  EXPECT_TRUE(w.decoded.empty());  // and the queued decode did not run
}

}  // namespace
