#include "likelihood/intervals/profile_likelihood.h"

#include <algorithm>
#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// The interval ends are wanted to a thousandth of a standard deviation.
constexpr double kCrossingTolerance = 1e-3;
// A probe's minimisation stops once it expects to gain less than this: its
// deviance is then within 1e-4 of the profile's, which moves a crossing by
// at most 5e-5 of a standard deviation (the profile climbs by 2 per
// standard deviation there), far inside kCrossingTolerance; a tighter stop
// only adds steps.
constexpr double kProbeTolerance = 1e-4;
constexpr std::uintmax_t kMaxRootSteps = 60;
constexpr int kMaxWidenings = 40;
// A probe whose minimisation fails is moved this many times halfway back
// towards the last probe that worked.
constexpr int kMaxProbeRetreats = 4;
// Probes land this much beyond (or, to close a bracket, inside) the predicted crossing.
constexpr double kBracketGrowth = 1.02;
constexpr double kBracketShrink = 0.98;

}  // namespace

DevianceProfile::DevianceProfile(const SpectrumData& data, const ModelComposition& composition,
                                 const ParameterMask& free, const ParameterBounds& bounds,
                                 const ParameterValues& best, double backgroundStart,
                                 std::vector<ParameterValues> restarts)
    : data_(data),
      model_(data, composition),
      free_(free),
      bounds_(bounds),
      best_(best),
      ridge_{best},
      restarts_(std::move(restarts)),
      backgroundStart_(backgroundStart) {}

std::optional<double> DevianceProfile::at(std::size_t held, double value) {
  ParameterMask mask = free_;
  mask[held] = false;
  if (held != ridgeHeld_) {
    ridge_.assign(1, best_);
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
        warm[p] = std::clamp(ridge_[1][p] + scale * (ridge_[1][p] - ridge_[0][p]), bounds_.lower[p],
                             bounds_.upper[p]);
      }
    }
  }
  ParameterValues best = best_;
  warm[held] = value;
  best[held] = value;
  // The linear parameters started afresh about values; the held one stays
  // at value, linear (phi, an amplitude) or not.
  const auto afresh = [&](const ParameterValues& values) {
    ParameterValues start = linearStart(model_, data_.counts, values, backgroundStart_);
    start[held] = value;
    return start;
  };
  std::optional<DevianceMinimum> lowest;
  bool afreshTried = false;
  for (int attempt = 0; attempt < 3 && !lowest; ++attempt) {
    afreshTried = attempt == 2;
    const ParameterValues start = attempt == 0 ? warm : attempt == 1 ? best : afresh(best);
    DevianceMinimum minimum = minimiseDeviance(model_, start, mask, bounds_, kProbeTolerance);
    if (minimum.converged()) {
      lowest = std::move(minimum);
    }
  }
  for (ParameterValues restart : restarts_) {
    restart[held] = value;
    if (afreshTried && restart == best) {
      continue;
    }
    DevianceMinimum minimum =
        minimiseDeviance(model_, afresh(restart), mask, bounds_, kProbeTolerance);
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

ProfileInterval DevianceProfile::interval(std::size_t held, double minimum, double step,
                                          double lowest, double highest) {
  ProfileInterval result;
  const double centre = best_[held];
  // Near its minimum the profile is close to a parabola: each probe predicts
  // where the rise of 1 lies, and the next probe goes just beyond it, so that
  // the crossing is bracketed tightly after a few probes.
  const auto predicted = [](double distance, double rise) {
    return distance / std::sqrt(std::max(rise + kDevianceErrorLevel, 0.25));
  };
  for (const int side : {-1, 1}) {
    ridge_.assign(1, best_);
    double inside = centre;
    double insideRise = -kDevianceErrorLevel;
    double distance = step;
    std::optional<double> crossing;
    for (int widening = 0; widening < kMaxWidenings; ++widening) {
      double value = 0.0;
      bool atLimit = false;
      std::optional<double> deviance;
      // Where the valley is flat, a minimisation started far from the last
      // probe can fail to settle where one started nearer settles; an end
      // left open for that would say the data do not bound the parameter.
      for (int retreat = 0; !deviance && retreat <= kMaxProbeRetreats; ++retreat) {
        if (retreat > 0) {
          distance = 0.5 * (distance + side * (inside - centre));
        }
        value = centre + side * distance;
        atLimit = value <= lowest || value >= highest;
        value = std::clamp(value, lowest, highest);
        deviance = at(held, value);
      }
      if (!deviance) {
        break;
      }
      double rise = *deviance - minimum - kDevianceErrorLevel;
      if (rise >= 0.0 && inside == centre) {
        // Overshot at the first probe: a point just inside the predicted
        // crossing narrows the bracket from the centre.
        const double guess = centre + side * kBracketShrink * predicted(distance, rise);
        if (const std::optional<double> nearer = at(held, guess)) {
          const double nearerRise = *nearer - minimum - kDevianceErrorLevel;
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
        const auto excess = [this, held, minimum](double x) {
          const std::optional<double> d = at(held, x);
          // A failed minimisation counts as far above: the crossing lies nearer.
          return d ? *d - minimum - kDevianceErrorLevel : 1e300;
        };
        const double low = side < 0 ? value : inside;
        const double high = side < 0 ? inside : value;
        const double lowRise = side < 0 ? rise : insideRise;
        const double highRise = side < 0 ? insideRise : rise;
        std::uintmax_t steps = kMaxRootSteps;
        try {
          const auto bracket = boost::math::tools::toms748_solve(
              excess, low, high, lowRise, highRise,
              [step](double a, double b) { return std::abs(b - a) < kCrossingTolerance * step; },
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
      distance = std::clamp(kBracketGrowth * predicted(distance, rise), distance * kBracketGrowth,
                            distance * 2.0);
    }
    (side < 0 ? result.lower : result.upper) = crossing;
  }
  ridge_.assign(1, best_);
  return result;
}
