#include "likelihood/fit/joint_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "likelihood/fit/epithermal_description.h"
#include "likelihood/fit/fit_stages.h"
#include "likelihood/fit/model_ladder.h"
#include "likelihood/statistics/deviance_calibration.h"
#include "likelihood/statistics/goodness_of_fit.h"

namespace {

// Of the starts from the runs' own shared values and their mean, this many
// with the lowest deviance are minimised from where the shared parameters
// have one valley (a temperature, a time offset): a minimisation per run
// would make the cost grow with the square of their number, and the
// minimiser never ends above its start.
constexpr std::size_t kRankedStarts = 3;

// First steps of a shared parameter's interval search where the covariance
// gives no standard deviation, in the parameter's own unit (ln T, angstrom,
// channels): the search widens from there.
constexpr double kFallbackStep = 0.01;

// The parameters of a model of composition that a kind of sharing covers.
std::vector<std::size_t> modelParametersOf(const ModelComposition& composition,
                                           SharedParameter kind) {
  switch (kind) {
    case SharedParameter::Temperature:
      return {logTemperatureParameter(0)};
    case SharedParameter::EpithermalShape: {
      std::vector<std::size_t> parameters;
      for (const EpithermalPart part : kEpithermalShapeParts) {
        parameters.push_back(epithermalParameter(composition, part));
      }
      return parameters;
    }
    case SharedParameter::TimeOffset:
      return {kTimeOffset};
  }
  return {};
}

// One spectrum of the campaign: its model, its fit alone, and the
// parameters of its model that are shared, in the order of the joint list.
struct SpectrumPart {
  std::unique_ptr<ModelEvaluation> model;
  std::span<const double> counts;
  LikelihoodFit alone;
  double backgroundStart = 0.0;
  std::vector<std::size_t> shared;
};

// The search and the judgement of the fit alone, without its description:
// the joint fit needs only its minimum.
LikelihoodFit fitAlone(const JointSpectrum& spectrum, double backgroundStart) {
  LikelihoodFit fit = openFit(spectrum.data, spectrum.settings);
  if (fit.status != LikelihoodStatus::NotConverged) {
    return fit;
  }
  const std::vector<LadderRung> rungs =
      climbModelLadder(spectrum.data, spectrum.settings, backgroundStart, false);
  ModelEvaluation model(spectrum.data, fit.composition);
  judgeRung(fit, model, spectrum.data, rungs.back());
  return fit;
}

// The joint list: the shared parameters (as the first spectrum's model
// describes them), then each spectrum's own. False where a shared parameter
// is not free in some spectrum.
bool composeList(JointFit& joint, std::vector<SpectrumPart>& parts, ParameterMask& free) {
  const std::vector<ParameterDescription>& first = parts.front().model->parameters();
  for (const std::size_t p : parts.front().shared) {
    joint.parameters.push_back(first[p]);
    free.push_back(true);
  }
  for (SpectrumPart& part : parts) {
    const std::vector<ParameterDescription>& own = part.model->parameters();
    std::vector<std::size_t> indices(own.size());
    for (std::size_t p = 0; p < own.size(); ++p) {
      const auto shared = std::find(part.shared.begin(), part.shared.end(), p);
      if (shared != part.shared.end()) {
        if (!isFree(part.alone.free, p)) {
          return false;
        }
        indices[p] = static_cast<std::size_t>(shared - part.shared.begin());
      } else {
        indices[p] = joint.parameters.size();
        joint.parameters.push_back(own[p]);
        free.push_back(isFree(part.alone.free, p));
      }
    }
    joint.spectrumParameters.push_back(std::move(indices));
  }
  return true;
}

// The values each spectrum's own parameters start from: its fit alone where
// that is Ok, else the first Ok fit of a model of the same parameters.
std::optional<std::vector<ParameterValues>> ownStarts(const std::vector<SpectrumPart>& parts) {
  std::vector<ParameterValues> starts;
  for (const SpectrumPart& part : parts) {
    if (part.alone.status == LikelihoodStatus::Ok) {
      starts.push_back(part.alone.values);
      continue;
    }
    const auto other = std::find_if(parts.begin(), parts.end(), [&](const SpectrumPart& o) {
      return o.alone.status == LikelihoodStatus::Ok &&
             o.alone.values.size() == part.model->parameters().size();
    });
    if (other == parts.end()) {
      return std::nullopt;
    }
    starts.push_back(other->alone.values);
  }
  return starts;
}

// The shared values to start from: every Ok fit alone's and, last, their
// mean.
std::vector<ParameterValues> sharedStarts(const std::vector<SpectrumPart>& parts) {
  std::vector<ParameterValues> starts;
  for (const SpectrumPart& part : parts) {
    if (part.alone.status != LikelihoodStatus::Ok) {
      continue;
    }
    ParameterValues values;
    for (const std::size_t p : part.shared) {
      values.push_back(part.alone.values[p]);
    }
    starts.push_back(std::move(values));
  }
  if (starts.size() > 1) {
    ParameterValues mean(starts.front().size(), 0.0);
    for (const ParameterValues& start : starts) {
      for (std::size_t j = 0; j < mean.size(); ++j) {
        mean[j] += start[j] / static_cast<double>(starts.size());
      }
    }
    starts.push_back(std::move(mean));
  }
  return starts;
}

// Where lambda1 stands among the shared parameters, where it is one.
std::optional<std::size_t> sharedCutoffPosition(const SpectrumPart& part) {
  if (!part.alone.composition.epithermal) {
    return std::nullopt;
  }
  const std::size_t cutoff = epithermalParameter(part.alone.composition, EpithermalPart::Cutoff);
  const auto position = std::find(part.shared.begin(), part.shared.end(), cutoff);
  if (position == part.shared.end()) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(position - part.shared.begin());
}

// The joint start of shared values over the spectra's own starts. Where the
// sum is not finite there, each spectrum's linear parameters start afresh.
ParameterValues jointStart(const JointFit& joint, std::vector<SpectrumPart>& parts,
                           const std::vector<ParameterValues>& own, const ParameterValues& shared,
                           CostSum& sum) {
  ParameterValues values(joint.parameters.size(), 0.0);
  std::copy(shared.begin(), shared.end(), values.begin());
  const auto place = [&](bool afresh) {
    for (std::size_t s = 0; s < parts.size(); ++s) {
      ParameterValues spectrum = own[s];
      for (std::size_t j = 0; j < shared.size(); ++j) {
        spectrum[parts[s].shared[j]] = shared[j];
      }
      if (afresh) {
        spectrum =
            linearStart(*parts[s].model, parts[s].counts, spectrum, parts[s].backgroundStart);
      }
      for (std::size_t p = 0; p < spectrum.size(); ++p) {
        if (joint.spectrumParameters[s][p] >= shared.size()) {
          values[joint.spectrumParameters[s][p]] = spectrum[p];
        }
      }
    }
  };
  place(false);
  sum.evaluate(values, {}, false, false);
  if (!sum.feasible()) {
    place(true);
  }
  return values;
}

// Where the joint minimisation starts: the kRankedStarts lowest of the runs'
// shared values and their mean. A shared epithermal shape has valleys along
// lambda1, as each spectrum's deviance has, and a start's deviance does not
// tell how deep its valley is (on drawn campaigns the deepest was reached
// from a run's shape whose start lay among the highest): there every run's
// shape and the mean are started from, and the mean at every cut-off the
// single fit starts from.
std::vector<ParameterValues> jointStarts(const JointFit& joint, std::vector<SpectrumPart>& parts,
                                         const std::vector<ParameterValues>& own, CostSum& sum) {
  const std::vector<ParameterValues> shared = sharedStarts(parts);
  const std::optional<std::size_t> cutoff = sharedCutoffPosition(parts.front());
  std::vector<std::pair<double, ParameterValues>> ranked;
  for (const ParameterValues& values : shared) {
    ParameterValues start = jointStart(joint, parts, own, values, sum);
    sum.evaluate(start, {}, false);
    ranked.emplace_back(sum.feasible() ? sum.deviance() : std::numeric_limits<double>::infinity(),
                        std::move(start));
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::size_t kept = cutoff ? ranked.size() : std::min(kRankedStarts, ranked.size());
  std::vector<ParameterValues> starts;
  for (std::size_t s = 0; s < kept; ++s) {
    starts.push_back(std::move(ranked[s].second));
  }
  if (cutoff && !shared.empty()) {
    for (const double start : kCutoffStarts) {
      ParameterValues values = shared.back();
      values[*cutoff] = start;
      starts.push_back(jointStart(joint, parts, own, values, sum));
    }
  }
  return starts;
}

// The calibrated p-value of the joint deviance: every spectrum's channels in
// one list. A spectrum's own parameters move its channels only; a shared one
// moves every spectrum's, and its column is filled from each.
double jointProbability(const JointFit& joint, std::vector<SpectrumPart>& parts,
                        std::size_t sharedCount) {
  std::vector<double> means;
  std::vector<std::vector<double>> sharedSlopes(sharedCount,
                                                std::vector<double>(joint.channels, 0.0));
  std::vector<SlopeColumn> columns;
  for (std::size_t j = 0; j < sharedCount; ++j) {
    columns.push_back({0, sharedSlopes[j]});
  }
  for (std::size_t s = 0; s < parts.size(); ++s) {
    ModelEvaluation& model = *parts[s].model;
    const std::vector<std::size_t>& indices = joint.spectrumParameters[s];
    ParameterValues values(indices.size());
    ParameterMask free(indices.size());
    for (std::size_t p = 0; p < indices.size(); ++p) {
      values[p] = joint.minimum.values[indices[p]];
      free[p] = isFree(joint.minimum.free, indices[p]);
    }
    model.evaluate(values, free, true);
    for (std::size_t p = 0; p < indices.size(); ++p) {
      if (!free[p]) {
        continue;
      }
      const std::span<const double> slopes = model.slopes(p);
      if (indices[p] < sharedCount) {
        std::copy(slopes.begin(), slopes.end(),
                  sharedSlopes[indices[p]].begin() + static_cast<std::ptrdiff_t>(means.size()));
      } else {
        columns.push_back({means.size(), slopes});
      }
    }
    means.insert(means.end(), model.means().begin(), model.means().end());
  }
  return calibratedDevianceProbability(joint.minimum.deviance, means, columns);
}

// The shared parameters' values, sigmas and profile intervals at the joint
// minimum, in the unit they are reported in.
void describeShared(JointFit& joint, CostSum& sum, std::size_t sharedCount) {
  const std::size_t size = joint.covariance.parameters.size();
  DevianceProfile profile(sum, joint.minimum);
  for (std::size_t j = 0; j < sharedCount; ++j) {
    SharedEstimate estimate;
    estimate.parameter = j;
    const bool logarithmic = joint.parameters[j].logarithmic;
    const auto reported = [logarithmic](double value) {
      return logarithmic ? std::exp(value) : value;
    };
    estimate.value = reported(joint.minimum.values[j]);
    if (!joint.covariance.matrix.empty()) {
      // The shared parameters lead the list, and are free: j is their position.
      estimate.sigma = std::sqrt(joint.covariance.matrix[j * size + j]);
    }
    const double step = estimate.sigma > 0.0
                            ? (logarithmic ? estimate.sigma / estimate.value : estimate.sigma)
                            : kFallbackStep;
    const ProfileInterval interval = profile.interval(j, step);
    if (interval.lower) {
      estimate.interval.lower = reported(*interval.lower);
    }
    if (interval.upper) {
      estimate.interval.upper = reported(*interval.upper);
    }
    joint.shared.push_back(estimate);
  }
}

// The rise above the joint minimum of the deepest other valley along the
// shared lambda1 at position cutoff, where one lies within
// kSecondValleyDistance: the profile is probed on a grid outside lambda1's
// interval, and from every probe less than that above the minimum (on
// another valley or the flank of the minimum's own, which only a
// minimisation tells) every parameter is minimised; a minimum that settles
// outside the interval is another valley.
double otherValleyRise(const JointFit& joint, CostSum& sum, std::size_t cutoff) {
  const ProfileInterval& interval = joint.shared[cutoff].interval;
  double rise = std::numeric_limits<double>::infinity();
  if (!interval.lower || !interval.upper) {
    return rise;
  }
  // A valley with a narrow cut-off is not reached from a wide one by a walk
  // in lambda1: the probes also start with lambda2 (shared right after
  // lambda1, as kEpithermalShapeParts orders them) at the typical width.
  ParameterValues narrow = joint.minimum.values;
  narrow[cutoff + 1] = kTypicalEpithermalShape.cutoffWidth;
  DevianceProfile profile(sum, joint.minimum, ProfileStarts{{joint.minimum.values, narrow}, {}});
  const auto gridPoints = static_cast<int>(
      std::lround((kCutoffStarts.back() - kCutoffStarts.front()) / kCutoffGridStep));
  for (int index = 0; index <= gridPoints; ++index) {
    const double value = kCutoffStarts.front() + kCutoffGridStep * index;
    if (value >= *interval.lower && value <= *interval.upper) {
      continue;
    }
    const std::optional<double> probe = profile.at(cutoff, value);
    if (!probe || *probe - joint.minimum.deviance >= kSecondValleyDistance) {
      continue;
    }
    const DevianceMinimum valley = minimise(sum, profile.lastProbe(), joint.minimum.free);
    const double at = valley.values[cutoff];
    if (valley.converged() && (at < *interval.lower || at > *interval.upper)) {
      rise = std::min(rise, std::max(valley.deviance - joint.minimum.deviance, 0.0));
    }
  }
  return rise;
}

// The verdicts on the shared parameters: a value on its bound; every part
// of a shape where one part lies on its bound (a cut-off as sharp as the
// narrowest allowed: there the deviance is not regular, and on drawn
// campaigns lambda1's interval missed the truth by up to five of its
// widths), where lambda1 has another valley near as deep, or where its
// profile does not follow its sigma's parabola.
void judgeShared(JointFit& joint, CostSum& sum, std::optional<std::size_t> cutoff) {
  bool shapeOnBound = false;
  bool parabolic = true;
  if (cutoff) {
    const SharedEstimate& estimate = joint.shared[*cutoff];
    DevianceProfile profile(sum, joint.minimum);
    parabolic = estimate.sigma > 0.0 && estimate.interval.lower && estimate.interval.upper &&
                followsItsParabola(profile, joint.parameters[*cutoff], *cutoff, estimate.value,
                                   estimate.sigma, joint.minimum.deviance, estimate.interval);
    joint.otherValleyRise = otherValleyRise(joint, sum, *cutoff);
    // The shape's parts stand together among the shared parameters, lambda1
    // in the middle (kEpithermalShapeParts).
    for (const std::size_t part : {*cutoff - 1, *cutoff, *cutoff + 1}) {
      shapeOnBound = shapeOnBound || onBound(joint.parameters[part], joint.minimum.values[part]);
    }
  }
  for (SharedEstimate& estimate : joint.shared) {
    const bool ofShape =
        cutoff && estimate.parameter + 1 >= *cutoff && estimate.parameter <= *cutoff + 1;
    if (onBound(joint.parameters[estimate.parameter], joint.minimum.values[estimate.parameter]) ||
        (ofShape && shapeOnBound)) {
      estimate.verdict = SharedVerdict::OnBound;
    } else if (ofShape && joint.otherValleyRise < kSecondValleyDistance) {
      estimate.verdict = SharedVerdict::SecondValley;
    } else if (ofShape && !parabolic) {
      estimate.verdict = SharedVerdict::NotParabolic;
    }
  }
}

// The likelihood ratio of shared against separate, where every fit alone is Ok.
std::optional<SharingTest> sharingTest(const JointFit& joint,
                                       const std::vector<SpectrumPart>& parts,
                                       std::size_t sharedCount) {
  SharingTest test;
  double largestRise = -std::numeric_limits<double>::infinity();
  double separate = 0.0;
  for (std::size_t s = 0; s < parts.size(); ++s) {
    if (parts[s].alone.status != LikelihoodStatus::Ok) {
      return std::nullopt;
    }
    separate += parts[s].alone.deviance;
    const double rise = joint.spectrumDeviances[s] - parts[s].alone.deviance;
    if (rise > largestRise) {
      largestRise = rise;
      test.largestContributor = s;
    }
  }
  // The joint model is nested in the separate ones: where its minimum comes
  // out a hair below their sum (each settled within its tolerance), the
  // drop is 0.
  test.drop = std::max(joint.minimum.deviance - separate, 0.0);
  test.degreesOfFreedom = static_cast<std::int64_t>((parts.size() - 1) * sharedCount);
  test.probability = devianceProbability(test.drop, test.degreesOfFreedom);
  test.parameterOnBound = std::any_of(
      joint.shared.begin(), joint.shared.end(),
      [](const SharedEstimate& estimate) { return estimate.verdict == SharedVerdict::OnBound; });
  return test;
}

}  // namespace

JointFit fitJointly(std::span<const JointSpectrum> spectra,
                    std::span<const SharedParameter> shared) {
  JointFit joint;
  if (spectra.size() < 2 || shared.empty()) {
    return joint;
  }
  std::vector<SpectrumPart> parts;
  for (const JointSpectrum& spectrum : spectra) {
    SpectrumPart part;
    part.counts = spectrum.data.counts;
    part.backgroundStart =
        spectrum.settings.backgroundStart.value_or(tailBackground(spectrum.data.counts));
    part.alone = fitAlone(spectrum, part.backgroundStart);
    part.model = std::make_unique<ModelEvaluation>(spectrum.data, part.alone.composition);
    for (const SharedParameter kind : shared) {
      for (const std::size_t p : modelParametersOf(part.alone.composition, kind)) {
        part.shared.push_back(p);
      }
    }
    joint.channels += spectrum.data.counts.size();
    joint.separate.push_back(part.alone);
    parts.push_back(std::move(part));
  }
  ParameterMask free;
  if (!composeList(joint, parts, free)) {
    return joint;
  }
  const std::optional<std::vector<ParameterValues>> own = ownStarts(parts);
  if (!own) {
    return joint;
  }
  std::vector<CostSum::Part> sumParts;
  for (std::size_t s = 0; s < parts.size(); ++s) {
    sumParts.push_back({parts[s].model.get(), joint.spectrumParameters[s]});
  }
  CostSum sum(joint.parameters, std::move(sumParts));
  std::optional<DevianceMinimum> lowest;
  for (const ParameterValues& start : jointStarts(joint, parts, *own, sum)) {
    DevianceMinimum minimum = minimise(sum, start, free);
    if (minimum.converged() && (!lowest || minimum.deviance < lowest->deviance)) {
      lowest = std::move(minimum);
    }
  }
  if (!lowest) {
    return joint;
  }
  joint.minimum = std::move(*lowest);
  joint.status = LikelihoodStatus::Ok;
  const std::size_t sharedCount = parts.front().shared.size();
  for (std::size_t s = 0; s < parts.size(); ++s) {
    ParameterValues values;
    for (const std::size_t index : joint.spectrumParameters[s]) {
      values.push_back(joint.minimum.values[index]);
    }
    parts[s].model->evaluate(values, {}, false);
    joint.spectrumDeviances.push_back(parts[s].model->deviance());
  }
  const auto freeCount = std::count(free.begin(), free.end(), true);
  joint.degreesOfFreedom = static_cast<std::int64_t>(joint.channels) - freeCount;
  joint.probability = jointProbability(joint, parts, sharedCount);
  joint.covariance = hesse(sum, joint.minimum);
  describeShared(joint, sum, sharedCount);
  judgeShared(joint, sum, sharedCutoffPosition(parts.front()));
  joint.test = sharingTest(joint, parts, sharedCount);
  return joint;
}
