#include "likelihood/thermal_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <utility>

#include "likelihood/deviance_minimum.h"
#include "likelihood/deviance_calibration.h"
#include "likelihood/detector_response.h"
#include "likelihood/epithermal_description.h"
#include "likelihood/held_components.h"
#include "likelihood/parameter_covariance.h"
#include "likelihood/profile_likelihood.h"

namespace {

// The coarse grid in ln T: neighbours a factor of about 2.05 apart, close
// enough that the profile deviance has one valley between two of them. Its
// deviances are needed only to tell the valley, not to the last digit.
constexpr int kCoarseGridPoints = 17;
constexpr double kCoarseTolerance = 1e-3;
// First steps of the interval search where no standard deviation is known.
constexpr double kFallbackLogTemperatureStep = 0.01;
constexpr double kFallbackTimeOffsetStep = 0.1;
// The background start: the mean of the last part of the fitted channels.
constexpr std::size_t kTailShareDivisor = 4;
// A further component: the best of the coarse grid's temperatures (the
// linear parameters profiled) are refined, and each component split into
// two this far apart in ln T either side of its temperature, half the
// neutrons in each.
constexpr std::size_t kRefinedGridStarts = 3;
constexpr double kSplitLogDistance = 0.3;

// The epithermal term: the cut-offs it starts from (kCutoffStarts) with
// alpha and lambda2 as the typical shape's; phi starts at this many
// neutrons per Angstrom per neutron of the Maxwellians (a few percent of the
// counts, the order seen in beams). The best two starts are refined: the
// deviance has more than one valley along lambda1.
constexpr double kEpithermalStartPerNeutron = 0.01;
constexpr std::size_t kRefinedCutoffStarts = 2;

// A profile probe this far below the fit's minimum shows a deeper valley
// (a probe's own convergence leaves it far less in error): the fit moves
// there, and no more often than this, each move at least that much deeper.
constexpr double kRelocationDrop = 0.01;
constexpr int kMostRelocations = 3;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

double tailMean(std::span<const double> counts) {
  const std::size_t tail = std::max<std::size_t>(1, counts.size() / kTailShareDivisor);
  double sum = 0.0;
  for (std::size_t k = counts.size() - tail; k < counts.size(); ++k) {
    sum += counts[k];
  }
  return sum / static_cast<double>(tail);
}

double coarseGridPoint(const ParameterBounds& bounds, int index) {
  const double lowest = bounds.lower[kLogTemperature];
  const double highest = bounds.upper[kLogTemperature];
  const double gridStep = (highest - lowest) / (kCoarseGridPoints - 1);
  return index == kCoarseGridPoints - 1 ? highest : lowest + gridStep * index;
}

// The free parameters of a model of composition under settings; with
// shapes false only the linear ones.
ParameterMask freeParameters(const ModelComposition& composition,
                             const LikelihoodSettings& settings, bool shapes) {
  ParameterMask free(modelParameters(composition).size(), false);
  free[kBackground] = true;
  free[kSlope] = settings.backgroundShape == BackgroundShape::Linear;
  for (std::size_t i = 0; i < composition.components; ++i) {
    free[amplitudeParameter(i)] = true;
    free[logTemperatureParameter(i)] = shapes;
  }
  free[kTimeOffset] = shapes && settings.timeOffsetFree;
  if (composition.epithermal) {
    free[epithermalParameter(composition, EpithermalPart::Phi)] = true;
    for (const EpithermalPart part : kEpithermalShapeParts) {
      free[epithermalParameter(composition, part)] = shapes && !settings.epithermalShape;
    }
  }
  return free;
}

// The deviance minimised over the linear parameters at the shapes in at.
DevianceMinimum linearProfile(ModelEvaluation& model, const SpectrumData& data,
                              const ParameterMask& linear, const ParameterBounds& bounds,
                              const ParameterValues& at, double backgroundStart,
                              double tolerance = 1e-9) {
  return minimiseDeviance(model, linearStart(model, data.counts, at, backgroundStart), linear,
                          bounds, tolerance);
}

// One component: the valley of the profile deviance in ln T on the coarse
// grid, then every free parameter together from the parabola's vertex in it.
DevianceMinimum searchOneComponent(ModelEvaluation& model, const SpectrumData& data,
                                   const LikelihoodSettings& settings, double backgroundStart) {
  const ModelComposition single{};
  const ParameterMask linear = freeParameters(single, settings, false);
  const ParameterMask free = freeParameters(single, settings, true);
  const ParameterBounds bounds = parameterBounds(model.parameters());
  ParameterValues shape(model.parameters().size(), 0.0);
  shape[kTimeOffset] = settings.timeOffset;

  const auto gridPoint = [&](int index) { return coarseGridPoint(bounds, index); };
  const auto profileAt = [&](double logTemperature) {
    ParameterValues at = shape;
    at[kLogTemperature] = logTemperature;
    const DevianceMinimum minimum =
        linearProfile(model, data, linear, bounds, at, backgroundStart, kCoarseTolerance);
    return minimum.converged ? minimum.deviance : kInfinity;
  };
  int bestIndex = -1;
  double bestDeviance = kInfinity;
  std::array<double, kCoarseGridPoints> grid{};
  for (int index = 0; index < kCoarseGridPoints; ++index) {
    const double deviance = profileAt(gridPoint(index));
    grid[static_cast<std::size_t>(index)] = deviance;
    if (deviance < bestDeviance) {
      bestDeviance = deviance;
      bestIndex = index;
    }
  }
  if (bestIndex < 0) {
    return {};
  }
  // The vertex of the parabola through the best grid point and its
  // neighbours starts the joint search, which takes ln T the rest of the way
  // with A and B: a line search in ln T alone (Brent's method) paid a dozen
  // profiles for digits the joint search finds anyway. Where the profile is
  // so lopsided that the vertex lies higher than the grid point, the grid
  // point starts it.
  shape[kLogTemperature] = gridPoint(bestIndex);
  DevianceMinimum atShape;
  if (bestIndex > 0 && bestIndex + 1 < kCoarseGridPoints) {
    const double left = grid[static_cast<std::size_t>(bestIndex - 1)];
    const double right = grid[static_cast<std::size_t>(bestIndex + 1)];
    const double curvature = left + right - 2.0 * bestDeviance;
    if (std::isfinite(left) && std::isfinite(right) && curvature > 0.0) {
      const double gridStep = gridPoint(bestIndex + 1) - gridPoint(bestIndex);
      ParameterValues vertex = shape;
      vertex[kLogTemperature] += 0.5 * gridStep * (left - right) / curvature;
      atShape = linearProfile(model, data, linear, bounds, vertex, backgroundStart);
    }
  }
  if (!atShape.converged || !(atShape.deviance <= bestDeviance)) {
    atShape = linearProfile(model, data, linear, bounds, shape, backgroundStart);
  }
  DevianceMinimum joint = minimiseDeviance(model, atShape.values, free, bounds);
  joint.converged = joint.converged && atShape.converged;
  return joint;
}

// The best fit of model (one component more than fewer has) from starts
// made of the fit fewer: the new component at each temperature of the
// coarse grid, the best few of these refined, and each old component split.
DevianceMinimum addComponent(ModelEvaluation& model, const SpectrumData& data,
                             const LikelihoodSettings& settings, const ParameterValues& fewer,
                             double backgroundStart) {
  const ModelComposition& composition = model.composition();
  const std::size_t added = composition.components - 1;
  const ParameterMask linear = freeParameters(composition, settings, false);
  const ParameterMask free = freeParameters(composition, settings, true);
  const ParameterBounds bounds = parameterBounds(model.parameters());
  ParameterValues base = fewer;
  base.resize(model.parameters().size(), 0.0);
  double fewerNeutrons = 0.0;
  for (std::size_t i = 0; i < added; ++i) {
    fewerNeutrons += fewer[amplitudeParameter(i)];
  }

  std::vector<std::pair<double, ParameterValues>> gridStarts;
  for (int index = 0; index < kCoarseGridPoints; ++index) {
    ParameterValues at = base;
    at[logTemperatureParameter(added)] = coarseGridPoint(bounds, index);
    at[amplitudeParameter(added)] = fewerNeutrons / static_cast<double>(composition.components);
    const DevianceMinimum minimum =
        linearProfile(model, data, linear, bounds, at, backgroundStart, kCoarseTolerance);
    if (minimum.converged) {
      gridStarts.emplace_back(minimum.deviance, minimum.values);
    }
  }
  std::sort(gridStarts.begin(), gridStarts.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ParameterValues> starts;
  for (std::size_t s = 0; s < std::min(kRefinedGridStarts, gridStarts.size()); ++s) {
    starts.push_back(gridStarts[s].second);
  }
  for (std::size_t split = 0; split < added; ++split) {
    ParameterValues at = base;
    const double logTemperature = fewer[logTemperatureParameter(split)];
    at[logTemperatureParameter(split)] =
        std::min(logTemperature + kSplitLogDistance, bounds.upper[kLogTemperature]);
    at[logTemperatureParameter(added)] =
        std::max(logTemperature - kSplitLogDistance, bounds.lower[kLogTemperature]);
    at[amplitudeParameter(split)] = 0.5 * fewer[amplitudeParameter(split)];
    at[amplitudeParameter(added)] = at[amplitudeParameter(split)];
    starts.push_back(at);
  }
  DevianceMinimum best;
  best.deviance = kInfinity;
  for (const ParameterValues& start : starts) {
    const DevianceMinimum minimum = minimiseDeviance(model, start, free, bounds);
    if (minimum.converged && minimum.deviance < best.deviance) {
      best = minimum;
    }
  }
  return best;
}

struct EpithermalMinimum {
  DevianceMinimum minimum;
  // The refinement with the shape free did not settle: the minimum is the
  // best start's with its shape held.
  bool shapeHeld = false;
};

// The best fit of model (the components of thermal and the epithermal term)
// from starts made of the fit thermal and, where given, of the Maxwellians
// in others (their linear parameters started afresh): phi and the linear
// parameters profiled at each start of lambda1 (or at the held shape) on
// each, the best two of the fit's and the best two of the others' refined
// with every parameter free. Never above its best start: the minimiser
// takes only steps that lower the deviance.
EpithermalMinimum addEpithermal(ModelEvaluation& model, const SpectrumData& data,
                                const LikelihoodSettings& settings, const ParameterValues& thermal,
                                std::span<const ParameterValues> others, double backgroundStart) {
  const ModelComposition& composition = model.composition();
  const ParameterMask linear = freeParameters(composition, settings, false);
  const ParameterMask free = freeParameters(composition, settings, true);
  const ParameterBounds bounds = parameterBounds(model.parameters());
  const auto at = [&](EpithermalPart part) { return epithermalParameter(composition, part); };
  const EpithermalShape shape = settings.epithermalShape.value_or(kTypicalEpithermalShape);

  // The linear profiles at every start of lambda1 on maxwellians.
  const auto profilesOn = [&](const ParameterValues& maxwellians, bool afresh,
                              std::vector<DevianceMinimum>& starts) {
    ParameterValues base = maxwellians;
    base.resize(model.parameters().size(), 0.0);
    double neutrons = 0.0;
    for (std::size_t i = 0; i < composition.components; ++i) {
      neutrons += maxwellians[amplitudeParameter(i)];
    }
    base[at(EpithermalPart::Phi)] = kEpithermalStartPerNeutron * neutrons;
    base[at(EpithermalPart::Alpha)] = shape.alpha;
    base[at(EpithermalPart::Cutoff)] = shape.cutoff;
    base[at(EpithermalPart::CutoffWidth)] = shape.cutoffWidth;
    std::vector<double> cutoffs{shape.cutoff};
    if (!settings.epithermalShape) {
      cutoffs.assign(kCutoffStarts.begin(), kCutoffStarts.end());
    }
    for (const double cutoff : cutoffs) {
      ParameterValues start = base;
      start[at(EpithermalPart::Cutoff)] = cutoff;
      if (afresh) {
        start = linearStart(model, data.counts, start, backgroundStart);
      }
      DevianceMinimum minimum = minimiseDeviance(model, start, linear, bounds);
      if (minimum.converged) {
        starts.push_back(std::move(minimum));
      }
    }
  };
  // The fit's own starts are refined whatever the others give: a start from
  // another temperature can profile lower and still lead into a shallower
  // valley.
  std::vector<DevianceMinimum> own;
  profilesOn(thermal, false, own);
  std::vector<DevianceMinimum> fromOthers;
  for (const ParameterValues& other : others) {
    profilesOn(other, true, fromOthers);
  }
  if (own.empty() && fromOthers.empty()) {
    return {};
  }
  const auto byDeviance = [](const auto& a, const auto& b) { return a.deviance < b.deviance; };
  std::sort(own.begin(), own.end(), byDeviance);
  std::sort(fromOthers.begin(), fromOthers.end(), byDeviance);
  const DevianceMinimum& bestStart =
      own.empty() || (!fromOthers.empty() && fromOthers.front().deviance < own.front().deviance)
          ? fromOthers.front()
          : own.front();
  EpithermalMinimum best;
  best.minimum.deviance = kInfinity;
  for (const std::vector<DevianceMinimum>* starts : {&own, &fromOthers}) {
    for (std::size_t s = 0; s < std::min(kRefinedCutoffStarts, starts->size()); ++s) {
      const DevianceMinimum minimum =
          minimiseDeviance(model, (*starts)[s].values, free, bounds);
      if (minimum.converged && minimum.deviance < best.minimum.deviance) {
        best.minimum = minimum;
      }
    }
  }
  if (!best.minimum.converged && !settings.epithermalShape) {
    // Along a shape the counts hardly see, the steps can stall before they
    // settle: the best start's shape is held instead of giving up, and the
    // shape is called not determined.
    LikelihoodSettings held = settings;
    held.epithermalShape = EpithermalShape{};
    best.minimum =
        minimiseDeviance(model, bestStart.values, freeParameters(composition, held, true), bounds);
    best.shapeHeld = true;
  }
  return best;
}

// Further starts for the epithermal term of a one-component model: the
// Maxwellian at every temperature of the coarse grid. A strong epithermal
// part drags the Maxwellian fitted alone towards the hot end of the search
// range; from these the term takes its share before the temperature is
// judged.
std::vector<ParameterValues> coarseGridMaxwellians(const ParameterValues& thermal,
                                                   const ParameterBounds& bounds) {
  std::vector<ParameterValues> maxwellians;
  for (int index = 0; index < kCoarseGridPoints; ++index) {
    ParameterValues at = thermal;
    at[kLogTemperature] = coarseGridPoint(bounds, index);
    maxwellians.push_back(std::move(at));
  }
  return maxwellians;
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

std::size_t largestShare(const LikelihoodFit& fit) {
  std::size_t largest = 0;
  for (std::size_t i = 1; i < fit.components.size(); ++i) {
    if (fit.components[i].share > fit.components[largest].share) {
      largest = i;
    }
  }
  return largest;
}

// A component is told apart from the others where its share stands out of
// 0, its temperature's interval closes on both sides and holds no other
// component's temperature.
void judgeDetectability(LikelihoodFit& fit) {
  for (std::size_t i = 0; i < fit.components.size(); ++i) {
    ComponentFit& component = fit.components[i];
    const ProfileInterval& interval = component.temperatureInterval;
    bool detectable = component.share >= kDetectableShareSigmas * component.shareSigma &&
                      component.shareSigma > 0.0 && interval.lower && interval.upper;
    for (std::size_t j = 0; j < fit.components.size() && detectable; ++j) {
      const double other = fit.components[j].temperature;
      detectable = j == i || !(*interval.lower <= other && other <= *interval.upper);
    }
    component.detectable = fit.components.size() == 1 || detectable;
  }
}

// The profile interval of each component's temperature (none for a share
// that does not stand out of 0).
void fillTemperatureIntervals(LikelihoodFit& fit, DevianceProfile& profile,
                              const ParameterBounds& bounds) {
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
    const ProfileInterval logInterval =
        profile.interval(parameter, fit.deviance, temperatureStep, bounds.lower[parameter],
                         bounds.upper[parameter]);
    if (logInterval.lower) {
      component.temperatureInterval.lower = std::exp(*logInterval.lower);
    }
    if (logInterval.upper) {
      component.temperatureInterval.upper = std::exp(*logInterval.upper);
    }
  }
}

// The restarts a profile of fit needs to follow the shape's valleys where
// the shape is free and not determined: the fit's own minimum, since a walk
// from the last probe (and a root search probes back and forth) can slip
// into another valley and put a probe next to the minimum far above it;
// and the bottom of each of valleys (lowOtherValleys). None elsewhere.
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

// Everything the fit reports beside its minimum (fit.values, fit.deviance):
// the p-value, the covariance, the shares, the epithermal shape's verdict
// and the profile intervals. shapeSettled: the search settled with the
// shape free (else it held a shape the counts hardly see). Returns the
// deepest probe of the profiles where it lies clearly below fit.deviance:
// the minimum is then not the deepest, and its description means nothing.
std::optional<DevianceMinimum> describeMinimum(LikelihoodFit& fit, ModelEvaluation& model,
                                               const SpectrumData& data,
                                               const ParameterBounds& bounds,
                                               double backgroundStart, bool shapeSettled) {
  model.evaluate(fit.values, fit.free, true);
  std::vector<std::span<const double>> slopes;
  for (std::size_t p = 0; p < fit.free.size(); ++p) {
    if (fit.free[p]) {
      slopes.push_back(model.slopes(p));
    }
  }
  fit.probability = calibratedDevianceProbability(fit.deviance, model.means(), slopes);
  estimateCovariance(model, fit);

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
  std::optional<DevianceProfile> shapeProfile;
  if (fit.composition.epithermal) {
    fit.epithermal.share = epithermalShare(model, fit);
    if (fit.free[epithermalParameter(fit.composition, EpithermalPart::Cutoff)]) {
      fit.epithermal.shapeDetermined = false;
      if (shapeSettled) {
        shapeProfile.emplace(data, fit.composition, fit.free, bounds, fit.values, backgroundStart,
                             cutoffProfileRestarts(fit));
        const ShapeVerdict verdict = judgeEpithermalShape(fit, *shapeProfile, bounds, data.timing);
        fit.epithermal.shapeDetermined = verdict.determined;
        closeValley = closeValleyOf(fit, model, verdict.closeValleyStarts, bounds);
      }
    }
  }
  const std::vector<DevianceMinimum> valleys = lowOtherValleys(fit, model, bounds);
  for (const DevianceMinimum& valley : valleys) {
    keepDeepest(valley);
  }
  DevianceProfile profile(data, fit.composition, fit.free, bounds, fit.values, backgroundStart,
                          valleyRestarts(fit, valleys));
  fillTemperatureIntervals(fit, profile, bounds);
  if (closeValley) {
    keepDeepest(closeValley);
    spanCloseValley(fit, data, bounds, backgroundStart, *closeValley);
  }
  judgeDetectability(fit);
  fit.mainComponent = largestShare(fit);
  const ComponentFit& main = fit.components[fit.mainComponent];
  fit.temperature = main.temperature;
  fit.temperatureInterval = main.temperatureInterval;
  if (fit.free[kTimeOffset]) {
    const double offsetStep =
        fit.sigma[kTimeOffset] > 0.0 ? fit.sigma[kTimeOffset] : kFallbackTimeOffsetStep;
    fit.timeOffsetInterval = profile.interval(kTimeOffset, fit.deviance, offsetStep,
                                              bounds.lower[kTimeOffset], bounds.upper[kTimeOffset]);
  }
  if (fit.composition.epithermal) {
    judgeEpithermalSigmas(fit, shapeProfile ? *shapeProfile : profile, bounds);
  }
  if (shapeProfile) {
    keepDeepest(shapeProfile->deepestProbe());
  }
  keepDeepest(profile.deepestProbe());
  if (deepest && deepest->deviance < fit.deviance - kRelocationDrop) {
    return deepest;
  }
  return std::nullopt;
}

}  // namespace

LikelihoodFit fitThermalSpectrum(const SpectrumData& data, const LikelihoodSettings& settings) {
  LikelihoodFit fit;
  fit.composition = settings.composition;
  fit.composition.components =
      std::clamp<std::size_t>(settings.composition.components, 1, kMostComponents);
  fit.channels = data.counts.size();
  fit.free = freeParameters(fit.composition, settings, true);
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

  const double backgroundStart = settings.backgroundStart.value_or(tailMean(data.counts));
  // The models of 1 .. N components, each started from the one before.
  std::vector<ModelEvaluation> models;
  models.reserve(fit.composition.components + 1);
  for (std::size_t components = 1; components <= fit.composition.components; ++components) {
    models.emplace_back(data, ModelComposition{.components = components});
  }
  if (fit.composition.epithermal) {
    models.emplace_back(data, fit.composition);
  }
  const auto onEdge = [](const DevianceMinimum& minimum) {
    return minimum.converged &&
           temperatureOnSearchEdge(std::exp(minimum.values[kLogTemperature]));
  };
  DevianceMinimum joint = searchOneComponent(models.front(), data, settings, backgroundStart);
  // Without the epithermal term, a single Maxwellian on an end of the range
  // means that the counts hold no thermal spectrum within it; with the
  // term, only the fit with it can tell.
  bool temperatureOnEdge = onEdge(joint);
  for (std::size_t more = 1; more < fit.composition.components && joint.converged; ++more) {
    joint = addComponent(models[more], data, settings, joint.values, backgroundStart);
  }
  bool shapeSettled = true;
  if (fit.composition.epithermal && joint.converged) {
    const std::vector<ParameterValues> others =
        fit.composition.components == 1
            ? coarseGridMaxwellians(joint.values, parameterBounds(models.front().parameters()))
            : std::vector<ParameterValues>{};
    const EpithermalMinimum epithermal =
        addEpithermal(models.back(), data, settings, joint.values, others, backgroundStart);
    joint = epithermal.minimum;
    shapeSettled = !epithermal.shapeHeld;
    temperatureOnEdge = onEdge(joint);
  }
  if (!joint.converged) {
    fit.status = LikelihoodStatus::NotConverged;
    return fit;
  }
  ModelEvaluation& model = models.back();
  const ParameterBounds bounds = parameterBounds(model.parameters());
  takeMinimum(fit, joint);
  fit.temperature = std::exp(fit.values[kLogTemperature]);

  // Does the flux stand out of the background?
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
  flat[kBackground] = total / static_cast<double>(fit.channels);
  const DevianceMinimum noFlux = minimiseDeviance(model, flat, backgroundOnly, bounds);
  if (!(neutrons > 0.0) || !(noFlux.deviance - fit.deviance >= kSignalDevianceGain)) {
    fit.status = LikelihoodStatus::NoSignal;
    return fit;
  }
  if (temperatureOnEdge) {
    fit.status = LikelihoodStatus::TemperatureOutsideSearch;
    return fit;
  }

  fit.status = LikelihoodStatus::Ok;
  // A probe that finds a deeper valley moves the fit there, and the
  // description is made anew.
  for (int relocation = 0;; ++relocation) {
    const std::optional<DevianceMinimum> deeper =
        describeMinimum(fit, model, data, bounds, backgroundStart, shapeSettled);
    if (!deeper || relocation == kMostRelocations) {
      return fit;
    }
    const DevianceMinimum relocated = minimiseDeviance(model, deeper->values, fit.free, bounds);
    if (!relocated.converged || !(relocated.deviance < fit.deviance)) {
      return fit;
    }
    takeMinimum(fit, relocated);
  }
}

std::vector<double> profileDevianceCurve(const SpectrumData& data, const LikelihoodFit& fit,
                                         std::span<const double> temperatures) {
  ModelEvaluation model(data, fit.composition);
  const ParameterBounds bounds = parameterBounds(model.parameters());
  const std::vector<ParameterValues> restarts = valleyRestarts(fit, lowOtherValleys(fit, model, bounds));
  const std::size_t parameter = logTemperatureParameter(fit.mainComponent);
  std::vector<double> curve(temperatures.size(), kInfinity);
  // Walked outward from the minimum on either side, as the intervals are: a
  // walk that began far out would carry the valley it found there inwards.
  const auto walk = [&](auto first, auto last) {
    DevianceProfile profile(data, fit.composition, fit.free, bounds, fit.values,
                            fit.values[kBackground], restarts);
    for (auto index = first; index != last; ++index) {
      const double temperature = temperatures[*index];
      curve[*index] = (temperature > 0.0 ? profile.at(parameter, std::log(temperature))
                                         : std::nullopt)
                          .value_or(kInfinity);
    }
  };
  std::vector<std::size_t> order(temperatures.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return temperatures[a] < temperatures[b];
  });
  const auto split = std::partition_point(order.begin(), order.end(), [&](std::size_t index) {
    return temperatures[index] < fit.temperature;
  });
  walk(split, order.end());
  walk(std::make_reverse_iterator(split), order.rend());
  return curve;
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
