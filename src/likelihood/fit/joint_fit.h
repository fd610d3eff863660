#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "likelihood/fit/thermal_fit.h"
#include "likelihood/minimiser/cost_sum.h"
#include "likelihood/minimiser/parameter_covariance.h"

// A campaign fitted as one: the deviance of several spectra summed, some
// parameters shared by all of them and every other parameter each
// spectrum's own. What no run determines alone (a moderator's epithermal
// shape), the runs together may; a temperature that did not change between
// repeated runs is as sharp as that of their summed spectrum.

// What the spectra share.
enum class SharedParameter {
  Temperature,      // ln T of the one Maxwellian component
  EpithermalShape,  // alpha, lambda1 and lambda2 of a free epithermal shape
  TimeOffset,       // the free offset of time zero
};

struct JointSpectrum {
  SpectrumData data;
  LikelihoodSettings settings;
};

// Whether a shared parameter's sigma and interval can be taken at their word.
enum class SharedVerdict {
  Honest,
  // Another valley of the shared lambda1 lies less than kSecondValleyDistance
  // above the minimum: a draw puts the wrong one deepest too often for an
  // interval about the deepest alone (every part of the shape).
  SecondValley,
  // The value lies on a bound of the parameter's range; for the parts of a
  // shape, where any part does.
  OnBound,
  // The profile of the shared lambda1 does not follow the parabola of its
  // sigma (followsItsParabola; every part of the shape): at few counts the
  // shape's deviance is not regular even where it has one valley.
  NotParabolic,
};

// A shared parameter at the joint minimum, in the unit it is reported in
// (kelvin for a temperature fitted as ln T).
struct SharedEstimate {
  std::size_t parameter = 0;  // index into JointFit::parameters
  double value = 0.0;
  double sigma = 0.0;  // from the covariance; 0 where it has none
  ProfileInterval interval;
  SharedVerdict verdict = SharedVerdict::Honest;
};

// Shared or separate? The rise of the deviance from the separate fits to
// the joint one is the likelihood ratio of the hypothesis that the spectra
// share the parameters.
struct SharingTest {
  double drop = 0.0;                  // joint deviance less the separate fits' sum, >= 0
  std::int64_t degreesOfFreedom = 0;  // (spectra - 1) x shared parameters
  double probability = 1.0;           // of a drop at least this large if they share them
  // The spectrum whose deviance rises most from its separate fit.
  std::size_t largestContributor = 0;
  // A shared parameter lies on its bound: the chi-square is conservative.
  bool parameterOnBound = false;
};

struct JointFit {
  LikelihoodStatus status = LikelihoodStatus::NotConverged;
  // Each spectrum fitted alone (searched and judged, not described): the
  // starts of the joint fit and the yardstick of the test.
  std::vector<LikelihoodFit> separate;
  // The joint list: the shared parameters first, then each spectrum's own.
  std::vector<ParameterDescription> parameters;
  // For each spectrum, the joint index of each parameter of its model.
  std::vector<std::vector<std::size_t>> spectrumParameters;
  DevianceMinimum minimum;
  std::vector<double> spectrumDeviances;  // each spectrum's part of minimum.deviance
  std::size_t channels = 0;               // of all spectra
  std::int64_t degreesOfFreedom = 0;      // channels less free parameters
  double probability = 0.0;               // of the joint deviance (deviance_calibration.h)
  Covariance covariance;
  std::vector<SharedEstimate> shared;
  // With a shared epithermal shape: how far the deepest other valley along
  // lambda1 lies above the minimum (infinity: none found within
  // kSecondValleyDistance).
  double otherValleyRise = std::numeric_limits<double>::infinity();
  std::optional<SharingTest> test;  // where every separate fit is Ok
};

// Fits spectra (at least two) jointly with shared free in every one of
// them: every spectrum's settings must make the parameters free (one
// component for the temperature, a free epithermal shape, a free time
// offset). The separate fits give the starts: each successful one's shared
// values and their mean, the lowest minimum kept, so the joint fit never
// ends above its best start. Status Ok where the joint minimisation
// converged; the separate fits' own statuses are theirs.
JointFit fitJointly(std::span<const JointSpectrum> spectra,
                    std::span<const SharedParameter> shared);
