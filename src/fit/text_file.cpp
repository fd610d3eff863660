#include "fit/text_file.h"

#include <cerrno>
#include <cstdio>

#include "fit/replacing_file.h"
#include "workspace/data_files.h"

std::error_code writeTextFile(const std::string& path, std::string_view text) {
  ReplacingFile replacing{std::filesystem::path(path)};
  if (const std::error_code error = replacing.creationError()) {
    return error;
  }
  errno = 0;
  std::FILE* file = std::fopen(replacing.temporaryPath().c_str(), "wb");
  if (file == nullptr) {
    return systemErrorOr(std::errc::io_error);
  }
  std::error_code error;
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
    error = systemErrorOr(std::errc::io_error);
  }
  errno = 0;
  if (closeWrittenFile(file, static_cast<bool>(error)) != FileWriteStatus::Written && !error) {
    error = systemErrorOr(std::errc::io_error);
  }
  return error ? error : replacing.commit();
}
