#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <optional>
#include <thread>
#include <utility>

#include "workspace/stop_request.h"

// Runs work() on a thread of its own, without Python's lock, while the
// calling thread looks for signals every tenth of a second: Ctrl-C asks the
// work to stop (stop_request.h), waits until it has, and raises Python's
// KeyboardInterrupt (or whatever the signal's handler raised) here. The
// work's result, or its exception, otherwise. Call with Python's lock held.
template <typename Work>
auto runInterruptibly(Work work) -> decltype(work()) {
  using Result = decltype(work());
  constexpr auto kSignalLook = std::chrono::milliseconds(100);
  std::atomic<bool> stop{false};
  std::promise<Result> promise;
  std::future<Result> result = promise.get_future();
  std::thread worker([&] {
    const StopScope stopping(&stop);
    try {
      promise.set_value(work());
    } catch (...) {
      promise.set_exception(std::current_exception());
    }
  });
  const auto finish = [&worker] {
    const pybind11::gil_scoped_release unlocked;
    worker.join();
  };
  for (;;) {
    bool done = false;
    {
      const pybind11::gil_scoped_release unlocked;
      done = result.wait_for(kSignalLook) == std::future_status::ready;
    }
    if (done) {
      break;
    }
    if (PyErr_CheckSignals() != 0) {
      stop = true;
      finish();
      throw pybind11::error_already_set();
    }
  }
  finish();
  return result.get();
}
