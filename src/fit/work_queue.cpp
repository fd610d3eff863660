#include "fit/work_queue.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "workspace/parallel_for.h"

unsigned workersForAllCores() { return std::max(1U, std::thread::hardware_concurrency()); }

void runInParallel(std::size_t count, unsigned workers,
                   const std::function<void(std::size_t)>& task,
                   const std::function<void(std::size_t)>& finished) {
  std::mutex reporting;  // guards finishedCount and the calls of finished
  std::size_t finishedCount = 0;
  parallelFor(count, workers, [&](std::size_t index, unsigned /*worker*/) {
    task(index);
    const std::lock_guard lock(reporting);
    finished(++finishedCount);
  });
}
