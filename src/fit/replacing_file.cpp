#include "fit/replacing_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <utility>

namespace {

// Names another run or a planted file may already hold are skipped; beyond
// this many the directory is taken as hostile.
constexpr int kMostNameAttempts = 100;

// Distinguishes the temporary files of one run, written from several threads.
std::atomic<unsigned long> temporaryNumber{0};

std::error_code lastSystemError() { return {errno, std::generic_category()}; }

}  // namespace

ReplacingFile::ReplacingFile(std::filesystem::path target) : target_(std::move(target)) {
  std::string process = ".";
  process += std::to_string(static_cast<long>(::getpid()));
  process += '-';
  const std::string name = target_.filename().string();
  for (int attempt = 0; attempt < kMostNameAttempts; ++attempt) {
    std::string suffix = process;
    suffix += std::to_string(++temporaryNumber);
    suffix += ".tmp";
    // A name as long as the system allows still gets its temporary: the
    // name's part of it is cut, its run's part keeps it unique.
    std::string temporary = ".";
    temporary += name.substr(0, std::min(name.size(), std::size_t{NAME_MAX} - 1 - suffix.size()));
    temporary += suffix;
    std::filesystem::path candidate = target_;
    candidate.replace_filename(temporary);
    // The permissions a new file gets under the user's umask, as with fopen.
    const int descriptor =
        ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      ::close(descriptor);
      temporary_ = std::move(candidate);
      return;
    }
    if (errno != EEXIST) {
      break;
    }
  }
  creationError_ = lastSystemError();
}

ReplacingFile::~ReplacingFile() {
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
  }
}

std::error_code ReplacingFile::commit() {
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const std::error_code reason = lastSystemError();
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return reason;
  }
  temporary_.clear();
  return {};
}
