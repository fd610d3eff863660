// The memory of a tofspek-fit run against the length of its run list: one
// sample spectrum named once, on a few hundred rows and on several thousand,
// fitted by the likelihood with its results as CSV. What a row adds is the
// row itself (its file name, what it sets, its length), not its spectrum or
// its result: those are held only while the file is fitted and its line
// printed. Fails when a row adds half a kilobyte or more (a result kept per
// file is 2.6 kB, a copy of every option per row 0.4 kB), or when a run
// fails.
//
// Usage: run_list_memory TOFSPEK-FIT
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSample = TOFSPEK_EXAMPLES_DIR "sample.asc";
constexpr int kShortList = 400;
constexpr int kLongList = 4000;
constexpr double kMostKilobytesPerRow = 0.5;

// A directory of its own under the system's temporary one, removed at the end.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "run-list-memory-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("no temporary directory: " + pattern);
    }
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A run list naming the sample rows times, and its path.
fs::path writeRunList(const fs::path& directory, int rows) {
  const fs::path list = directory / ("lauf-" + std::to_string(rows) + ".csv");
  std::ofstream out(list);
  out << "datei\n";
  for (int row = 0; row < rows; ++row) {
    out << "sample.asc\n";
  }
  if (!out.flush()) {
    throw std::runtime_error("cannot write " + list.string());
  }
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    report("usage: run_list_memory TOFSPEK-FIT");
    return 2;
  }
  const fs::path program = argv[1];
  const ScratchDirectory scratch;
  fs::copy_file(kSample, scratch.path() / "sample.asc");
  const fs::path nothing = "/dev/null";
  const fs::path output = scratch.path() / "ergebnisse.csv";
  const fs::path errors = scratch.path() / "fehler.txt";

  // Peak kilobytes of a run over a list of rows; 0 when it failed.
  const auto peak = [&](int rows) {
    const ProgramRun run =
        runProgram(program, nothing, output, errors,
                   {"--runs", writeRunList(scratch.path(), rows).string(), "-F", "csv"});
    report("  " + formatInteger(rows) + " rows: " + formatInteger(run.peakKilobytes) +
           " kB at most, " + formatFixed(run.wallSeconds, 1) + " s");
    return run.exitStatus == 0 ? run.peakKilobytes : 0L;
  };
  report("tofspek-fit --runs LIST -F csv, every row the 1024-channel sample:");
  const long one = peak(1);
  const long shortList = peak(kShortList);
  const long longList = peak(kLongList);
  if (one == 0 || shortList == 0 || longList == 0) {
    report("FAILED: a run ended with an error");
    return 1;
  }
  const double perRow =
      static_cast<double>(longList - shortList) / static_cast<double>(kLongList - kShortList);
  report("  each further row: " + formatFixed(perRow, 2) + " kB (at most " +
         formatFixed(kMostKilobytesPerRow, 1) + " kB)");
  if (perRow >= kMostKilobytesPerRow) {
    report("FAILED: the run keeps more than its rows");
    return 1;
  }
  return 0;
}
