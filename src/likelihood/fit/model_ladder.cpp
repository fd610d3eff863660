#include "likelihood/fit/model_ladder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>
#include <utility>

#include "likelihood/fit/epithermal_description.h"
#include "likelihood/fit/held_components.h"
#include "likelihood/fit/profile_floor.h"

namespace {

// The coarse grid in ln T: neighbours a factor of about 2.05 apart, close
// enough that the profile deviance has one valley between two of them. Its
// deviances are needed only to tell the valley, not to the last digit.
constexpr int kCoarseGridPoints = 17;
constexpr MinimiserStrategy kCoarseSearch{.tolerance = 1e-3};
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
// Of the others' starts, most lie at temperatures far from the counts, and
// only the best two are refined. Once a start's profile search promises
// less than this decrease a step (deviance), a few steps from the start,
// the floor of the profile there (profile_floor.h) is asked, once; where it
// already lies above the second best profile found, the profile cannot be
// one of the two, and its search is given up. Asked later as well, the
// floor saved no more than it cost. It must clear that deviance by this
// share of itself, far more than its rounding (the Newton step it rests on
// is solved to some 1e-8), so that no profile that could be refined is
// left out.
constexpr double kScreeningDecrement = 1e6;
constexpr double kFloorMargin = 1e-3;

// The background starts from the mean of the last part of the fitted
// channels, where the thermal flux has died away.
constexpr std::size_t kTailShareDivisor = 4;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// ln T of the coarse grid's point index: the first at the search range's
// lower end, the last at its upper.
double coarseGridPoint(int index) {
  const double lowest = std::log(kLowestTemperature);
  const double highest = std::log(kHighestTemperature);
  const double gridStep = (highest - lowest) / (kCoarseGridPoints - 1);
  return index == kCoarseGridPoints - 1 ? highest : lowest + gridStep * index;
}

// The deviance minimised over the linear parameters at the shapes in at.
DevianceMinimum linearProfile(ModelEvaluation& model, const SpectrumData& data,
                              const ParameterMask& linear, const ParameterValues& at,
                              double backgroundStart, const MinimiserStrategy& strategy = {}) {
  return minimise(model, linearStart(model, data.counts, at, backgroundStart), linear, strategy);
}

// One component: the valley of the profile deviance in ln T on the coarse
// grid, then every free parameter together from the parabola's vertex in it.
DevianceMinimum searchOneComponent(ModelEvaluation& model, const SpectrumData& data,
                                   const LikelihoodSettings& settings, double backgroundStart) {
  const ModelComposition single{};
  const ParameterMask linear = freeParameters(single, settings, false);
  const ParameterMask free = freeParameters(single, settings, true);
  ParameterValues shape(model.parameters().size(), 0.0);
  shape[kTimeOffset] = settings.timeOffset;

  const auto gridPoint = [&](int index) { return coarseGridPoint(index); };
  const auto profileAt = [&](double logTemperature) {
    ParameterValues at = shape;
    at[kLogTemperature] = logTemperature;
    const DevianceMinimum minimum =
        linearProfile(model, data, linear, at, backgroundStart, kCoarseSearch);
    return minimum.converged() ? minimum.deviance : kInfinity;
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
      atShape = linearProfile(model, data, linear, vertex, backgroundStart);
    }
  }
  if (!atShape.converged() || !(atShape.deviance <= bestDeviance)) {
    atShape = linearProfile(model, data, linear, shape, backgroundStart);
  }
  DevianceMinimum joint = minimise(model, atShape.values, free);
  if (!atShape.converged()) {
    joint.status = atShape.status;  // the start itself was not a minimum of the linear profile
  }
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
  ParameterValues base = fewer;
  base.resize(model.parameters().size(), 0.0);
  double fewerNeutrons = 0.0;
  for (std::size_t i = 0; i < added; ++i) {
    fewerNeutrons += fewer[amplitudeParameter(i)];
  }

  std::vector<std::pair<double, ParameterValues>> gridStarts;
  for (int index = 0; index < kCoarseGridPoints; ++index) {
    ParameterValues at = base;
    at[logTemperatureParameter(added)] = coarseGridPoint(index);
    at[amplitudeParameter(added)] = fewerNeutrons / static_cast<double>(composition.components);
    const DevianceMinimum minimum =
        linearProfile(model, data, linear, at, backgroundStart, kCoarseSearch);
    if (minimum.converged()) {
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
        std::min(logTemperature + kSplitLogDistance, std::log(kHighestTemperature));
    at[logTemperatureParameter(added)] =
        std::max(logTemperature - kSplitLogDistance, std::log(kLowestTemperature));
    at[amplitudeParameter(split)] = 0.5 * fewer[amplitudeParameter(split)];
    at[amplitudeParameter(added)] = at[amplitudeParameter(split)];
    starts.push_back(at);
  }
  DevianceMinimum best;
  best.deviance = kInfinity;
  for (const ParameterValues& start : starts) {
    const DevianceMinimum minimum = minimise(model, start, free);
    if (minimum.converged() && minimum.deviance < best.deviance) {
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

// The starts of lambda1 (or the held shape) on maxwellians, for a model of
// composition with parameterCount parameters: phi at
// kEpithermalStartPerNeutron of their neutrons, alpha and lambda2 the
// typical shape's.
std::vector<ParameterValues> cutoffStarts(const ModelComposition& composition,
                                          const LikelihoodSettings& settings,
                                          const ParameterValues& maxwellians,
                                          std::size_t parameterCount) {
  const auto at = [&](EpithermalPart part) { return epithermalParameter(composition, part); };
  const EpithermalShape shape = settings.epithermalShape.value_or(kTypicalEpithermalShape);
  ParameterValues base = maxwellians;
  base.resize(parameterCount, 0.0);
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
  std::vector<ParameterValues> starts;
  for (const double cutoff : cutoffs) {
    starts.push_back(base);
    starts.back()[at(EpithermalPart::Cutoff)] = cutoff;
  }
  return starts;
}

// The linear profiles at every start of lambda1 on each of others (their
// linear parameters started afresh), in the order of others and of the
// cut-offs, leaving out those that do not settle and those whose floor
// shows that they cannot be among the kRefinedCutoffStarts lowest: the
// lowest are the same as of every profile, each to the last bit.
std::vector<DevianceMinimum> otherProfiles(ModelEvaluation& model, const SpectrumData& data,
                                           const LikelihoodSettings& settings,
                                           const ParameterValues& thermal,
                                           std::span<const ParameterValues> others,
                                           double backgroundStart) {
  const ParameterMask linear = freeParameters(model.composition(), settings, false);
  // Nearest the fit's temperature first: there the lowest profiles lie, and
  // the sooner they are known, the more of the rest their floors rule out.
  std::vector<std::size_t> order(others.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto distance = [&](std::size_t index) {
    return std::abs(others[index][kLogTemperature] - thermal[kLogTemperature]);
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return distance(a) < distance(b); });
  std::vector<std::vector<DevianceMinimum>> profiles(others.size());
  std::vector<double> lowest;  // ascending, at most kRefinedCutoffStarts
  for (const std::size_t index : order) {
    for (const ParameterValues& shapes :
         cutoffStarts(model.composition(), settings, others[index], model.parameters().size())) {
      const ParameterValues start = linearStart(model, data.counts, shapes, backgroundStart);
      bool screened = false;
      const SearchCheck hopeless = [&](const ParameterValues& values, double edm) {
        if (screened || lowest.size() < kRefinedCutoffStarts ||
            !(edm > 0.0 && edm < kScreeningDecrement)) {
          return false;
        }
        screened = true;
        const double floor = linearProfileFloor(model, data.counts, values, linear);
        return floor > lowest.back() + kFloorMargin * std::abs(floor);
      };
      DevianceMinimum minimum = minimise(model, start, linear, {}, hopeless);
      if (minimum.converged()) {
        lowest.insert(std::upper_bound(lowest.begin(), lowest.end(), minimum.deviance),
                      minimum.deviance);
        lowest.resize(std::min(lowest.size(), kRefinedCutoffStarts));
        profiles[index].push_back(std::move(minimum));
      }
    }
  }
  std::vector<DevianceMinimum> all;
  for (std::vector<DevianceMinimum>& ofOne : profiles) {
    std::move(ofOne.begin(), ofOne.end(), std::back_inserter(all));
  }
  return all;
}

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
  // The fit's own starts are refined whatever the others give: a start from
  // another temperature can profile lower and still lead into a shallower
  // valley.
  std::vector<DevianceMinimum> own;
  for (const ParameterValues& start :
       cutoffStarts(composition, settings, thermal, model.parameters().size())) {
    DevianceMinimum minimum = minimise(model, start, linear);
    if (minimum.converged()) {
      own.push_back(std::move(minimum));
    }
  }
  std::vector<DevianceMinimum> fromOthers =
      otherProfiles(model, data, settings, thermal, others, backgroundStart);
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
      const DevianceMinimum minimum = minimise(model, (*starts)[s].values, free);
      if (minimum.converged() && minimum.deviance < best.minimum.deviance) {
        best.minimum = minimum;
      }
    }
  }
  if (!best.minimum.converged() && !settings.epithermalShape) {
    // Along a shape the counts hardly see, the steps can stall before they
    // settle: the best start's shape is held instead of giving up, and the
    // shape is called not determined.
    LikelihoodSettings held = settings;
    held.epithermalShape = EpithermalShape{};
    best.minimum = minimise(model, bestStart.values, freeParameters(composition, held, true));
    best.shapeHeld = true;
  }
  return best;
}

// Further starts for the epithermal term of a one-component model: the
// Maxwellian at every temperature of the coarse grid. A strong epithermal
// part drags the Maxwellian fitted alone towards the hot end of the search
// range; from these the term takes its share before the temperature is
// judged.
std::vector<ParameterValues> coarseGridMaxwellians(const ParameterValues& thermal) {
  std::vector<ParameterValues> maxwellians;
  for (int index = 0; index < kCoarseGridPoints; ++index) {
    ParameterValues at = thermal;
    at[kLogTemperature] = coarseGridPoint(index);
    maxwellians.push_back(std::move(at));
  }
  return maxwellians;
}

// The first component's temperature lies on an end of the search range.
bool onSearchEdge(const DevianceMinimum& minimum) {
  return minimum.converged() && temperatureOnSearchEdge(std::exp(minimum.values[kLogTemperature]));
}

// The epithermal term on the rung of components Maxwellians at thermal. With
// one component, the Maxwellian also starts from every temperature of the
// coarse grid, so that a strong epithermal part that drags the Maxwellian
// alone off the search range still finds its fit.
LadderRung epithermalRung(const SpectrumData& data, const LikelihoodSettings& settings,
                          const ParameterValues& thermal, std::size_t components,
                          double backgroundStart) {
  const ModelComposition composition{.components = components, .epithermal = true};
  ModelEvaluation model(data, composition);
  const std::vector<ParameterValues> others =
      components == 1 ? coarseGridMaxwellians(thermal) : std::vector<ParameterValues>{};
  const EpithermalMinimum epithermal =
      addEpithermal(model, data, settings, thermal, others, backgroundStart);
  return {.composition = composition,
          .minimum = epithermal.minimum,
          .temperatureOnEdge = onSearchEdge(epithermal.minimum),
          .shapeSettled = !epithermal.shapeHeld};
}

}  // namespace

double tailBackground(std::span<const double> counts) {
  const std::size_t tail = std::max<std::size_t>(1, counts.size() / kTailShareDivisor);
  double sum = 0.0;
  for (std::size_t k = counts.size() - tail; k < counts.size(); ++k) {
    sum += counts[k];
  }
  return sum / static_cast<double>(tail);
}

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

std::vector<LadderRung> climbModelLadder(const SpectrumData& data,
                                         const LikelihoodSettings& settings, double backgroundStart,
                                         bool everyEpithermalRung) {
  const std::size_t most =
      std::clamp<std::size_t>(settings.composition.components, 1, kMostComponents);
  std::vector<LadderRung> rungs;
  ModelEvaluation single(data, ModelComposition{});
  DevianceMinimum thermal = searchOneComponent(single, data, settings, backgroundStart);
  // Without the epithermal term, a single Maxwellian on an end of the range
  // means that the counts hold no thermal spectrum within it; with the
  // term, only the fit with it can tell.
  const bool firstOnEdge = onSearchEdge(thermal);
  for (std::size_t components = 1;; ++components) {
    if (components > 1) {
      ModelEvaluation model(data, ModelComposition{.components = components});
      thermal = addComponent(model, data, settings, thermal.values, backgroundStart);
    }
    rungs.push_back({.composition = {.components = components},
                     .minimum = thermal,
                     .temperatureOnEdge = firstOnEdge});
    if (!thermal.converged()) {
      return rungs;
    }
    if (settings.composition.epithermal && (everyEpithermalRung || components == most)) {
      rungs.push_back(epithermalRung(data, settings, thermal.values, components, backgroundStart));
    }
    if (components == most) {
      return rungs;
    }
  }
}
