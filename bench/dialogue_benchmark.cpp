// The whole interactive program on a heavy dialogue: the program as built
// against the same menu built with the straightforward scan and model
// (tofspek_reference, see CMakeLists.txt). Both run as separate processes on
// the same input in the same data directory, in turns; every file either
// writes and its whole standard output and error must be the same to the byte
// in every run. The exit status says whether they were. The target is printed,
// not enforced: two cores shared with other work reach it only while nothing
// else runs.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_timing.h"
#include "program_run.h"
#include "support/synthetic_counts.h"
#include "workspace/number_format.h"

namespace {

// The program's default instrument, so that the dialogue needs no parameter
// but the directory: 0.3 m, 2.5 microseconds per channel, and at 200 Hz the
// preparation cuts the first 62 channels.
constexpr double kFlightPath = 0.3;
constexpr double kDwellTime = 2.5e-6;
constexpr std::int32_t kChannelZero = 62;

constexpr std::int32_t kFileChannels = 16384;
constexpr std::int32_t kFitEndChannel = 8000;
constexpr std::int32_t kScans = 12;
constexpr std::int32_t kScanSteps = 4000;
constexpr std::int32_t kModelChannels = 16384;
constexpr int kReferenceRuns = 3;
constexpr int kProgramRuns = 5;
// The longest directory the program's parameter editor takes.
constexpr std::size_t kLongestDirectory = 32;

// The ratio of wall times the fast evaluation is meant to reach on two cores.
constexpr double kTarget = 30.0;

// A fresh directory for one benchmark run, removed with everything in it.
class WorkDirectory {
 public:
  WorkDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tofspek-dial-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("no temporary directory at " + pattern);
    }
    root_ = pattern;
    std::filesystem::create_directory(data());
  }
  ~WorkDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  WorkDirectory(const WorkDirectory&) = delete;
  WorkDirectory& operator=(const WorkDirectory&) = delete;

  // Where the dialogue reads and writes its data files.
  std::filesystem::path data() const { return root_ / "d"; }
  std::filesystem::path input() const { return root_ / "dialogue.txt"; }
  std::filesystem::path output() const { return root_ / "output.txt"; }
  std::filesystem::path errors() const { return root_ / "errors.txt"; }

 private:
  std::filesystem::path root_;
};

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary);
  file << content;
}

// Raw counts of a 300 K spectrum as an acquisition records them: twenty
// million neutrons over 20 counts of background per channel, Poisson-drawn
// from a fixed seed.
std::string measuredSpectrumText() {
  const SyntheticSpectrum spectrum{.temperature = 300.0, .neutrons = 2e7, .background = 20.0};
  std::mt19937_64 generator(14);
  const std::vector<double> expected =
      expectedCounts(spectrum, kFileChannels, kChannelZero, kFlightPath, kDwellTime);
  return spectrumFileText(drawCounts(expected, generator));
}

// The names of the files the dialogue writes, without ".dat".
std::string curveName(std::int32_t scan) { return "chi" + formatInteger(scan); }
constexpr std::string_view kSpectrumName = "heavy";
constexpr std::string_view kPreparedName = "prepared";
constexpr std::string_view kModelName = "model";

// The answers: the directory, load, background from the spectrum's far end,
// the prepared spectrum saved with errors, twelve scans on different grids
// each saved, the model of 300 K, end.
std::string dialogueInput(const std::string& directory) {
  std::string input = "5\n6\n" + directory + "\n0\n";
  input += "1\n" + formatInteger(kFileChannels) + "\n" + std::string(kSpectrumName) + "\n";
  input += "2\n14000\n16000\n";
  input += "3\n" + std::string(kPreparedName) + "\nj\nj\n";
  for (std::int32_t scan = 1; scan <= kScans; ++scan) {
    const std::string start = formatInteger(130 + 20 * scan);
    const std::string step = formatFixed(0.04 + 0.01 * scan, 2);
    input += "6\n" + formatInteger(kFitEndChannel) + " " + start + " " + step + " " +
             formatInteger(kScanSteps) + "\n";
    input += "7\n" + curveName(scan) + "\n";
  }
  input += "8\n300\n" + formatInteger(kModelChannels) + "\n" + std::string(kModelName) + "\n";
  return input + "0\n";
}

std::vector<std::string> writtenFileNames() {
  std::vector<std::string> names{std::string(kPreparedName) + ".dat",
                                 std::string(kModelName) + ".dat"};
  for (std::int32_t scan = 1; scan <= kScans; ++scan) {
    names.push_back(curveName(scan) + ".dat");
  }
  return names;
}

// What one run left: every file in the data directory but the spectrum, and
// the two streams, by name.
using Outputs = std::map<std::string, std::string>;

// Collects a run's outputs and removes its files, so that the next run
// cannot pass on what this one wrote.
Outputs takeOutputs(const WorkDirectory& directory) {
  Outputs outputs{{"(standard output)", readFile(directory.output())},
                  {"(standard error)", readFile(directory.errors())}};
  const std::string spectrumFile = std::string(kSpectrumName) + ".asc";
  for (const auto& entry : std::filesystem::directory_iterator(directory.data())) {
    const std::string name = entry.path().filename().string();
    if (name != spectrumFile) {
      outputs[name] = readFile(entry.path());
      std::filesystem::remove(entry.path());
    }
  }
  return outputs;
}

// Names what differs between two runs' outputs; empty when nothing does.
std::string firstDifference(const Outputs& expected, const Outputs& got) {
  for (const auto& [name, content] : expected) {
    const auto found = got.find(name);
    if (found == got.end()) {
      return name + " missing";
    }
    if (found->second != content) {
      return name + " differs";
    }
  }
  for (const auto& [name, content] : got) {
    if (!expected.contains(name)) {
      return name + " written in addition";
    }
  }
  return {};
}

struct Contender {
  std::string name;
  std::filesystem::path program;
  std::vector<double> wallSeconds;
  std::vector<double> cpuSeconds;
};

class HeavyDialogue {
 public:
  HeavyDialogue() {
    const std::string directory = directory_.data().string() + "/";
    if (directory.size() > kLongestDirectory) {
      throw std::runtime_error("the temporary directory " + directory + " is longer than " +
                               formatInteger(kLongestDirectory) + " characters");
    }
    writeFile(directory_.data() / (std::string(kSpectrumName) + ".asc"), measuredSpectrumText());
    writeFile(directory_.input(), dialogueInput(directory));
  }

  // Runs contender once; false (and why reported) when it failed or its
  // outputs differ from the first run's.
  bool run(Contender& contender) {
    const ProgramRun run =
        runProgram(contender.program, directory_.input(), directory_.output(), directory_.errors());
    contender.wallSeconds.push_back(run.wallSeconds);
    contender.cpuSeconds.push_back(run.cpuSeconds);
    Outputs outputs = takeOutputs(directory_);
    if (run.exitStatus != 0) {
      report("  " + contender.name + " ended with status " + formatInteger(run.exitStatus));
      return false;
    }
    if (!first_) {
      first_ = std::move(outputs);
      return wroteEveryFile();
    }
    const std::string difference = firstDifference(*first_, outputs);
    if (!difference.empty()) {
      report("  MISMATCH: " + contender.name + ": " + difference);
      return false;
    }
    return true;
  }

  std::size_t outputBytes() const {
    std::size_t bytes = 0;
    for (const auto& [name, content] : *first_) {
      bytes += content.size();
    }
    return bytes;
  }

 private:
  // Two runs that both refused the work would agree on nothing written.
  bool wroteEveryFile() const {
    for (const std::string& name : writtenFileNames()) {
      const auto found = first_->find(name);
      if (found == first_->end() || found->second.empty()) {
        report("  the dialogue did not write " + name);
        return false;
      }
    }
    return true;
  }

  WorkDirectory directory_;
  std::optional<Outputs> first_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    report("usage: dialogue_benchmark PROGRAM REFERENCE-PROGRAM");
    return 2;
  }
  try {
    Contender program{.name = "program", .program = argv[1], .wallSeconds = {}, .cpuSeconds = {}};
    Contender reference{
        .name = "straightforward build", .program = argv[2], .wallSeconds = {}, .cpuSeconds = {}};
    HeavyDialogue dialogue;
    bool same = true;
    // In turns, so that load from elsewhere falls on both alike.
    for (int round = 0; round < std::max(kReferenceRuns, kProgramRuns); ++round) {
      if (round < kReferenceRuns) {
        same = dialogue.run(reference) && same;
      }
      if (round < kProgramRuns) {
        same = dialogue.run(program) && same;
      }
    }

    const std::string what = "heavy dialogue (" + formatInteger(kFileChannels) + " channels, " +
                             formatInteger(kScans) + " scans of " + formatInteger(kScanSteps) +
                             " temperatures to channel " + formatInteger(kFitEndChannel) +
                             ", a model of " + formatInteger(kModelChannels) + " channels)";
    const double referenceWall = median(reference.wallSeconds);
    const double programWall = median(program.wallSeconds);
    reportRatio(
        what + ", median wall time", reference.name, referenceWall,
        program.name + " (" + formatInteger(std::thread::hardware_concurrency()) + " threads)",
        programWall, kTarget);
    // The least disturbed run of each, as the other benchmarks count.
    reportRatio("  the same, fastest wall time", reference.name,
                std::ranges::min(reference.wallSeconds), program.name,
                std::ranges::min(program.wallSeconds));
    reportRatio("  the same, median CPU time of all threads", reference.name,
                median(reference.cpuSeconds), program.name, median(program.cpuSeconds));
    if (!same) {
      return 1;
    }
    report("  " + formatInteger(static_cast<std::int64_t>(writtenFileNames().size())) +
           " files and both streams (" +
           formatInteger(static_cast<std::int64_t>(dialogue.outputBytes())) +
           " bytes) the same in all " + formatInteger(kReferenceRuns + kProgramRuns) + " runs");
    return 0;
  } catch (const std::exception& error) {
    report(std::string("dialogue_benchmark: ") + error.what());
    return 1;
  }
}
