#include "workspace/parallel_for.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

// Every index once, worker numbers below the threads asked for, and no two
// tasks of one worker at the same time: the scan's per-thread scratch relies
// on the last.
TEST(ParallelFor, EveryIndexOnceAndEachWorkerOneTaskAtATime) {
  for (const unsigned workers : {0U, 1U, 3U, 64U}) {
    SCOPED_TRACE(workers);
    constexpr std::size_t kIndices = 2000;
    const unsigned slots = std::max(1U, workers);
    std::vector<std::atomic<int>> runs(kIndices);
    std::vector<std::atomic<int>> busy(slots);
    std::atomic<bool> overlapped{false};
    std::atomic<bool> outOfRange{false};
    parallelFor(kIndices, workers, [&](std::size_t index, unsigned worker) {
      if (worker >= slots) {
        outOfRange = true;
        return;
      }
      if (busy[worker].fetch_add(1) != 0) {
        overlapped = true;
      }
      ++runs[index];
      busy[worker].fetch_sub(1);
    });
    EXPECT_FALSE(outOfRange);
    EXPECT_FALSE(overlapped);
    for (std::size_t i = 0; i < kIndices; ++i) {
      ASSERT_EQ(1, runs[i].load()) << i;
    }
  }
}

TEST(ParallelFor, NoIndicesNoTasks) {
  bool called = false;
  parallelFor(0, 4, [&](std::size_t, unsigned) { called = true; });
  EXPECT_FALSE(called);
}

TEST(ParallelFor, AThrowingTaskStopsTheLoopAndIsRethrown) {
  std::atomic<std::size_t> started{0};
  const auto task = [&](std::size_t index, unsigned) {
    ++started;
    if (index == 3) {
      throw std::runtime_error("task failed");
    }
  };
  EXPECT_THROW(parallelFor(100000, 1, task), std::runtime_error);
  EXPECT_EQ(4U, started.load());
  EXPECT_THROW(parallelFor(100000, 4, task), std::runtime_error);
}

}  // namespace
