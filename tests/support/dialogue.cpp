#include "support/dialogue.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>

TemporaryDirectory::TemporaryDirectory() {
  static std::atomic<int> serial{0};
  path_ = std::filesystem::temp_directory_path() /
          ("tofspek-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TemporaryDirectory::write(const std::string& name, std::string_view content) const {
  std::ofstream file(path_ / name, std::ios::binary);
  file << content;
}

std::string TemporaryDirectory::read(const std::string& name) const {
  std::ifstream file(path_ / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool TemporaryDirectory::exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}
