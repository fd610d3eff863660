/*
 * Guards a report directory with an exclusive flock taken without waiting. The ReportLock owns the
 * directory's descriptor, and closing it in the destructor gives the lock back. The directory is
 * created first, so the lock is held before any of the report exists.
 */
#include "fit/report/report_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

ReportLock::~ReportLock() {
  if (descriptor_ >= 0) {
    ::close(descriptor_);
  }
}

std::variant<ReportLock, std::string> lockReportDirectory(const std::string& directory) {
  std::error_code ignored;
  std::filesystem::create_directories(directory, ignored);
  const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) {
    return ReportLock();
  }
  ReportLock lock(descriptor);
  // Only EINTR tries again; EWOULDBLOCK means another run holds the lock.
  while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      return "In das Verzeichnis " + directory +
             " schreibt gerade ein anderer Lauf von tofspek-fit seinen Bericht; ein Verzeichnis "
             "nimmt nur einen Bericht zugleich auf.";
    }
    if (errno != EINTR) {
      break;  // a file system without such locks: the run goes on unguarded
    }
  }
  return lock;
}
