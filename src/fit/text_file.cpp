#include "fit/text_file.h"

#include <cstdio>

#include "workspace/data_files.h"

bool writeTextFile(const std::string& path, std::string_view text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  const bool written =
      file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return closeWrittenFile(file, !written) == FileWriteStatus::Written;
}
