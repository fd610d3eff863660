// The side-by-side table of docs/accuracy.md: both methods of
// tofspek-fit on a few hundred synthetic spectra per condition (1024
// channels, default instrument, Poisson counts, fixed seeds). Prints a
// Markdown table; fails only if the likelihood method fails on a spectrum.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "support/method_comparison.h"

namespace {

constexpr int kReplicas = 300;

std::string cells(const PullSummary& s) {
  return formatFixed(100.0 * s.relativeBias, 2) + " % | " + formatFixed(s.meanPull, 2) + " | " +
         formatFixed(s.pullWidth, 2) + " | " + formatFixed(100.0 * s.coverage, 0) + " % | " +
         formatInteger(static_cast<std::int64_t>(s.failures));
}

}  // namespace

int main() {
  std::vector<FitCondition> conditions = {
      {{.temperature = 300.0, .neutrons = 3e3, .background = 400.0}},
      {{.temperature = 150.0, .neutrons = 3e4, .background = 400.0}},
      {{.temperature = 600.0, .neutrons = 3e4, .background = 400.0}},
      {{.temperature = 300.0, .neutrons = 3e5, .background = 400.0}},
      {{.temperature = 150.0, .neutrons = 3e3, .background = 2.0}},
      {{.temperature = 300.0, .neutrons = 3e4, .background = 2.0}},
      {{.temperature = 600.0, .neutrons = 3e5, .background = 2.0}},
      {{.temperature = 450.0, .neutrons = 1e5, .background = 40.0}},
  };
  const std::vector<FitCondition> shiftedOrSloped = timeZeroAndSlopeConditions();
  conditions.insert(conditions.end(), shiftedOrSloped.begin(), shiftedOrSloped.end());
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("tofspek-table-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  report(
      "| Bedingung | Methode | Abweichung | mittlerer Zug | Zugbreite | 1σ-Überdeckung | "
      "Fehlschläge |");
  report("|---|---|---|---|---|---|---|");
  bool likelihoodFailed = false;
  std::uint64_t seed = 7001;
  for (const FitCondition& condition : conditions) {
    const MethodComparison result = compareMethods(condition, kReplicas, ++seed, scratch);
    const std::string label = describeCondition(condition);
    report("| " + label + " | poisson | " + cells(result.likelihood) + " |");
    report("| | classic | " + cells(result.classic) + " |");
    likelihoodFailed = likelihoodFailed || result.likelihood.failures > 0;
  }
  std::filesystem::remove_all(scratch);
  return likelihoodFailed ? 1 : 0;
}
