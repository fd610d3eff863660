// How often correct fits of one Maxwellian at 300 K get a small p-value, at
// count levels from 0.3 to 400 background counts per channel and from 1e3
// neutrons on: the calibrated p-value against the chi-square's. A p-value
// that holds gives p < 0.05 in 5 % and p < 0.001 in 0.1 % of the fits. Many
// replicas, so an optimised build; fails only if a fit fails.
#include <cstdint>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "support/beam_replicas.h"

namespace {

constexpr int kReplicas = 2000;

std::string percent(double share) { return formatFixed(100.0 * share, 2) + " %"; }

}  // namespace

int main() {
  const struct {
    double neutrons;
    double background;
  } levels[] = {
      {1e3, 0.3},  {3e3, 0.3},  {1e3, 2.0},   {3e3, 2.0},   {1e4, 2.0},
      {1e4, 40.0}, {1e5, 40.0}, {3e3, 400.0}, {1e5, 400.0},
  };
  report("Correct fits of one Maxwellian at 300 K, 962 channels, " + formatInteger(kReplicas) +
         " spectra each: share with p < 0.05 and p < 0.001, calibrated (chi-square)");
  bool allFitted = true;
  std::uint64_t seed = 400;
  for (const auto& level : levels) {
    const ReplicaStudy study = studyReplicas(
        maxwellianBeam({{300.0, level.neutrons}}, level.background), {}, kReplicas, ++seed);
    allFitted = allFitted && study.failures == 0;
    report("  " + formatScientific(level.neutrons, 0, false) + " n, " +
           formatFixed(level.background, 1) + " bg: p < 0.05 " +
           percent(shareBelow(study.probabilities, 0.05)) + " (" +
           percent(shareBelow(study.chiSquareProbabilities, 0.05)) + "), p < 0.001 " +
           percent(shareBelow(study.probabilities, 0.001)) + " (" +
           percent(shareBelow(study.chiSquareProbabilities, 0.001)) + "), failures " +
           formatInteger(static_cast<std::int64_t>(study.failures)));
  }
  return allFitted ? 0 : 1;
}
