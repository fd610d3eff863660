#include "workspace/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "workspace/stop_request.h"

unsigned workersForAllCores() { return std::max(1U, std::thread::hardware_concurrency()); }

void parallelFor(std::size_t count, unsigned workers,
                 const std::function<void(std::size_t index, unsigned worker)>& task) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex failing;  // guards failure
  std::exception_ptr failure;

  const std::atomic<bool>* stopRequest = currentStopRequest();
  const auto work = [&](unsigned worker) {
    const StopScope stopping(stopRequest);
    while (!failed.load()) {
      const std::size_t index = next.fetch_add(1);
      if (index >= count) {
        return;
      }
      try {
        stopIfRequested();
        task(index, worker);
      } catch (...) {
        const std::lock_guard lock(failing);
        if (!failure) {
          failure = std::current_exception();
        }
        failed = true;
        return;
      }
    }
  };

  const std::size_t threadCount = std::min<std::size_t>(std::max(1U, workers), count);
  std::vector<std::thread> threads;
  for (std::size_t worker = 1; worker < threadCount; ++worker) {
    try {
      threads.emplace_back(work, static_cast<unsigned>(worker));
    } catch (const std::exception&) {
      break;  // fewer threads only take longer
    }
  }
  if (threadCount > 0) {
    work(0);
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
}
