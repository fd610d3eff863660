// The likelihood fit of tofspek-fit against the classic chi-square scan of
// the same spectrum, per file and for a batch of files on two cores. Medians
// of many runs: the machine is shared. Fails only if a fit fails.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "fit/cli/fit_program.h"
#include "fit/spectrum_file.h"
#include "support/synthetic_counts.h"
#include "workspace/workspace.h"

namespace {

constexpr int kRuns = 101;
constexpr int kBatchFiles = 1000;
constexpr std::int32_t kChannels = 1024;
constexpr std::int32_t kChannelZero = 62;

std::string writeSpectrum(const std::filesystem::path& directory, const std::string& name,
                          const SyntheticSpectrum& spectrum, std::uint64_t seed) {
  const Workspace defaults;
  const std::vector<double> expected =
      expectedCounts(spectrum, kChannels, kChannelZero, defaults.flightPath, defaults.dwellTime);
  std::mt19937_64 generator(seed);
  const std::string path = (directory / name).string();
  std::ofstream(path, std::ios::binary) << spectrumFileText(drawCounts(expected, generator));
  return path;
}

}  // namespace

int main() {
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("tofspek-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  const SyntheticSpectrum spectrum{.temperature = 300.0, .neutrons = 1e5, .background = 40.0};
  const std::string file = writeSpectrum(directory, "einzeln.asc", spectrum, 1);

  FitOptions classic;
  classic.method = FitMethod::Classic;
  FitOptions flat;
  FitOptions everything;
  everything.backgroundShape = BackgroundShape::Linear;
  everything.timeOffsetFree = true;
  bool allFitted = true;
  const auto fit = [&](const FitOptions& options) {
    allFitted = fitSpectrumFile(file, options, 1).fitted() && allFitted;
  };
  const double classicSeconds = medianRun(kRuns, [&] { fit(classic); });
  const double flatSeconds = medianRun(kRuns, [&] { fit(flat); });
  const double everythingSeconds = medianRun(kRuns, [&] { fit(everything); });
  report(
      "1024 channels, 300 K, 1e5 neutrons, 40 background per channel; one file on one core, "
      "median of " +
      formatInteger(kRuns) + " runs (read, fit, interval):");
  report("  classic (chi-square on the 200-point default grid): " +
         formatFixed(classicSeconds * 1e3, 3) + " ms");
  report("  poisson, T, A, B free: " + formatFixed(flatSeconds * 1e3, 3) + " ms (" +
         formatFixed(flatSeconds / classicSeconds, 2) + " x classic; target 2 ms)");
  report("  poisson, T, A, B, slope, t0 free: " + formatFixed(everythingSeconds * 1e3, 3) +
         " ms (" + formatFixed(everythingSeconds / classicSeconds, 2) +
         " x classic; target 10 ms)");

  // The batch: as many different files, two at once, through the program.
  std::vector<std::string> arguments = {"tofspek-fit", "-j", "2", "-F", "csv"};
  for (int n = 0; n < kBatchFiles; ++n) {
    std::string name = std::to_string(n);
    name += ".asc";
    arguments.push_back(
        writeSpectrum(directory, name, spectrum, static_cast<std::uint64_t>(n) + 100));
  }
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  int status = 0;
  const auto batch = [&](const std::string& method) {
    std::vector<const char*> withMethod = argv;
    const std::string methodOption = "--method=" + method;
    withMethod.insert(withMethod.begin() + 1, methodOption.c_str());
    std::ostringstream out;
    std::ostringstream err;
    status |= runFitProgram(
        static_cast<int>(withMethod.size()), withMethod.data(),
        {.out = out, .err = err, .errorIsTerminal = false, .encoding = TextEncoding::Utf8});
  };
  const double classicBatch = medianRun(3, [&] { batch("classic"); });
  const double poissonBatch = medianRun(3, [&] { batch("poisson"); });
  report(formatInteger(kBatchFiles) +
         " such files, two at once (-j 2), median of 3 runs: classic " +
         formatFixed(classicBatch, 2) + " s, poisson " + formatFixed(poissonBatch, 2) + " s (" +
         formatFixed(poissonBatch / classicBatch, 2) + " x classic; target 10 s)");

  std::filesystem::remove_all(directory);
  return allFitted && status == 0 ? 0 : 1;
}
