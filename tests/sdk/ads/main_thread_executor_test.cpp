/*
 * Pins down when queued work may run. Each test hands run() lambdas that append to a local vector,
 * steps the executor with runPending() and compares the vector, so both the order and the number
 * of runs show. The cases differ in what a running item does: it queues more work, starts another
 * step, or throws.
 */
#include "sdk/ads/main_thread_executor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace sdk::ads {
namespace {

TEST(MainThreadExecutorTest, RunsQueuedWorkInOrderAtTheNextStepOnly) {
  MainThreadExecutor executor;
  std::vector<std::string> ran;
  executor.run([&] { ran.push_back("a"); });
  executor.run([&] {
    ran.push_back("b");
    // Queued from running work: must wait for the following step, not run inside this one.
    executor.run([&] { ran.push_back("d"); });
  });
  executor.run([&] { ran.push_back("c"); });
  EXPECT_TRUE(ran.empty()) << "run() must never call the work itself";

  executor.runPending();
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(executor.pendingCount(), 1u);

  executor.runPending();
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(executor.pendingCount(), 0u);
}

TEST(MainThreadExecutorTest, AStepStartedFromRunningWorkDoesNothing) {
  MainThreadExecutor executor;
  std::vector<int> ran;
  executor.run([&] {
    ran.push_back(1);
    executor.runPending();
  });
  executor.run([&] { ran.push_back(2); });
  executor.runPending();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(MainThreadExecutorTest, WorkAfterAThrowingItemKeepsItsPlace) {
  MainThreadExecutor executor;
  std::vector<int> ran;
  executor.run([&] { ran.push_back(1); });
  executor.run([] { throw std::runtime_error("boom"); });
  executor.run([&] { ran.push_back(3); });
  EXPECT_THROW(executor.runPending(), std::runtime_error);
  // Item 3 is still waiting when 4 joins the queue, so the result 1, 3, 4 means the throwing item
  // is gone and 3 stayed ahead of newer work.
  executor.run([&] { ran.push_back(4); });
  executor.runPending();
  EXPECT_EQ(ran, (std::vector<int>{1, 3, 4}));
}

}  // namespace
}  // namespace sdk::ads
