#pragma once

#include <filesystem>
#include <system_error>

// A file that appears under its final name only when it is complete. It is
// written under a temporary name in the same directory (".NAME.PID-N.tmp",
// NAME cut where the whole would be longer than the system's limit of a
// name; created exclusively, so nothing planted there is followed) and renamed onto
// the final name by commit(). The rename replaces whatever the name held, a
// planted symbolic link included, instead of writing through it; a run that
// is interrupted leaves at most a temporary file, never a half-written file
// under a final name. Until commit() the destructor removes the temporary.
class ReplacingFile {
 public:
  explicit ReplacingFile(std::filesystem::path target);
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();

  // The system's reason why the temporary file could not be created; empty
  // when it was.
  std::error_code creationError() const { return creationError_; }

  // Where the content goes until commit(): an empty file, or empty when
  // creationError() is set.
  const std::filesystem::path& temporaryPath() const { return temporary_; }

  // Renames the temporary file onto the target; the system's reason when
  // that fails (the temporary is then removed).
  std::error_code commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::error_code creationError_;
};
