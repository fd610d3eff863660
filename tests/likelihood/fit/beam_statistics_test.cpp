// Recovery and coverage of every temperature of the beam models on Poisson
// counts with fixed seeds: the table of bias, pull width and one-sigma
// coverage is printed, and each row is held to what its number of replicas
// allows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "support/beam_replicas.h"
#include "workspace/number_format.h"

namespace {

constexpr int kReplicas = 40;
constexpr double kOneSigmaCoverage = 0.6827;

struct Condition {
  std::string label;
  BeamTruth truth;
  LikelihoodSettings settings;
};

void checkRecovery(const Condition& condition, std::uint64_t seed) {
  SCOPED_TRACE(condition.label);
  const ReplicaStudy study = studyReplicas(condition.truth, condition.settings, kReplicas, seed);
  EXPECT_EQ(study.failures, 0U);
  for (std::size_t i = 0; i < study.temperatures.size(); ++i) {
    const PullSummary& pulls = study.temperatures[i];
    std::cout << condition.label << ", T" << i + 1 << ": Abweichung "
              << formatFixed(100.0 * pulls.relativeBias, 2) << " %, Zug "
              << formatFixed(pulls.meanPull, 3) << ", Breite " << formatFixed(pulls.pullWidth, 3)
              << ", Überdeckung " << formatFixed(pulls.coverage, 3) << "\n";
    EXPECT_EQ(pulls.failures, 0U) << i;
    const double n = static_cast<double>(pulls.fits);
    EXPECT_LT(std::abs(pulls.meanPull), 3.0 / std::sqrt(n) + 0.1) << i;
    EXPECT_GT(pulls.pullWidth, 0.7) << i;
    EXPECT_LT(pulls.pullWidth, 1.35) << i;
    const double spread = std::sqrt(kOneSigmaCoverage * (1.0 - kOneSigmaCoverage) / n);
    EXPECT_NEAR(pulls.coverage, kOneSigmaCoverage, 3.0 * spread + 0.02) << i;
  }
}

TEST(BeamStatistics, TwoComponentsOfFacilityLikeTemperatures) {
  const ModelComposition two{.components = 2};
  const Condition conditions[] = {
      {"300 K 75 % und 80 K 25 %, 1e5 n, 10 bg",
       maxwellianBeam({{300.0, 7.5e4}, {80.0, 2.5e4}}, 10.0),
       {.composition = two}},
      {"120 K und 35 K je 50 %, 1e5 n, 5 bg",
       maxwellianBeam({{120.0, 5e4}, {35.0, 5e4}}, 5.0),
       {.composition = two}},
  };
  std::uint64_t seed = 1812;
  for (const Condition& condition : conditions) {
    checkRecovery(condition, ++seed);
  }
}

// The detector's efficiency and the chopper's opening, known to the fit:
// the amplitudes are neutrons before the detector, about 1e5 of them counted.
BeamTruth seenThrough(BeamTruth truth, const DetectorResponse& response) {
  truth.response = response;
  return truth;
}

TEST(BeamStatistics, ThroughAThinDetectorAndAChopperThatOpensSlowly) {
  constexpr double kDwell = 2.5000000000000001e-6;
  const Condition conditions[] = {
      {"300 K, 1/v, 1e5 n, 10 bg",
       seenThrough(maxwellianBeam({{300.0, 1e5}}, 10.0), {.thin = true}),
       {}},
      {"300 K, E = 0.1, 1e6 n, 10 bg",
       seenThrough(maxwellianBeam({{300.0, 1e6}}, 10.0), {.referenceEfficiency = 0.1}),
       {}},
      {"300 K, Öffnung 5 Kanäle, 1e5 n, 10 bg, t0 frei",
       seenThrough(maxwellianBeam({{300.0, 1e5}}, 10.0), {.openingTime = 5.0 * kDwell}),
       {.timeOffsetFree = true}},
      {"300 K 75 % und 80 K 25 %, 1/v, Öffnung 3 Kanäle, 1e5 n, 10 bg",
       seenThrough(maxwellianBeam({{300.0, 7.5e4}, {80.0, 2.5e4}}, 10.0),
                   {.thin = true, .openingTime = 3.0 * kDwell}),
       {.composition = {.components = 2}}},
  };
  std::uint64_t seed = 1830;
  for (const Condition& condition : conditions) {
    checkRecovery(condition, ++seed);
  }
}

// A moderator's epithermal part beside 300 K, of a shape like those
// facilities publish (slightly steeper than 1/E, cut off at 0.9 Angstrom over
// 0.1 Angstrom), with the shape held as --epithermal-shape holds it: where
// the shape is free, the counts of 0.3 m rarely determine it (see the
// README), and then no interval is given.
TEST(BeamStatistics, AnEpithermalPartOfAModeratorShape) {
  constexpr EpithermalShape kModeratorShape{.alpha = 0.05, .cutoff = 0.9, .cutoffWidth = 0.1};
  const BeamTruth truth =
      withEpithermalPart(maxwellianBeam({{300.0, 1e5}}, 10.0), 0.05, kModeratorShape);
  checkRecovery({"300 K, 5 % epithermal, 1e5 n, 10 bg, Form fest",
                 truth,
                 {.composition = truth.composition, .epithermalShape = kModeratorShape}},
                1842);
}

}  // namespace
