#include "likelihood/fit/thermal_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <utility>

#include "likelihood/fit/epithermal_description.h"
#include "likelihood/fit/fit_stages.h"
#include "likelihood/fit/fit_verdicts.h"
#include "likelihood/fit/minimum_description.h"
#include "likelihood/fit/model_ladder.h"
#include "likelihood/fit/model_profile.h"

namespace {

// A profile probe this far below the fit's minimum shows a deeper valley
// (a probe's own convergence leaves it far less in error): the fit moves
// there, and no more often than this, each move at least that much deeper.
constexpr double kRelocationDrop = 0.01;
constexpr int kMostRelocations = 3;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The components of values put warmest first, so that a component has the
// same number wherever it is reported (the names of the covariance, the
// list of components, the notes, the CSV's columns); the deviance does not
// depend on their order.
void orderWarmestFirst(ParameterValues& values, std::size_t components) {
  std::vector<std::pair<double, double>> byTemperature;  // ln T and amplitude
  for (std::size_t i = 0; i < components; ++i) {
    byTemperature.emplace_back(values[logTemperatureParameter(i)], values[amplitudeParameter(i)]);
  }
  std::stable_sort(byTemperature.begin(), byTemperature.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; i < components; ++i) {
    values[logTemperatureParameter(i)] = byTemperature[i].first;
    values[amplitudeParameter(i)] = byTemperature[i].second;
  }
}

// minimum becomes the fit's, its components warmest first.
void takeMinimum(LikelihoodFit& fit, const DevianceMinimum& minimum) {
  fit.values = minimum.values;
  orderWarmestFirst(fit.values, fit.composition.components);
  fit.deviance = minimum.deviance;
}

// Does the flux stand out of the background? The deviance of the fit
// against that of the background alone (its slope as free as the fit's).
bool fluxStandsOut(const LikelihoodFit& fit, ModelEvaluation& model, const SpectrumData& data) {
  ParameterMask backgroundOnly(fit.values.size(), false);
  backgroundOnly[kBackground] = true;
  backgroundOnly[kSlope] = fit.free[kSlope];
  ParameterValues flat = fit.values;
  double neutrons = 0.0;
  for (std::size_t i = 0; i < fit.composition.components; ++i) {
    neutrons += fit.values[amplitudeParameter(i)];
    flat[amplitudeParameter(i)] = 0.0;
  }
  if (fit.composition.epithermal) {
    flat[epithermalParameter(fit.composition, EpithermalPart::Phi)] = 0.0;
  }
  flat[kSlope] = 0.0;
  flat[kBackground] = std::accumulate(data.counts.begin(), data.counts.end(), 0.0) /
                      static_cast<double>(fit.channels);
  const DevianceMinimum noFlux = minimise(model, flat, backgroundOnly);
  return neutrons > 0.0 && noFlux.deviance - fit.deviance >= kSignalDevianceGain;
}

}  // namespace

LikelihoodFit openFit(const SpectrumData& data, const LikelihoodSettings& settings) {
  LikelihoodFit fit;
  fit.composition = settings.composition;
  fit.composition.components =
      std::clamp<std::size_t>(settings.composition.components, 1, kMostComponents);
  fit.channels = data.counts.size();
  fit.free = freeParameters(fit.composition, settings, true);
  const auto freeCount = std::count(fit.free.begin(), fit.free.end(), true);
  fit.degreesOfFreedom = static_cast<std::int64_t>(fit.channels) - freeCount;
  if (fit.degreesOfFreedom < 1) {
    fit.status = LikelihoodStatus::TooFewChannels;
  } else if (!(std::accumulate(data.counts.begin(), data.counts.end(), 0.0) > 0.0)) {
    fit.status = LikelihoodStatus::NoSignal;
  } else {
    fit.status = LikelihoodStatus::NotConverged;
  }
  return fit;
}

void judgeRung(LikelihoodFit& fit, ModelEvaluation& model, const SpectrumData& data,
               const LadderRung& rung) {
  if (!rung.minimum.converged()) {
    fit.status = LikelihoodStatus::NotConverged;
    return;
  }
  takeMinimum(fit, rung.minimum);
  fit.temperature = std::exp(fit.values[kLogTemperature]);
  if (!fluxStandsOut(fit, model, data)) {
    fit.status = LikelihoodStatus::NoSignal;
  } else if (rung.temperatureOnEdge) {
    fit.status = LikelihoodStatus::TemperatureOutsideSearch;
  } else {
    fit.status = LikelihoodStatus::Ok;
    fit.probability = calibratedProbability(fit, model);
  }
}

void describeFit(LikelihoodFit& fit, ModelEvaluation& model, const SpectrumData& data,
                 double backgroundStart, bool shapeSettled) {
  // A probe that finds a deeper valley moves the fit there, and the
  // description is made anew.
  for (int relocation = 0;; ++relocation) {
    const std::optional<DevianceMinimum> deepest =
        describeMinimum(fit, model, data, backgroundStart, shapeSettled);
    judgeComponents(fit);
    if (!deepest || !(deepest->deviance < fit.deviance - kRelocationDrop) ||
        relocation == kMostRelocations) {
      return;
    }
    const DevianceMinimum relocated = minimise(model, deepest->values, fit.free);
    if (!relocated.converged() || !(relocated.deviance < fit.deviance)) {
      return;
    }
    takeMinimum(fit, relocated);
  }
}

LikelihoodFit fitThermalSpectrum(const SpectrumData& data, const LikelihoodSettings& settings) {
  LikelihoodFit fit = openFit(data, settings);
  if (fit.status != LikelihoodStatus::NotConverged) {
    return fit;
  }
  const double backgroundStart = settings.backgroundStart.value_or(tailBackground(data.counts));
  const std::vector<LadderRung> rungs = climbModelLadder(data, settings, backgroundStart, false);
  ModelEvaluation model(data, fit.composition);
  judgeRung(fit, model, data, rungs.back());
  if (fit.status == LikelihoodStatus::Ok) {
    describeFit(fit, model, data, backgroundStart, rungs.back().shapeSettled);
  }
  return fit;
}

std::vector<double> profileDevianceCurve(const SpectrumData& data, const LikelihoodFit& fit,
                                         std::span<const double> temperatures) {
  ModelEvaluation model(data, fit.composition);
  const std::vector<ParameterValues> restarts = valleyRestarts(fit, lowOtherValleys(fit, model));
  const std::size_t parameter = logTemperatureParameter(fit.mainComponent);
  std::vector<double> curve(temperatures.size(), kInfinity);
  // Walked outward from the minimum on either side, as the intervals are: a
  // walk that began far out would carry the valley it found there inwards.
  const auto walk = [&](auto first, auto last) {
    ModelProfile profile(data, fit.composition, fitMinimum(fit), fit.values[kBackground], restarts);
    for (auto index = first; index != last; ++index) {
      const double temperature = temperatures[*index];
      curve[*index] = (temperature > 0.0 ? profile.profile().at(parameter, std::log(temperature))
                                         : std::nullopt)
                          .value_or(kInfinity);
    }
  };
  std::vector<std::size_t> order(temperatures.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return temperatures[a] < temperatures[b]; });
  const auto split = std::partition_point(order.begin(), order.end(), [&](std::size_t index) {
    return temperatures[index] < fit.temperature;
  });
  walk(split, order.end());
  walk(std::make_reverse_iterator(split), order.rend());
  return curve;
}

DevianceMinimum fitMinimum(const LikelihoodFit& fit) {
  DevianceMinimum minimum;
  minimum.values = fit.values;
  minimum.free = fit.free;
  minimum.deviance = fit.deviance;
  minimum.status = MinimumStatus::Converged;
  return minimum;
}

std::size_t freePosition(const LikelihoodFit& fit, std::size_t parameter) {
  return static_cast<std::size_t>(
      std::find(fit.freeParameters.begin(), fit.freeParameters.end(), parameter) -
      fit.freeParameters.begin());
}

double parameterCorrelation(const LikelihoodFit& fit, std::size_t first, std::size_t second) {
  const std::size_t size = fit.freeParameters.size();
  const double product =
      fit.covariance[first * size + first] * fit.covariance[second * size + second];
  return fit.covariance[first * size + second] / std::sqrt(product);
}
