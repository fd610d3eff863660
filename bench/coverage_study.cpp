// Recovery and one-sigma coverage of the temperature on many spectra, for
// the conditions whose 40 replicas in the tests cannot settle it: an
// epithermal part of free shape (where its shape is "nicht bestimmt" the fit
// gives no interval, and those fits are counted apart) and a slow opening
// with a free time zero. A measurement, not a timing; fails only if a fit
// fails to run. Usage: coverage_study [spectra per row, default 400].
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bench_timing.h"
#include "support/beam_replicas.h"

namespace {

constexpr int kDefaultReplicas = 400;
constexpr std::uint64_t kSeed = 2026;
constexpr EpithermalShape kModeratorShape{.alpha = 0.05, .cutoff = 0.9, .cutoffWidth = 0.1};
constexpr double kEpithermalShare = 0.05;

struct Condition {
  std::string label;
  BeamTruth truth;
  LikelihoodSettings settings;
};

Condition freeEpithermalShape(double neutrons) {
  const BeamTruth truth = withEpithermalPart(maxwellianBeam({{300.0, neutrons}}, 10.0),
                                             kEpithermalShare, kModeratorShape);
  return {"300 K, 5 % epithermal (0.05, 0.9, 0.1), Form frei, " +
              formatScientific(neutrons, 0, false) + " n, 10 bg",
          truth, {.composition = truth.composition}};
}

std::string percent(double share) { return formatFixed(100.0 * share, 1) + " %"; }

}  // namespace

int main(int argc, char** argv) {
  const int replicas = argc > 1 ? std::atoi(argv[1]) : kDefaultReplicas;
  if (replicas < 2) {
    report("usage: coverage_study [spectra per row, at least 2]");
    return 1;
  }
  BeamTruth slowOpening = maxwellianBeam({{300.0, 1e5}}, 10.0);
  slowOpening.response.openingTime = 5.0 * slowOpening.timing.dwellTime;
  const Condition conditions[] = {
      freeEpithermalShape(1e6),
      freeEpithermalShape(1e5),
      {"300 K, Öffnung 5 Kanäle, t0 frei, 1e5 n, 10 bg", slowOpening, {.timeOffsetFree = true}},
  };
  report("Temperature of " + formatInteger(replicas) + " spectra per row, seed " +
         formatInteger(static_cast<std::int64_t>(kSeed)) +
         "; pulls only of fits with an interval");
  bool allRan = true;
  std::uint64_t seed = kSeed;
  for (const Condition& condition : conditions) {
    const ReplicaStudy study = studyReplicas(condition.truth, condition.settings, replicas, ++seed);
    allRan = allRan && study.failures == 0;
    const PullSummary& pulls = study.temperatures.front();
    report("  " + condition.label + ": Abweichung " +
           formatFixed(100.0 * pulls.relativeBias, 2) + " %" +
           ", mittlerer Zug " + formatFixed(pulls.meanPull, 2) + ", Zugbreite " +
           formatFixed(pulls.pullWidth, 2) + ", 1σ-Überdeckung " + percent(pulls.coverage) +
           ", mit Intervall " + formatInteger(static_cast<std::int64_t>(pulls.fits)) +
           ", Form nicht bestimmt " +
           percent(static_cast<double>(study.shapeUndetermined) / replicas) +
           ", ohne Intervall " + formatInteger(static_cast<std::int64_t>(pulls.failures)) +
           ", Fehlschläge " + formatInteger(static_cast<std::int64_t>(study.failures)));
  }
  return allRan ? 0 : 1;
}
