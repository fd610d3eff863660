#include "likelihood/fit/epithermal_description.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <utility>

#include "likelihood/fit/model_profile.h"

namespace {

// The shape is not determined where the profile deviance anywhere on the
// grid of lambda1 (kCutoffGridStep), outside lambda1's interval, stays
// within the error level of the minimum (a second valley: the points
// within one standard deviation are not one interval), or where a shape
// parameter is this correlated with another.
constexpr double kLargestShapeCorrelation = 0.99;
// The mismatches followsItsParabola allows: the interval's ends and the
// profile at 2 and 3 sigma. A weak epithermal part leaves profiles of
// lambda1 that are parabolic within one sigma but flatten towards the truth
// beyond it; with the ends alone checked, their sigmas covered the truth in
// one fit in eight, with 2 sigmas checked too in one in three. A skew grows
// with the distance, and a moderate one leaves the interval honest: lambda2
// a few sigmas above its bound implies 1.22 sigma at 3 sigma on expected
// counts.
struct ParabolaCheck {
  double sigmas;
  double mismatch;
};
constexpr ParabolaCheck kIntervalEnd{1.0, 0.2};
constexpr std::array<ParabolaCheck, 2> kParabolaChecks{{{2.0, 0.2}, {3.0, 0.25}}};
// Two minima whose cut-offs lie closer than this (half the grid's step)
// are one valley.
constexpr double kSameValley = 0.5 * kCutoffGridStep;
// First steps of an interval search where the covariance gives no sigma.
constexpr double kFallbackCutoffStep = 0.05;

std::size_t partParameter(const LikelihoodFit& fit, EpithermalPart part) {
  return epithermalParameter(fit.composition, part);
}

EpithermalSigma sigmaOfProfile(const LikelihoodFit& fit, std::size_t parameter,
                               const ProfileInterval& interval, DevianceProfile& profile) {
  if (!interval.lower || !interval.upper) {
    return EpithermalSigma::ProfileOpen;
  }
  const bool parabolic =
      followsItsParabola(profile, modelParameters(fit.composition)[parameter], parameter,
                         fit.values[parameter], fit.sigma[parameter], fit.deviance, interval);
  return parabolic ? EpithermalSigma::Honest : EpithermalSigma::ProfileNotParabolic;
}

}  // namespace

bool followsItsParabola(DevianceProfile& profile, const ParameterDescription& description,
                        std::size_t parameter, double value, double sigma, double minimum,
                        const ProfileInterval& interval) {
  const auto parabolic = [sigma](double distance, double rise, double mismatch) {
    return rise > 0.0 && std::abs(distance / std::sqrt(rise) / sigma - 1.0) <= mismatch;
  };
  for (const double end : {*interval.lower, *interval.upper}) {
    if (!parabolic(std::abs(end - value), kDevianceErrorLevel, kIntervalEnd.mismatch)) {
      return false;
    }
  }
  for (const int side : {-1, 1}) {
    for (const ParabolaCheck& check : kParabolaChecks) {
      // Beyond a bound no value is allowed: the parabola is checked as far
      // as the bound, where that lies outside the interval.
      const double far =
          std::clamp(value + side * check.sigmas * sigma, description.lower, description.upper);
      const double distance = std::abs(far - value);
      if (distance <= kIntervalEnd.sigmas * sigma) {
        break;
      }
      const std::optional<double> deviance = profile.at(parameter, far);
      if (!deviance || !parabolic(distance, *deviance - minimum, check.mismatch)) {
        return false;
      }
    }
  }
  return true;
}

std::vector<DevianceMinimum> lowOtherValleys(const LikelihoodFit& fit, ModelEvaluation& model) {
  const std::size_t cutoff = partParameter(fit, EpithermalPart::Cutoff);
  std::vector<DevianceMinimum> valleys;
  if (!fit.composition.epithermal || !fit.free[cutoff] || fit.epithermal.shapeDetermined) {
    return valleys;
  }
  for (const double start : kCutoffStarts) {
    ParameterValues values = fit.values;
    values[cutoff] = start;
    DevianceMinimum valley = minimise(model, values, fit.free);
    const bool known = std::any_of(valleys.begin(), valleys.end(), [&](const auto& other) {
      return std::abs(other.values[cutoff] - valley.values[cutoff]) <= kSameValley;
    });
    if (valley.converged() && !known &&
        std::abs(valley.values[cutoff] - fit.values[cutoff]) > kSameValley &&
        valley.deviance - fit.deviance < kDevianceErrorLevel) {
      valleys.push_back(std::move(valley));
    }
  }
  return valleys;
}

std::vector<ParameterValues> cutoffProfileRestarts(const LikelihoodFit& fit) {
  std::vector<ParameterValues> restarts{fit.values, fit.values};
  restarts.back()[partParameter(fit, EpithermalPart::CutoffWidth)] =
      kTypicalEpithermalShape.cutoffWidth;
  return restarts;
}

ShapeVerdict judgeEpithermalShape(LikelihoodFit& fit, DevianceProfile& cutoffProfile,
                                  const ChannelTiming& timing) {
  ShapeVerdict verdict;
  if (fit.covariance.empty()) {
    return verdict;
  }
  // Outside the starts' range a second valley would not be looked for; a
  // cut-off narrower than a channel lies between channel centres, and the
  // counts cannot tell its width, so lambda1 trades with lambda2 freely.
  const std::size_t cutoff = partParameter(fit, EpithermalPart::Cutoff);
  const double channelWavelengths = wavelengthPerSecond(timing.flightPath) * timing.dwellTime;
  if (fit.values[cutoff] < kCutoffStarts.front() || fit.values[cutoff] > kCutoffStarts.back() ||
      fit.values[partParameter(fit, EpithermalPart::CutoffWidth)] < channelWavelengths) {
    return verdict;
  }
  const std::size_t size = fit.freeParameters.size();
  for (const EpithermalPart part : kEpithermalShapeParts) {
    const std::size_t own = freePosition(fit, partParameter(fit, part));
    for (std::size_t other = 0; other < size; ++other) {
      if (other != own &&
          std::abs(parameterCorrelation(fit, own, other)) > kLargestShapeCorrelation) {
        return verdict;
      }
    }
  }
  const double step = fit.sigma[cutoff] > 0.0 ? fit.sigma[cutoff] : kFallbackCutoffStep;
  const ProfileInterval interval = cutoffProfile.interval(cutoff, step);
  fit.epithermal.intervals[static_cast<std::size_t>(EpithermalPart::Cutoff)] = interval;
  if (!interval.lower || !interval.upper) {
    return verdict;
  }
  // Every grid point outside the interval: one within the error level is a
  // second valley the interval does not hold (the shape is not
  // determined); those within kSecondValleyDistance may lie in another
  // valley or on the flank of the fit's own, which only a minimisation from
  // there tells.
  const auto gridPoints = static_cast<int>(
      std::lround((kCutoffStarts.back() - kCutoffStarts.front()) / kCutoffGridStep));
  std::vector<std::pair<double, ParameterValues>> close;
  bool secondValley = false;
  for (int index = 0; index <= gridPoints; ++index) {
    const double value = kCutoffStarts.front() + kCutoffGridStep * index;
    if (value >= *interval.lower && value <= *interval.upper) {
      continue;
    }
    if (const std::optional<double> deviance = cutoffProfile.at(cutoff, value)) {
      const double rise = *deviance - fit.deviance;
      secondValley = secondValley || rise < kDevianceErrorLevel;
      if (rise < kSecondValleyDistance) {
        close.emplace_back(rise, cutoffProfile.lastProbe());
      }
    }
  }
  std::sort(close.begin(), close.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [rise, values] : close) {
    verdict.closeValleyStarts.push_back(std::move(values));
  }
  verdict.determined = !secondValley;
  return verdict;
}

void judgeEpithermalSigmas(LikelihoodFit& fit, DevianceProfile& profile) {
  for (std::size_t p = 0; p < kEpithermalParts; ++p) {
    const auto part = static_cast<EpithermalPart>(p);
    const std::size_t parameter = partParameter(fit, part);
    EpithermalSigma& verdict = fit.epithermal.sigmas[p];
    ProfileInterval& interval = fit.epithermal.intervals[p];
    if (!fit.free[parameter]) {
      verdict = EpithermalSigma::Held;
    } else if (fit.covariance.empty() || !(fit.sigma[parameter] > 0.0)) {
      verdict = EpithermalSigma::NoCovariance;
    } else if (!fit.epithermal.shapeDetermined) {
      // Phi is the strength at the cut-off's shape: with the shape loose, it
      // moves along the shape's valleys as well.
      verdict = EpithermalSigma::ShapeNotDetermined;
    } else if (fit.epithermal.otherValleyRise < kSecondValleyDistance) {
      verdict = EpithermalSigma::SecondValley;
    } else {
      if (part != EpithermalPart::Cutoff) {
        interval = profile.interval(parameter, fit.sigma[parameter]);
      }
      verdict = sigmaOfProfile(fit, parameter, interval, profile);
    }
  }
}

std::optional<DevianceMinimum> closeValleyOf(LikelihoodFit& fit, ModelEvaluation& model,
                                             std::span<const ParameterValues> starts) {
  const std::size_t cutoff = epithermalParameter(fit.composition, EpithermalPart::Cutoff);
  const ProfileInterval& interval =
      fit.epithermal.intervals[static_cast<std::size_t>(EpithermalPart::Cutoff)];
  for (const ParameterValues& start : starts) {
    const DevianceMinimum valley = minimise(model, start, fit.free);
    const bool elsewhere =
        valley.values[cutoff] < *interval.lower || valley.values[cutoff] > *interval.upper;
    if (valley.converged() && elsewhere && valley.deviance - fit.deviance < kSecondValleyDistance) {
      fit.epithermal.otherValleyRise = valley.deviance - fit.deviance;
      return valley;
    }
  }
  return std::nullopt;
}

void spanCloseValley(LikelihoodFit& fit, const SpectrumData& data, double backgroundStart,
                     const DevianceMinimum& valley) {
  ModelProfile there(data, fit.composition, valley, backgroundStart);
  for (std::size_t i = 0; i < fit.components.size(); ++i) {
    ProfileInterval& interval = fit.components[i].temperatureInterval;
    if (!interval.lower && !interval.upper) {
      continue;
    }
    const std::size_t parameter = logTemperatureParameter(i);
    // The deepest valley's interval, where one end is open its closed
    // half, guesses the distance.
    const double temperature = fit.components[i].temperature;
    const double step =
        fit.sigma[parameter] > 0.0
            ? fit.sigma[parameter] / temperature
            : std::abs(std::log(interval.lower.value_or(*interval.upper) / temperature));
    const ProfileInterval across = there.profile().interval(parameter, step);
    interval.lower = interval.lower && across.lower
                         ? std::optional(std::min(*interval.lower, std::exp(*across.lower)))
                         : std::nullopt;
    interval.upper = interval.upper && across.upper
                         ? std::optional(std::max(*interval.upper, std::exp(*across.upper)))
                         : std::nullopt;
  }
}
