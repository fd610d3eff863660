#include "support/beam_replicas.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

#include "likelihood/statistics/goodness_of_fit.h"

std::vector<double> expectedBeamCounts(const BeamTruth& truth) {
  const std::vector<double> none(truth.channels, 0.0);
  ModelEvaluation model({none, truth.timing, truth.response}, truth.composition);
  model.evaluate(truth.values, {}, false, false);
  return {model.means().begin(), model.means().end()};
}

std::vector<double> poissonCounts(std::span<const double> means, std::mt19937_64& generator) {
  std::vector<double> counts;
  counts.reserve(means.size());
  for (const double mean : means) {
    counts.push_back(static_cast<double>(std::poisson_distribution<std::int64_t>(mean)(generator)));
  }
  return counts;
}

std::vector<double> poissonCounts(std::span<const double> means, std::uint64_t seed) {
  std::mt19937_64 generator(seed);
  return poissonCounts(means, generator);
}

ReplicaStudy studyReplicas(const BeamTruth& truth, const LikelihoodSettings& settings, int replicas,
                           std::uint64_t seed) {
  const std::vector<double> expected = expectedBeamCounts(truth);
  const std::size_t components = truth.composition.components;
  std::vector<double> trueTemperatures;
  for (std::size_t i = 0; i < components; ++i) {
    trueTemperatures.push_back(std::exp(truth.values[logTemperatureParameter(i)]));
  }
  std::sort(trueTemperatures.rbegin(), trueTemperatures.rend());
  std::vector<std::vector<std::optional<Recovery>>> recoveries(components);
  std::vector<std::optional<Recovery>> cutoffs;
  ReplicaStudy study;
  std::mt19937_64 generator(seed);
  for (int replica = 0; replica < replicas; ++replica) {
    const std::vector<double> counts = poissonCounts(expected, generator);
    const LikelihoodFit fit = fitThermalSpectrum({counts, truth.timing, truth.response}, settings);
    if (fit.status != LikelihoodStatus::Ok) {
      ++study.failures;
    } else {
      study.probabilities.push_back(fit.probability);
      study.chiSquareProbabilities.push_back(
          devianceProbability(fit.deviance, fit.degreesOfFreedom));
    }
    if (fit.status == LikelihoodStatus::Ok && !fit.epithermal.shapeDetermined) {
      ++study.shapeUndetermined;
    }
    if (fit.status == LikelihoodStatus::Ok && fit.composition.epithermal) {
      const std::size_t cutoff = epithermalParameter(fit.composition, EpithermalPart::Cutoff);
      if (fit.epithermal.sigmas[static_cast<std::size_t>(EpithermalPart::Cutoff)] ==
          EpithermalSigma::Honest) {
        cutoffs.push_back(Recovery{fit.values[cutoff], fit.values[cutoff] - fit.sigma[cutoff],
                                   fit.values[cutoff] + fit.sigma[cutoff]});
      } else {
        cutoffs.push_back(std::nullopt);
      }
    }
    std::vector<ComponentFit> fitted = fit.components;
    std::sort(fitted.begin(), fitted.end(), [](const ComponentFit& a, const ComponentFit& b) {
      return a.temperature > b.temperature;
    });
    for (std::size_t i = 0; i < components; ++i) {
      if (fit.status != LikelihoodStatus::Ok || fitted.size() != components) {
        recoveries[i].push_back(std::nullopt);
        continue;
      }
      const ComponentFit& component = fitted[i];
      recoveries[i].push_back(
          Recovery{component.temperature,
                   component.temperatureInterval.lower.value_or(component.temperature),
                   component.temperatureInterval.upper.value_or(component.temperature)});
    }
  }
  for (std::size_t i = 0; i < components; ++i) {
    study.temperatures.push_back(summarisePulls(recoveries[i], trueTemperatures[i]));
  }
  if (truth.composition.epithermal) {
    study.cutoffs = summarisePulls(
        cutoffs, truth.values[epithermalParameter(truth.composition, EpithermalPart::Cutoff)]);
  }
  return study;
}

BeamTruth maxwellianBeam(const std::vector<std::pair<double, double>>& components,
                         double background) {
  BeamTruth truth;
  truth.composition.components = components.size();
  truth.values.assign(modelParameters(truth.composition).size(), 0.0);
  truth.values[kBackground] = background;
  for (std::size_t i = 0; i < components.size(); ++i) {
    truth.values[logTemperatureParameter(i)] = std::log(components[i].first);
    truth.values[amplitudeParameter(i)] = components[i].second;
  }
  return truth;
}

double shareBelow(const std::vector<double>& probabilities, double limit) {
  if (probabilities.empty()) {
    return 0.0;
  }
  const auto below = std::count_if(probabilities.begin(), probabilities.end(),
                                   [limit](double p) { return p < limit; });
  return static_cast<double>(below) / static_cast<double>(probabilities.size());
}

BeamTruth withEpithermalPart(BeamTruth truth, double share, const EpithermalShape& shape) {
  const double background = truth.values[kBackground];
  truth.values[kBackground] = 0.0;
  const std::vector<double> thermal = expectedBeamCounts(truth);
  truth.composition.epithermal = true;
  truth.values.resize(modelParameters(truth.composition).size(), 0.0);
  const auto at = [&](EpithermalPart part) { return epithermalParameter(truth.composition, part); };
  truth.values[at(EpithermalPart::Alpha)] = shape.alpha;
  truth.values[at(EpithermalPart::Cutoff)] = shape.cutoff;
  truth.values[at(EpithermalPart::CutoffWidth)] = shape.cutoffWidth;
  truth.values[at(EpithermalPart::Phi)] = 1.0;
  const std::vector<double> both = expectedBeamCounts(truth);
  double thermalSum = 0.0;
  double epithermalSum = 0.0;
  for (std::size_t k = 0; k < thermal.size(); ++k) {
    thermalSum += thermal[k];
    epithermalSum += both[k] - thermal[k];
  }
  truth.values[at(EpithermalPart::Phi)] = share / (1.0 - share) * thermalSum / epithermalSum;
  truth.values[kBackground] = background;
  return truth;
}
