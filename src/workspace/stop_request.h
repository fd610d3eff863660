#pragma once

#include <atomic>

// A caller's request that long work stop early, because its result is no
// longer wanted (Ctrl-C in Python, which waits for the work). The work checks
// at points where stopping leaves nothing half done (stopIfRequested), and
// parallelFor carries its caller's request into its threads. Work that no
// caller asks to stop (the programs, which a signal simply ends) runs as
// before.

// Thrown by stopIfRequested. On purpose no std::exception, so that no
// handler of a failed numerical step takes it for one and goes on.
struct WorkStopped {};

// While alive, work on the calling thread stops once *request is true.
class StopScope {
 public:
  explicit StopScope(const std::atomic<bool>* request);
  StopScope(const StopScope&) = delete;
  StopScope& operator=(const StopScope&) = delete;
  ~StopScope();  // the request before it applies again

 private:
  const std::atomic<bool>* previous_;
};

// The request of the calling thread's work; null when none was installed.
const std::atomic<bool>* currentStopRequest();

// Throws WorkStopped when the calling thread's work was asked to stop.
void stopIfRequested();
