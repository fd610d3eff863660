#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "likelihood/spectrum_model.h"

// The Poisson likelihood fit of a thermal time-of-flight spectrum: the
// temperature, the amplitude, a flat or sloped background and, where asked,
// the offset of time zero, found by minimising the Poisson deviance of the
// raw counts, with profile-likelihood intervals.

// The temperatures the search covers, kelvin: any thermal or cold spectrum.
inline constexpr double kLowestTemperature = 1.0;
inline constexpr double kHighestTemperature = 1e5;
// How far time zero may move, in channels either way.
inline constexpr double kLargestTimeOffset = 20.0;
// A spectrum whose deviance falls by less than this when the thermal flux is
// added to the background holds no signal (about five standard deviations).
inline constexpr double kSignalDevianceGain = 25.0;
// Below this p-value the model does not describe the counts.
inline constexpr double kPoorFitProbability = 1e-3;

enum class BackgroundShape { Flat, Linear };

struct LikelihoodSettings {
  BackgroundShape backgroundShape = BackgroundShape::Flat;
  bool timeOffsetFree = false;
  double timeOffset = 0.0;  // channels: the fixed value, or where a free search starts
  // Counts per channel to start the background from; none: the mean of the
  // last quarter of the fitted channels.
  std::optional<double> backgroundStart{};
};

enum class LikelihoodStatus {
  Ok,
  TooFewChannels,            // no more channels than free parameters
  NoSignal,                  // the flux does not stand out of the background (or no counts at all)
  NotConverged,              // the minimisation did not settle
  TemperatureOutsideSearch,  // the best temperature lies at 1 K or 1e5 K
};

// Where the deviance, minimised over every other free parameter, has risen by
// 1 above its minimum, on either side of the best value.
struct ProfileInterval {
  std::optional<double> lower;  // none: not within the search range
  std::optional<double> upper;
};

struct LikelihoodFit {
  LikelihoodStatus status = LikelihoodStatus::NotConverged;
  ParameterMask free{};      // the parameters that were fitted
  ParameterValues values{};  // the minimum
  double temperature = 0.0;  // kelvin, exp(values[kLogTemperature])
  double deviance = 0.0;
  std::size_t channels = 0;
  std::int64_t degreesOfFreedom = 0;    // channels less free parameters
  double probability = 0.0;             // of a deviance at least this large
  ProfileInterval temperatureInterval;  // kelvin
  ProfileInterval timeOffsetInterval;   // channels; only with the offset free
  // Covariance of the free parameters at the minimum, the temperature in
  // kelvin (not its logarithm), row-major over freeParameters; empty when
  // the Hessian is not positive definite.
  std::vector<Parameter> freeParameters;
  std::vector<double> covariance;
  // Standard deviations from the covariance, by Parameter (0 where not free);
  // the entry kLogTemperature holds that of the temperature in kelvin.
  ParameterValues sigma{};
};

// Fits the counts. Robust: T is looked for over the whole range
// kLowestTemperature .. kHighestTemperature (a coarse grid in ln T, then
// Brent's method), the linear parameters are profiled out exactly at each T,
// and all free parameters are then refined together. Every status other than
// Ok leaves the numbers of the fit meaningless except deviance and channels.
LikelihoodFit fitThermalSpectrum(const SpectrumData& data, const LikelihoodSettings& settings);

// The profile deviance (minimised over every other free parameter of fit) at
// each temperature given, kelvin; +infinity where the minimisation fails.
std::vector<double> profileDevianceCurve(const SpectrumData& data, const LikelihoodFit& fit,
                                         std::span<const double> temperatures);

// The correlation of two free parameters from the covariance of fit (indices
// into fit.freeParameters).
double parameterCorrelation(const LikelihoodFit& fit, std::size_t first, std::size_t second);
