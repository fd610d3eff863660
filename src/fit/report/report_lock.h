#pragma once

#include <string>
#include <utility>
#include <variant>

// A run's hold on its report directory: an advisory lock (flock) on the
// directory itself, which the system releases when the run ends or dies,
// and which leaves nothing behind in it. Two runs writing one report would
// mix their pictures under one page.
class ReportLock {
 public:
  ReportLock() = default;
  explicit ReportLock(int descriptor) : descriptor_(descriptor) {}
  ReportLock(ReportLock&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  ReportLock& operator=(ReportLock&& other) noexcept {
    std::swap(descriptor_, other.descriptor_);
    return *this;
  }
  ReportLock(const ReportLock&) = delete;
  ReportLock& operator=(const ReportLock&) = delete;
  ~ReportLock();

 private:
  int descriptor_ = -1;  // of the directory; -1: no lock held
};

// Makes directory (with its parents) and takes its lock at once, without
// waiting. The German reason when another run holds it; a lock that holds
// nothing when the directory cannot be made or opened, since its own check
// (prepareReportDirectory) then names why it cannot be used.
std::variant<ReportLock, std::string> lockReportDirectory(const std::string& directory);
