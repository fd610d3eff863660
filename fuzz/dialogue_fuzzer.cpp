// Drives the whole dialogue from arbitrary bytes. The input is split at its
// first byte 0xFF: what comes before is standard input, what comes after is
// the measured-spectrum file "f.asc" (the dictionary knows the name "f").
//
// Two adjustments keep the run safe and fast without hiding faults:
//   - '/' becomes '_' on standard input, so the directory can never leave the
//     scratch folder this process works in (it runs as whoever starts it);
//   - runs of digits on standard input are cut to four, so that channel counts,
//     scan steps and model sizes stay small enough for many runs a second.
//     Huge and out-of-range numbers are the number reader's own fuzzer's job.
// Afterwards the workspace must be consistent.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "menu/main_menu.h"

namespace {

constexpr std::size_t kMaxDigitRun = 4;

std::string adjustAnswers(const std::uint8_t* data, std::size_t size) {
  std::string answers;
  answers.reserve(size);
  std::size_t digitRun = 0;
  for (std::size_t i = 0; i < size; ++i) {
    char c = static_cast<char>(data[i]);
    digitRun = (c >= '0' && c <= '9') ? digitRun + 1 : 0;
    if (digitRun > kMaxDigitRun) {
      continue;
    }
    answers.push_back(c == '/' ? '_' : c);
  }
  return answers;
}

const std::filesystem::path& scratchFolder() {
  static const std::filesystem::path folder = [] {
    auto path =
        std::filesystem::temp_directory_path() / ("tofspek-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    std::filesystem::current_path(path);
    return path;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& folder = scratchFolder();
  std::size_t split = 0;
  while (split < size && data[split] != 0xFF) {
    ++split;
  }
  {
    std::ofstream spectrum(folder / "f.asc", std::ios::binary | std::ios::trunc);
    if (split < size) {
      spectrum.write(reinterpret_cast<const char*>(data + split + 1),
                     static_cast<std::streamsize>(size - split - 1));
    }
  }

  std::istringstream in(adjustAnswers(data, split));
  std::ostringstream out;
  std::ostringstream err;
  Console console(in, out, err);
  Workspace workspace;
  workspace.directory = "";  // relative to the scratch folder
  const int status = runMainMenu(workspace, console);
  if (status != 0 || workspace.channelCount < 0 || !workspace.counts.empty() ||
      !workspace.errors.empty() || !workspace.model.empty() || !workspace.chiSquare.empty()) {
    std::abort();
  }

  // What the dialogue wrote is of no further interest and must not pile up.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
  return 0;
}
