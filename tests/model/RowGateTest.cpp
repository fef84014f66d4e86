// The row hand-over between a decoding and an encoding thread: what the encoder may read and when it stops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "imaging/model/oxrowgate.h"

using ox::TRowGate;

// The last row comes only with a whole finish, so nothing written from the rows can be complete before the
// decoder is; OnOpen runs once, before the first rows.
TEST(RowGate, LastRowWaitsForAWholeFinish) {
  TRowGate gate;
  int opened = 0;
  gate.OnOpen = [&] { ++opened; };
  gate.Publish(3, 10);
  gate.Publish(10, 10);
  EXPECT_EQ(opened, 1);
  ASSERT_TRUE(gate.AwaitOpen());
  EXPECT_TRUE(gate.Await(9));
  std::atomic<bool> got{false};
  std::thread encoder([&] {
    got = gate.Await(10);
    gate.Leave();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(got);
  gate.Finish(true);
  encoder.join();
  EXPECT_TRUE(got);
  EXPECT_FALSE(gate.Spoilt());
}

// A load that fails, a second picture, or rows changed after all: the encoder's wait returns false.
TEST(RowGate, FailureAndSpoilStopTheEncoder) {
  struct Case {
    const char* name;
    void (*end)(TRowGate&);
  };
  const Case cases[] = {
      {"failed load", [](TRowGate& g) { g.Finish(false); }},
      {"second picture", [](TRowGate& g) { g.Publish(2, 5); g.Finish(true); }},
      {"spoilt", [](TRowGate& g) { g.Spoil(); g.Finish(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRowGate gate;
    gate.Publish(4, 8);
    ASSERT_TRUE(gate.AwaitOpen());
    std::atomic<int> result{-1};
    std::thread encoder([&] {
      result = gate.Await(8) ? 1 : 0;
      gate.Leave();
    });
    c.end(gate);
    encoder.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(gate.Spoilt());
  }
}

// A decoder that never hands rows over (a form the writers cannot take row by row) ends the wait for the
// opening with false.
TEST(RowGate, NoRowsMeansNoOpening) {
  TRowGate gate;
  std::atomic<int> result{-1};
  std::thread encoder([&] { result = gate.AwaitOpen() ? 1 : 0; });
  gate.Finish(true);
  encoder.join();
  EXPECT_EQ(result, 0);
}

// Spoil returns only once the encoder has let go of the picture, so the decoder may then change it.
TEST(RowGate, SpoilWaitsForTheEncoderToLeave) {
  TRowGate gate;
  gate.Publish(5, 10);
  ASSERT_TRUE(gate.AwaitOpen());
  std::atomic<bool> reading{false}, left{false};
  std::thread encoder([&] {
    EXPECT_TRUE(gate.Await(5));
    reading = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // still reading rows it was given
    left = true;
    gate.Leave();
  });
  while (!reading) std::this_thread::yield();
  gate.Spoil();
  EXPECT_TRUE(left);
  encoder.join();
}
