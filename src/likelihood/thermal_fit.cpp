#include "likelihood/thermal_fit.h"

#include <algorithm>
#include <boost/math/tools/minima.hpp>
#include <cmath>
#include <cstdint>
#include <limits>

#include "likelihood/deviance_minimum.h"
#include "likelihood/goodness_of_fit.h"
#include "likelihood/parameter_covariance.h"
#include "likelihood/profile_likelihood.h"

namespace {

// The coarse grid in ln T: neighbours a factor of about 2.05 apart, close
// enough that the profile deviance has one valley between two of them. Its
// deviances are needed only to tell the valley, not to the last digit.
constexpr int kCoarseGridPoints = 17;
constexpr double kCoarseTolerance = 1e-3;
// Brent's method to about 1e-3 in ln T; the joint refinement takes it further.
constexpr int kBrentBits = 12;
constexpr std::uintmax_t kBrentSteps = 100;
// A best ln T this close to an end of the search range lies on it.
constexpr double kSearchEdgeTolerance = 1e-6;
// First steps of the interval search where no standard deviation is known.
constexpr double kFallbackLogTemperatureStep = 0.01;
constexpr double kFallbackTimeOffsetStep = 0.1;
// The background start: the mean of the last part of the fitted channels.
constexpr std::size_t kTailShareDivisor = 4;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The amplitude cannot be negative: a flux that is taken away from the
// background would make minima at temperatures where no flux is seen.
ParameterBounds searchBounds() {
  return {{0.0, -kInfinity, -kInfinity, std::log(kLowestTemperature), -kLargestTimeOffset},
          {kInfinity, kInfinity, kInfinity, std::log(kHighestTemperature), kLargestTimeOffset}};
}

double tailMean(std::span<const double> counts) {
  const std::size_t tail = std::max<std::size_t>(1, counts.size() / kTailShareDivisor);
  double sum = 0.0;
  for (std::size_t k = counts.size() - tail; k < counts.size(); ++k) {
    sum += counts[k];
  }
  return sum / static_cast<double>(tail);
}

// The deviance minimised over amplitude and background terms at one shape.
DevianceMinimum linearProfile(ModelEvaluation& model, const SpectrumData& data,
                              const ParameterMask& linear, const ParameterBounds& bounds,
                              ParameterValues at, double backgroundStart, double tolerance = 1e-9) {
  return minimiseDeviance(model, linearStart(model, data.counts, at, backgroundStart), linear,
                          bounds, tolerance);
}

}  // namespace

LikelihoodFit fitThermalSpectrum(const SpectrumData& data, const LikelihoodSettings& settings) {
  LikelihoodFit fit;
  fit.channels = data.counts.size();
  ParameterMask linear{};
  linear[kAmplitude] = true;
  linear[kBackground] = true;
  linear[kSlope] = settings.backgroundShape == BackgroundShape::Linear;
  fit.free = linear;
  fit.free[kLogTemperature] = true;
  fit.free[kTimeOffset] = settings.timeOffsetFree;
  std::int64_t freeCount = 0;
  for (const bool isFree : fit.free) {
    freeCount += isFree ? 1 : 0;
  }
  fit.degreesOfFreedom = static_cast<std::int64_t>(fit.channels) - freeCount;
  if (fit.degreesOfFreedom < 1) {
    fit.status = LikelihoodStatus::TooFewChannels;
    return fit;
  }
  double total = 0.0;
  for (const double count : data.counts) {
    total += count;
  }
  if (!(total > 0.0)) {
    fit.status = LikelihoodStatus::NoSignal;
    return fit;
  }

  ModelEvaluation model(data);
  const ParameterBounds bounds = searchBounds();
  const double backgroundStart = settings.backgroundStart.value_or(tailMean(data.counts));
  ParameterValues shape{};
  shape[kTimeOffset] = settings.timeOffset;

  // The coarse grid: the valley of the profile deviance in ln T.
  const double lowest = bounds.lower[kLogTemperature];
  const double highest = bounds.upper[kLogTemperature];
  const double gridStep = (highest - lowest) / (kCoarseGridPoints - 1);
  const auto gridPoint = [&](int index) {
    return index == kCoarseGridPoints - 1 ? highest : lowest + gridStep * index;
  };
  const auto profileAt = [&](double logTemperature) {
    ParameterValues at = shape;
    at[kLogTemperature] = logTemperature;
    const DevianceMinimum minimum =
        linearProfile(model, data, linear, bounds, at, backgroundStart, kCoarseTolerance);
    return minimum.converged ? minimum.deviance : kInfinity;
  };
  int bestIndex = -1;
  double bestDeviance = kInfinity;
  for (int index = 0; index < kCoarseGridPoints; ++index) {
    const double deviance = profileAt(gridPoint(index));
    if (deviance < bestDeviance) {
      bestDeviance = deviance;
      bestIndex = index;
    }
  }
  if (bestIndex < 0) {
    fit.status = LikelihoodStatus::NotConverged;
    return fit;
  }
  std::uintmax_t brentSteps = kBrentSteps;
  const auto [brentLogTemperature, brentDeviance] = boost::math::tools::brent_find_minima(
      profileAt, gridPoint(std::max(bestIndex - 1, 0)),
      gridPoint(std::min(bestIndex + 1, kCoarseGridPoints - 1)), kBrentBits, brentSteps);
  // Brent's method never looks at the ends of its bracket: a minimum on an
  // end of the search range stays with the grid point.
  const double logTemperature =
      brentDeviance <= bestDeviance ? brentLogTemperature : gridPoint(bestIndex);

  // Every free parameter together, from the best temperature at the start offset.
  shape[kLogTemperature] = logTemperature;
  const DevianceMinimum atShape =
      linearProfile(model, data, linear, bounds, shape, backgroundStart);
  const DevianceMinimum joint = minimiseDeviance(model, atShape.values, fit.free, bounds);
  if (!atShape.converged || !joint.converged) {
    fit.status = LikelihoodStatus::NotConverged;
    return fit;
  }
  fit.values = joint.values;
  fit.deviance = joint.deviance;
  fit.temperature = std::exp(fit.values[kLogTemperature]);

  // Does the flux stand out of the background?
  ParameterMask backgroundOnly{};
  backgroundOnly[kBackground] = true;
  backgroundOnly[kSlope] = linear[kSlope];
  ParameterValues flat = fit.values;
  flat[kAmplitude] = 0.0;
  flat[kSlope] = 0.0;
  flat[kBackground] = total / static_cast<double>(fit.channels);
  const DevianceMinimum noFlux = minimiseDeviance(model, flat, backgroundOnly, bounds);
  if (!(fit.values[kAmplitude] > 0.0) || !(noFlux.deviance - fit.deviance >= kSignalDevianceGain)) {
    fit.status = LikelihoodStatus::NoSignal;
    return fit;
  }
  if (fit.values[kLogTemperature] - lowest < kSearchEdgeTolerance ||
      highest - fit.values[kLogTemperature] < kSearchEdgeTolerance) {
    fit.status = LikelihoodStatus::TemperatureOutsideSearch;
    return fit;
  }

  fit.probability = devianceProbability(fit.deviance, fit.degreesOfFreedom);
  estimateCovariance(model, fit);

  DevianceProfile profile(data, fit.free, bounds, fit.values, backgroundStart);
  const double temperatureStep = fit.sigma[kLogTemperature] > 0.0
                                     ? fit.sigma[kLogTemperature] / fit.temperature
                                     : kFallbackLogTemperatureStep;
  const ProfileInterval logInterval =
      profile.interval(kLogTemperature, fit.deviance, temperatureStep, lowest, highest);
  if (logInterval.lower) {
    fit.temperatureInterval.lower = std::exp(*logInterval.lower);
  }
  if (logInterval.upper) {
    fit.temperatureInterval.upper = std::exp(*logInterval.upper);
  }
  if (settings.timeOffsetFree) {
    const double offsetStep =
        fit.sigma[kTimeOffset] > 0.0 ? fit.sigma[kTimeOffset] : kFallbackTimeOffsetStep;
    fit.timeOffsetInterval = profile.interval(kTimeOffset, fit.deviance, offsetStep,
                                              bounds.lower[kTimeOffset], bounds.upper[kTimeOffset]);
  }
  fit.status = LikelihoodStatus::Ok;
  return fit;
}

std::vector<double> profileDevianceCurve(const SpectrumData& data, const LikelihoodFit& fit,
                                         std::span<const double> temperatures) {
  DevianceProfile profile(data, fit.free, searchBounds(), fit.values, fit.values[kBackground]);
  std::vector<double> curve;
  curve.reserve(temperatures.size());
  for (const double temperature : temperatures) {
    const std::optional<double> deviance =
        temperature > 0.0 ? profile.at(kLogTemperature, std::log(temperature)) : std::nullopt;
    curve.push_back(deviance.value_or(kInfinity));
  }
  return curve;
}

double parameterCorrelation(const LikelihoodFit& fit, std::size_t first, std::size_t second) {
  const std::size_t size = fit.freeParameters.size();
  const double product =
      fit.covariance[first * size + first] * fit.covariance[second * size + second];
  return fit.covariance[first * size + second] / std::sqrt(product);
}
