#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "likelihood/fit/thermal_fit.h"
#include "support/pull_summary.h"

// Spectra of a composed beam model whose parameters are known, drawn as
// Poisson counts with a seeded generator and fitted by the likelihood
// method: how well each temperature comes back, and how the p-values of the
// fits spread.

struct BeamTruth {
  ModelComposition composition;
  ParameterValues values;  // by the parameters of composition
  ChannelTiming timing{.flightPath = 0.30000001192092896, .dwellTime = 2.5000000000000001e-6};
  std::size_t channels = 962;   // fitted: the default 1024 less the 62 before time zero
  DetectorResponse response{};  // the fits know it too
};

// The expected counts of the fitted channels.
std::vector<double> expectedBeamCounts(const BeamTruth& truth);

// Poisson counts about means, one draw per channel in order from generator.
std::vector<double> poissonCounts(std::span<const double> means, std::mt19937_64& generator);
// The same from a generator seeded with seed.
std::vector<double> poissonCounts(std::span<const double> means, std::uint64_t seed);

struct ReplicaStudy {
  // One per component of the truth, warmest first, matched to the fitted
  // components in the order of their temperatures (empty where the fit has
  // another number of components).
  std::vector<PullSummary> temperatures;
  // lambda1 of an epithermal term with a free shape, over the fits that give
  // it a sigma (+-sigma taken as its interval).
  PullSummary cutoffs;
  std::vector<double> probabilities;  // of the fits that ended Ok
  // The same fits' p-values from the chi-square with n - p degrees of freedom.
  std::vector<double> chiSquareProbabilities;
  std::size_t failures = 0;           // fits that did not end Ok
  std::size_t shapeUndetermined = 0;  // fits that ended Ok with the shape not determined
};

// Draws replicas spectra of truth (generator seeded with seed) and fits each
// with settings.
ReplicaStudy studyReplicas(const BeamTruth& truth, const LikelihoodSettings& settings, int replicas,
                           std::uint64_t seed);

// The share of probabilities below limit.
double shareBelow(const std::vector<double>& probabilities, double limit);

// The truth of components given as (kelvin, neutrons) pairs on a flat
// background.
BeamTruth maxwellianBeam(const std::vector<std::pair<double, double>>& components,
                         double background);

// truth with the epithermal term of shape added, its phi such that it makes
// share of the beam's counts in the fitted channels as truth's detector
// counts them (the background left out).
BeamTruth withEpithermalPart(BeamTruth truth, double share, const EpithermalShape& shape);
