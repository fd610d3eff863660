// Recovery and one-sigma coverage on many spectra, for the conditions whose
// 40 replicas in the tests cannot settle it: an epithermal part of free
// shape, on the default instrument and as strong as a polyethylene
// moderator's behind a longer flight path, and a slow opening with a free
// time zero. Of lambda1, the pulls of the fits that give it a sigma. A
// measurement, not a timing; fails only if a fit fails to run.
// Usage: coverage_study [spectra per row, default 400] [text in the rows' labels]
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
// A water-like polyethylene moderator at 1 m: its epithermal part, a
// little steeper than 1/E and cut off near 0.7 Angstrom, makes this share
// of the counts from the third channel behind time zero on (the fit starts
// there, as --fit-start 3).
constexpr EpithermalShape kPolyethyleneShape{.alpha = 0.1, .cutoff = 0.7, .cutoffWidth = 0.1};
constexpr double kPolyethyleneShare = 0.5;

struct Condition {
  std::string label;
  BeamTruth truth;
  LikelihoodSettings settings;
};

Condition freeEpithermalShape(double neutrons) {
  const BeamTruth truth = withEpithermalPart(maxwellianBeam({{300.0, neutrons}}, 10.0),
                                             kEpithermalShare, kModeratorShape);
  return {"0.3 m, 300 K, 5 % epithermal (0.05, 0.9, 0.1), Form frei, " +
              formatScientific(neutrons, 0, false) + " n, 10 bg",
          truth,
          {.composition = truth.composition}};
}

// strength: of kPolyethyleneShare's phi.
Condition polyethyleneModerator(double strength) {
  BeamTruth truth = maxwellianBeam({{380.0, 1e6}}, 10.0);
  truth.timing.flightPath = 1.0;
  truth.timing.channelShift = 2.0;
  truth.channels -= 2;
  truth = withEpithermalPart(truth, kPolyethyleneShare, kPolyethyleneShape);
  truth.values[epithermalParameter(truth.composition, EpithermalPart::Phi)] *= strength;
  return {"1 m, 380 K, Polyethylen (0.1, 0.7, 0.1) x " + formatFixed(strength, 1) +
              ", Form frei, 1e6 n, 10 bg, ab Kanal 3",
          truth,
          {.composition = truth.composition}};
}

std::string percent(double share) { return formatFixed(100.0 * share, 1) + " %"; }

std::string pullText(const PullSummary& pulls) {
  return "Abweichung " + formatFixed(100.0 * pulls.relativeBias, 2) + " %, mittlerer Zug " +
         formatFixed(pulls.meanPull, 2) + ", Zugbreite " + formatFixed(pulls.pullWidth, 2) +
         ", 1σ-Überdeckung " + percent(pulls.coverage) + ", mit Intervall " +
         formatInteger(static_cast<std::int64_t>(pulls.fits));
}

}  // namespace

int main(int argc, char** argv) {
  const int replicas = argc > 1 ? std::atoi(argv[1]) : kDefaultReplicas;
  const std::string only = argc > 2 ? argv[2] : "";
  if (replicas < 2) {
    report("usage: coverage_study [spectra per row, at least 2] [text in the rows' labels]");
    return 1;
  }
  BeamTruth slowOpening = maxwellianBeam({{300.0, 1e5}}, 10.0);
  slowOpening.response.openingTime = 5.0 * slowOpening.timing.dwellTime;
  const Condition conditions[] = {
      freeEpithermalShape(1e6),
      freeEpithermalShape(1e5),
      polyethyleneModerator(0.1),
      polyethyleneModerator(1.0),
      polyethyleneModerator(5.0),
      {"0.3 m, 300 K, Öffnung 5 Kanäle, t0 frei, 1e5 n, 10 bg",
       slowOpening,
       {.timeOffsetFree = true}},
  };
  report("Temperature of " + formatInteger(replicas) + " spectra per row, seed " +
         formatInteger(static_cast<std::int64_t>(kSeed)));
  bool allRan = true;
  std::uint64_t seed = kSeed;
  for (const Condition& condition : conditions) {
    ++seed;
    if (condition.label.find(only) == std::string::npos) {
      continue;
    }
    const ReplicaStudy study = studyReplicas(condition.truth, condition.settings, replicas, seed);
    allRan = allRan && study.failures == 0;
    std::string line = "  " + condition.label + ": T: " + pullText(study.temperatures.front()) +
                       ", Fehlschläge " + formatInteger(static_cast<std::int64_t>(study.failures));
    if (condition.truth.composition.epithermal) {
      line += "; Form nicht bestimmt " +
              percent(static_cast<double>(study.shapeUndetermined) / replicas) +
              "; lambda1: " + pullText(study.cutoffs);
    }
    report(line);
  }
  return allRan ? 0 : 1;
}
