#include "likelihood/fit/minimum_description.h"

#include <cmath>
#include <span>
#include <vector>

#include "likelihood/fit/epithermal_description.h"
#include "likelihood/fit/model_profile.h"
#include "likelihood/minimiser/parameter_covariance.h"
#include "likelihood/statistics/deviance_calibration.h"

namespace {

// First steps of the interval search where no standard deviation is known.
constexpr double kFallbackLogTemperatureStep = 0.01;
constexpr double kFallbackTimeOffsetStep = 0.1;

// covariance becomes the fit's, with the standard deviations it gives (0
// where it is not valid or a parameter is not free).
void takeCovariance(LikelihoodFit& fit, const Covariance& covariance) {
  fit.freeParameters.clear();
  for (const std::size_t parameter : covariance.parameters) {
    fit.freeParameters.push_back(static_cast<Parameter>(parameter));
  }
  fit.covariance = covariance.matrix;
  fit.sigma.assign(fit.values.size(), 0.0);
  const std::size_t size = covariance.parameters.size();
  for (std::size_t i = 0; i < size && !covariance.matrix.empty(); ++i) {
    fit.sigma[covariance.parameters[i]] = std::sqrt(covariance.matrix[i * size + i]);
  }
}

// The epithermal term's share of the beam's counts at fit.values: the
// background's sum over the fitted channels is n B (its slope sums to 0
// about the centre).
double epithermalShare(ModelEvaluation& model, const LikelihoodFit& fit) {
  model.evaluate(fit.values, {}, false, false);
  double beam = -static_cast<double>(fit.channels) * fit.values[kBackground];
  for (const double mean : model.means()) {
    beam += mean;
  }
  double epithermal = 0.0;
  for (const double share : model.epithermalShares()) {
    epithermal += share;
  }
  epithermal *= fit.values[epithermalParameter(fit.composition, EpithermalPart::Phi)];
  return beam > 0.0 ? epithermal / beam : 0.0;
}

// The shares of the components and their standard deviations from the
// covariance of the amplitudes: d w_i / d A_j = (delta_ij - w_i) / sum A.
void fillShares(LikelihoodFit& fit) {
  const std::size_t components = fit.components.size();
  double neutrons = 0.0;
  for (std::size_t i = 0; i < components; ++i) {
    neutrons += fit.values[amplitudeParameter(i)];
  }
  std::vector<std::size_t> amplitudePosition(components);
  for (std::size_t i = 0; i < components; ++i) {
    amplitudePosition[i] = freePosition(fit, amplitudeParameter(i));
  }
  const std::size_t size = fit.freeParameters.size();
  for (std::size_t i = 0; i < components; ++i) {
    ComponentFit& component = fit.components[i];
    component.share = neutrons > 0.0 ? fit.values[amplitudeParameter(i)] / neutrons : 0.0;
    if (fit.covariance.empty() || !(neutrons > 0.0)) {
      continue;
    }
    double variance = 0.0;
    for (std::size_t a = 0; a < components; ++a) {
      const double da = ((a == i ? 1.0 : 0.0) - component.share) / neutrons;
      for (std::size_t b = 0; b < components; ++b) {
        const double db = ((b == i ? 1.0 : 0.0) - component.share) / neutrons;
        variance += da * db * fit.covariance[amplitudePosition[a] * size + amplitudePosition[b]];
      }
    }
    component.shareSigma = std::sqrt(std::max(variance, 0.0));
  }
}

// The profile interval of each component's temperature (none for a share
// that does not stand out of 0).
void fillTemperatureIntervals(LikelihoodFit& fit, DevianceProfile& profile) {
  for (std::size_t i = 0; i < fit.components.size(); ++i) {
    ComponentFit& component = fit.components[i];
    // A share that does not stand out of 0 leaves the temperature free over
    // the whole search range: its interval would mean nothing and cost the
    // most of all (the component is not detectable either way).
    if (fit.components.size() > 1 &&
        !(component.share >= kDetectableShareSigmas * component.shareSigma &&
          component.shareSigma > 0.0)) {
      continue;
    }
    const std::size_t parameter = logTemperatureParameter(i);
    const double temperatureStep = fit.sigma[parameter] > 0.0
                                       ? fit.sigma[parameter] / component.temperature
                                       : kFallbackLogTemperatureStep;
    const ProfileInterval logInterval = profile.interval(parameter, temperatureStep);
    if (logInterval.lower) {
      component.temperatureInterval.lower = std::exp(*logInterval.lower);
    }
    if (logInterval.upper) {
      component.temperatureInterval.upper = std::exp(*logInterval.upper);
    }
  }
}

}  // namespace

double calibratedProbability(const LikelihoodFit& fit, ModelEvaluation& model) {
  model.evaluate(fit.values, fit.free, true);
  std::vector<SlopeColumn> slopes;
  for (std::size_t p = 0; p < fit.free.size(); ++p) {
    if (fit.free[p]) {
      slopes.push_back({0, model.slopes(p)});
    }
  }
  return calibratedDevianceProbability(fit.deviance, model.means(), slopes);
}

std::vector<ParameterValues> valleyRestarts(const LikelihoodFit& fit,
                                            const std::vector<DevianceMinimum>& valleys) {
  std::vector<ParameterValues> restarts;
  if (!fit.composition.epithermal || fit.epithermal.shapeDetermined ||
      !fit.free[epithermalParameter(fit.composition, EpithermalPart::Cutoff)]) {
    return restarts;
  }
  restarts.push_back(fit.values);
  for (const DevianceMinimum& valley : valleys) {
    restarts.push_back(valley.values);
  }
  return restarts;
}

std::optional<DevianceMinimum> describeMinimum(LikelihoodFit& fit, ModelEvaluation& model,
                                               const SpectrumData& data, double backgroundStart,
                                               bool shapeSettled) {
  fit.probability = calibratedProbability(fit, model);
  takeCovariance(fit, hesse(model, fitMinimum(fit)));

  fit.components.assign(fit.composition.components, ComponentFit{});
  for (std::size_t i = 0; i < fit.components.size(); ++i) {
    fit.components[i].temperature = std::exp(fit.values[logTemperatureParameter(i)]);
  }
  fillShares(fit);
  // The lowest minimum seen beside the fit's own: a valley or a profile's probe.
  std::optional<DevianceMinimum> deepest;
  const auto keepDeepest = [&deepest](const std::optional<DevianceMinimum>& candidate) {
    if (candidate && (!deepest || candidate->deviance < deepest->deviance)) {
      deepest = candidate;
    }
  };
  std::optional<DevianceMinimum> closeValley;
  fit.epithermal = EpithermalFit{};
  // A free shape's own profiles, which look for lambda2's other valley too.
  std::optional<ModelProfile> shapeProfile;
  if (fit.composition.epithermal) {
    fit.epithermal.share = epithermalShare(model, fit);
    if (fit.free[epithermalParameter(fit.composition, EpithermalPart::Cutoff)]) {
      fit.epithermal.shapeDetermined = false;
      if (shapeSettled) {
        shapeProfile.emplace(data, fit.composition, fitMinimum(fit), backgroundStart,
                             cutoffProfileRestarts(fit));
        const ShapeVerdict verdict =
            judgeEpithermalShape(fit, shapeProfile->profile(), data.timing);
        fit.epithermal.shapeDetermined = verdict.determined;
        closeValley = closeValleyOf(fit, model, verdict.closeValleyStarts);
      }
    }
  }
  const std::vector<DevianceMinimum> valleys = lowOtherValleys(fit, model);
  for (const DevianceMinimum& valley : valleys) {
    keepDeepest(valley);
  }
  ModelProfile ownProfile(data, fit.composition, fitMinimum(fit), backgroundStart,
                          valleyRestarts(fit, valleys));
  DevianceProfile& profile = ownProfile.profile();
  fillTemperatureIntervals(fit, profile);
  if (closeValley) {
    keepDeepest(closeValley);
    spanCloseValley(fit, data, backgroundStart, *closeValley);
  }
  if (fit.free[kTimeOffset]) {
    const double offsetStep =
        fit.sigma[kTimeOffset] > 0.0 ? fit.sigma[kTimeOffset] : kFallbackTimeOffsetStep;
    fit.timeOffsetInterval = profile.interval(kTimeOffset, offsetStep);
  }
  if (fit.composition.epithermal) {
    judgeEpithermalSigmas(fit, shapeProfile ? shapeProfile->profile() : profile);
  }
  if (shapeProfile) {
    keepDeepest(shapeProfile->profile().deepestProbe());
  }
  keepDeepest(profile.deepestProbe());
  return deepest;
}
