#include "likelihood/intervals/profile_likelihood.h"

#include <algorithm>
#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>
#include <utility>

#include "likelihood/minimiser/parameter_covariance.h"

DevianceProfile::DevianceProfile(DevianceCost& cost, const DevianceMinimum& best,
                                 ProfileStarts starts, const Strategy& strategy)
    : cost_(cost),
      best_(best),
      starts_(std::move(starts)),
      strategy_(strategy),
      probe_(strategy.minimiser),
      ridge_{best.values} {
  probe_.tolerance = strategy.profile.probeTolerance;
}

ParameterValues DevianceProfile::startAfresh(const ParameterValues& values, std::size_t held,
                                             double value) const {
  ParameterValues start = starts_.afresh ? starts_.afresh(values) : values;
  start[held] = value;
  return start;
}

std::optional<double> DevianceProfile::at(std::size_t held, double value) {
  const std::vector<ParameterDescription>& parameters = cost_.parameters();
  ParameterMask mask = best_.free;
  mask[held] = false;
  if (held != ridgeHeld_) {
    ridge_.assign(1, best_.values);
    ridgeHeld_ = held;
  }
  // Along the profile the other parameters move with the held one: the
  // line through the last two minima predicts where they stand at value,
  // which saves the minimiser most of its steps.
  ParameterValues warm = ridge_.back();
  if (ridge_.size() == 2 && ridge_[1][held] != ridge_[0][held]) {
    const double scale = (value - ridge_[1][held]) / (ridge_[1][held] - ridge_[0][held]);
    for (std::size_t p = 0; p < warm.size(); ++p) {
      if (mask[p]) {
        warm[p] = std::clamp(ridge_[1][p] + scale * (ridge_[1][p] - ridge_[0][p]),
                             parameters[p].lower, parameters[p].upper);
      }
    }
  }
  ParameterValues best = best_.values;
  warm[held] = value;
  best[held] = value;
  std::optional<DevianceMinimum> lowest;
  bool afreshTried = false;
  for (int attempt = 0; attempt < 3 && !lowest; ++attempt) {
    afreshTried = attempt == 2;
    const ParameterValues start = attempt == 0   ? warm
                                  : attempt == 1 ? best
                                                 : startAfresh(best, held, value);
    DevianceMinimum minimum = minimise(cost_, start, mask, probe_);
    if (minimum.converged()) {
      lowest = std::move(minimum);
    }
  }
  for (ParameterValues restart : starts_.restarts) {
    restart[held] = value;
    if (afreshTried && restart == best) {
      continue;
    }
    DevianceMinimum minimum = minimise(cost_, startAfresh(restart, held, value), mask, probe_);
    if (minimum.converged() && (!lowest || minimum.deviance < lowest->deviance)) {
      lowest = std::move(minimum);
    }
  }
  if (!lowest) {
    return std::nullopt;
  }
  if (ridge_.size() == 2) {
    ridge_.erase(ridge_.begin());
  }
  ridge_.push_back(lowest->values);
  if (!deepest_ || lowest->deviance < deepest_->deviance) {
    deepest_ = lowest;
  }
  return lowest->deviance;
}

ProfileInterval DevianceProfile::interval(std::size_t held, double step, double level) {
  const ProfileStrategy& tuning = strategy_.profile;
  const ParameterDescription& range = cost_.parameters()[held];
  const double minimum = best_.deviance;
  ProfileInterval result;
  const double centre = best_.values[held];
  // Near its minimum the profile is close to a parabola: each probe predicts
  // where the rise of level lies, and the next probe goes just beyond it, so
  // that the crossing is bracketed tightly after a few probes.
  const auto predicted = [level](double distance, double rise) {
    return distance / std::sqrt(std::max(rise + level, 0.25 * level) / level);
  };
  for (const int side : {-1, 1}) {
    ridge_.assign(1, best_.values);
    double inside = centre;
    double insideRise = -level;
    double distance = step;
    std::optional<double> crossing;
    for (int widening = 0; widening < tuning.maxWidenings; ++widening) {
      double value = 0.0;
      bool atLimit = false;
      std::optional<double> deviance;
      // Where the valley is flat, a minimisation started far from the last
      // probe can fail to settle where one started nearer settles; an end
      // left open for that would say the data do not bound the parameter.
      for (int retreat = 0; !deviance && retreat <= tuning.maxProbeRetreats; ++retreat) {
        if (retreat > 0) {
          distance = 0.5 * (distance + side * (inside - centre));
        }
        value = centre + side * distance;
        atLimit = value <= range.lower || value >= range.upper;
        value = std::clamp(value, range.lower, range.upper);
        deviance = at(held, value);
      }
      if (!deviance) {
        break;
      }
      double rise = *deviance - minimum - level;
      if (rise >= 0.0 && inside == centre) {
        // Overshot at the first probe: a point just inside the predicted
        // crossing narrows the bracket from the centre.
        const double guess = centre + side * tuning.bracketShrink * predicted(distance, rise);
        if (const std::optional<double> nearer = at(held, guess)) {
          const double nearerRise = *nearer - minimum - level;
          if (nearerRise < 0.0) {
            inside = guess;
            insideRise = nearerRise;
          } else {
            value = guess;
            rise = nearerRise;
          }
        }
      }
      if (rise >= 0.0) {
        const auto excess = [this, held, minimum, level](double x) {
          const std::optional<double> d = at(held, x);
          // A failed minimisation counts as far above: the crossing lies nearer.
          return d ? *d - minimum - level : 1e300;
        };
        const double low = side < 0 ? value : inside;
        const double high = side < 0 ? inside : value;
        const double lowRise = side < 0 ? rise : insideRise;
        const double highRise = side < 0 ? insideRise : rise;
        std::uintmax_t steps = tuning.maxRootSteps;
        try {
          const auto bracket = boost::math::tools::toms748_solve(
              excess, low, high, lowRise, highRise,
              [step, &tuning](double a, double b) {
                return std::abs(b - a) < tuning.crossingTolerance * step;
              },
              steps);
          crossing = 0.5 * (bracket.first + bracket.second);
        } catch (const std::exception&) {
          crossing.reset();
        }
        break;
      }
      if (atLimit) {
        break;
      }
      inside = value;
      insideRise = rise;
      distance = std::clamp(tuning.bracketGrowth * predicted(distance, rise),
                            distance * tuning.bracketGrowth, distance * 2.0);
    }
    (side < 0 ? result.lower : result.upper) = crossing;
  }
  ridge_.assign(1, best_.values);
  return result;
}

ProfileInterval profileInterval(DevianceCost& cost, const DevianceMinimum& minimum,
                                std::size_t parameter, double level, const Strategy& strategy) {
  const Covariance covariance = hesse(cost, minimum, strategy.covariance);
  double step = 0.0;
  for (std::size_t i = 0; i < covariance.parameters.size() && !covariance.matrix.empty(); ++i) {
    if (covariance.parameters[i] == parameter) {
      step = std::sqrt(covariance.matrix[i * covariance.parameters.size() + i]);
    }
  }
  // The covariance is of the quantity; the profile runs in the parameter.
  if (cost.parameters()[parameter].logarithmic) {
    step /= std::exp(minimum.values[parameter]);
  }
  if (!(step > 0.0)) {
    step = strategy.profile.unguidedStep * std::max(1.0, std::abs(minimum.values[parameter]));
  }
  DevianceProfile profile(cost, minimum, {}, strategy);
  return profile.interval(parameter, step, level);
}
