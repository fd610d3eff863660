// Profile intervals on costs whose profiles are known: a correlated
// quadratic (the profile of a Gaussian is a parabola, whatever the other
// parameter does), a bound inside the interval, the Poisson deviance of one
// count (asymmetric, checked against its crossing found by bisection), and
// two valleys that only a restart finds.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../minimiser/known_costs.h"
#include "likelihood/intervals/profile_likelihood.h"

namespace {

DevianceMinimum quadraticMinimum(SumOfSquares& cost) {
  const DevianceMinimum minimum = minimise(cost, {0.0, 0.0}, {true, true});
  EXPECT_TRUE(minimum.converged());
  return minimum;
}

TEST(ProfileInterval, QuadraticGivesTheStandardDeviationsAtEveryLevel) {
  struct Case {
    std::size_t parameter;
    double level;  // rise of the deviance: n^2 for n standard deviations
    double mean, sigma, sigmas;
  };
  const Case cases[] = {
      {0, kDevianceErrorLevel, kMeanX, kSigmaX, 1.0},
      {1, kDevianceErrorLevel, kMeanY, kSigmaY, 1.0},
      {0, 4.0, kMeanX, kSigmaX, 2.0},
      {1, 9.0, kMeanY, kSigmaY, 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "parameter " << c.parameter << ", level " << c.level);
    SumOfSquares cost = correlatedQuadratic(unbounded(2));
    const ProfileInterval interval =
        profileInterval(cost, quadraticMinimum(cost), c.parameter, c.level);
    ASSERT_TRUE(interval.lower && interval.upper);
    // The search stops within a thousandth of a standard deviation.
    EXPECT_NEAR(*interval.lower, c.mean - c.sigmas * c.sigma, 1e-3 * c.sigma);
    EXPECT_NEAR(*interval.upper, c.mean + c.sigmas * c.sigma, 1e-3 * c.sigma);
  }
}

TEST(ProfileInterval, EndBeyondABoundIsOpen) {
  std::vector<ParameterDescription> parameters = unbounded(2);
  parameters[0].lower = kMeanX - 0.5 * kSigmaX;
  SumOfSquares cost = correlatedQuadratic(parameters);
  const DevianceMinimum minimum = minimise(cost, {kMeanX, 0.0}, {true, true});
  ASSERT_TRUE(minimum.converged());
  const ProfileInterval interval = profileInterval(cost, minimum, 0);
  EXPECT_FALSE(interval.lower);
  ASSERT_TRUE(interval.upper);
  EXPECT_NEAR(*interval.upper, kMeanX + kSigmaX, 1e-3 * kSigmaX);
}

// One channel with n counts and mean exp(theta): D = 2 (mu - n + n ln(n / mu)).
class PoissonCount final : public DevianceCost {
 public:
  explicit PoissonCount(double count) : count_(count) {
    parameters_[0].logarithmic = true;  // theta = ln mu, reported as mu
  }
  void evaluate(const ParameterValues& values, const ParameterMask& mask, bool derivatives,
                bool = true) override {
    const double mean = std::exp(values[0]);
    deviance_ = 2.0 * (mean - count_ + count_ * (std::log(count_) - values[0]));
    gradient_.clear();
    hessian_.clear();
    if (derivatives && isFree(mask, 0)) {
      gradient_ = {2.0 * (mean - count_)};
      hessian_ = {2.0 * mean};
    }
  }
  const std::vector<ParameterDescription>& parameters() const override { return parameters_; }
  double deviance() const override { return deviance_; }
  bool feasible() const override { return std::isfinite(deviance_); }
  const std::vector<double>& gradient() const override { return gradient_; }
  const std::vector<double>& hessian() const override { return hessian_; }

 private:
  double count_;
  std::vector<ParameterDescription> parameters_ = unbounded(1);
  double deviance_ = 0.0;
  std::vector<double> gradient_, hessian_;
};

// The mean on the side of n where the deviance of n counts rises by 1, by
// plain bisection between n and a mean far out on that side.
double poissonCrossing(double count, double side) {
  const auto rise = [count](double mean) {
    return 2.0 * (mean - count + count * std::log(count / mean)) - 1.0;
  };
  double inside = count;
  double outside = side > 0.0 ? 10.0 * count : count / 100.0;
  for (int i = 0; i < 200; ++i) {
    const double middle = 0.5 * (inside + outside);
    (rise(middle) < 0.0 ? inside : outside) = middle;
  }
  return 0.5 * (inside + outside);
}

TEST(ProfileInterval, PoissonCountIsAsymmetricAsItsDeviance) {
  for (const double count : {1.0, 4.0, 100.0}) {
    SCOPED_TRACE(count);
    PoissonCount cost(count);
    const DevianceMinimum minimum = minimise(cost, {std::log(count) + 0.3}, {true});
    ASSERT_TRUE(minimum.converged());
    const ProfileInterval interval = profileInterval(cost, minimum, 0);
    ASSERT_TRUE(interval.lower && interval.upper);
    const double lower = poissonCrossing(count, -1.0);
    const double upper = poissonCrossing(count, 1.0);
    // In ln mu, to a thousandth of the interval's half-widths.
    EXPECT_NEAR(*interval.lower, std::log(lower), 1e-3 * std::log(count / lower));
    EXPECT_NEAR(*interval.upper, std::log(upper), 1e-3 * std::log(upper / count));
    EXPECT_GT(upper - count, count - lower);
  }
}

// y has valleys at +1 and -1, the one at -1 deeper by about 0.36; x follows
// y/2. A profile of x about the shallower minimum stays in its valley
// unless a probe also starts in the other.
SumOfSquares twoValleys() {
  return SumOfSquares(
      unbounded(2),
      [](const ParameterValues& v) {
        return std::vector<double>{v[0] - 0.5 * v[1], 3.0 * (v[1] * v[1] - 1.0),
                                   0.3 * (v[1] + 1.0)};
      },
      [](const ParameterValues& v) {
        return std::vector<std::vector<double>>{{1.0, -0.5}, {0.0, 6.0 * v[1]}, {0.0, 0.3}};
      });
}

TEST(DevianceProfile, RestartsFindTheDeeperValleyAProbeWalksPast) {
  SumOfSquares cost = twoValleys();
  const DevianceMinimum shallow = minimise(cost, {0.5, 1.0}, {true, true});
  const DevianceMinimum deep = minimise(cost, {-0.5, -1.0}, {true, true});
  ASSERT_TRUE(shallow.converged() && deep.converged());
  ASSERT_GT(shallow.values[1], 0.0);
  ASSERT_LT(deep.deviance, shallow.deviance - 0.3);

  DevianceProfile walk(cost, shallow);
  const std::optional<double> alone = walk.at(0, deep.values[0]);
  ASSERT_TRUE(alone);
  EXPECT_GT(*alone, shallow.deviance);  // still in the shallow valley, climbing its flank
  ASSERT_TRUE(walk.deepestProbe());
  EXPECT_GT(walk.lastProbe()[1], 0.0);

  DevianceProfile restarted(cost, shallow, ProfileStarts{{deep.values}, {}});
  const std::optional<double> lowest = restarted.at(0, deep.values[0]);
  ASSERT_TRUE(lowest);
  EXPECT_NEAR(*lowest, deep.deviance, 1e-3);
  ASSERT_TRUE(restarted.deepestProbe());
  EXPECT_LT(restarted.deepestProbe()->deviance, shallow.deviance);
  EXPECT_LT(restarted.deepestProbe()->values[1], 0.0);
}

}  // namespace
