#include "workspace/stop_request.h"

namespace {

thread_local const std::atomic<bool>* threadRequest = nullptr;

}  // namespace

StopScope::StopScope(const std::atomic<bool>* request) : previous_(threadRequest) {
  threadRequest = request;
}

StopScope::~StopScope() { threadRequest = previous_; }

const std::atomic<bool>* currentStopRequest() { return threadRequest; }

void stopIfRequested() {
  if (threadRequest != nullptr && threadRequest->load(std::memory_order_relaxed)) {
    throw WorkStopped{};
  }
}
