// The minimiser and the covariance on costs whose answers are known in
// closed form, apart from any spectrum: a correlated quadratic, Rosenbrock's
// curved valley, a minimum beyond a bound, and costs that cannot be
// minimised, each of which must say why.
#include "known_costs.h"

#include <gtest/gtest.h>

#include <vector>

#include "likelihood/minimiser/deviance_minimum.h"
#include "likelihood/minimiser/parameter_covariance.h"

namespace {

TEST(KnownCosts, QuadraticMinimumAndCovarianceAreExact) {
  SumOfSquares cost = correlatedQuadratic(unbounded(2));
  const ParameterMask free{true, true};
  const DevianceMinimum minimum = minimise(cost, {10.0, 10.0}, free);
  ASSERT_EQ(minimum.status, MinimumStatus::Converged);
  EXPECT_NEAR(minimum.values[0], kMeanX, 1e-9);
  EXPECT_NEAR(minimum.values[1], kMeanY, 1e-9);
  EXPECT_NEAR(minimum.deviance, 0.0, 1e-12);
  EXPECT_LT(minimum.edm, 1e-9);
  EXPECT_GT(minimum.calls, 0);

  const Covariance covariance = hesse(cost, minimum);
  ASSERT_EQ(covariance.status, CovarianceStatus::Ok);
  ASSERT_EQ(covariance.matrix.size(), 4u);
  EXPECT_NEAR(covariance.matrix[0], kSigmaX * kSigmaX, 1e-9);
  EXPECT_NEAR(covariance.matrix[1], kRho * kSigmaX * kSigmaY, 1e-9);
  EXPECT_NEAR(covariance.matrix[2], kRho * kSigmaX * kSigmaY, 1e-9);
  EXPECT_NEAR(covariance.matrix[3], kSigmaY * kSigmaY, 1e-9);
}

TEST(KnownCosts, HeldParameterLeavesTheConditionalMinimumAndVariance) {
  SumOfSquares cost = correlatedQuadratic(unbounded(2));
  const ParameterMask onlyY{false, true};
  const double heldX = kMeanX + kSigmaX;  // one sigma out
  const DevianceMinimum minimum = minimise(cost, {heldX, 0.0}, onlyY);
  ASSERT_TRUE(minimum.converged());
  EXPECT_EQ(minimum.values[0], heldX);
  EXPECT_NEAR(minimum.values[1], kMeanY + kRho * kSigmaY, 1e-9);
  // The profile of x rises by exactly the error level one sigma out.
  EXPECT_NEAR(minimum.deviance, 1.0, 1e-9);
  const Covariance covariance = hesse(cost, minimum);
  ASSERT_EQ(covariance.status, CovarianceStatus::Ok);
  EXPECT_NEAR(covariance.matrix[0], kSigmaY * kSigmaY * (1.0 - kRho * kRho), 1e-9);
}

// From the classic start, a narrow curved valley that plain Newton steps leave.
TEST(KnownCosts, RosenbrocksValleyIsFollowedToItsMinimum) {
  SumOfSquares cost = rosenbrock();
  const DevianceMinimum minimum = minimise(cost, {-1.2, 1.0}, {true, true});
  ASSERT_EQ(minimum.status, MinimumStatus::Converged);
  EXPECT_NEAR(minimum.values[0], 1.0, 1e-6);
  EXPECT_NEAR(minimum.values[1], 1.0, 1e-6);
  EXPECT_LT(minimum.deviance, 1e-12);
}

TEST(KnownCosts, MinimumBeyondABoundStopsOnIt) {
  std::vector<ParameterDescription> parameters = unbounded(2);
  parameters[0].lower = kMeanX + 2.0 * kSigmaX;  // the free minimum lies below
  SumOfSquares cost = correlatedQuadratic(parameters);
  const DevianceMinimum minimum = minimise(cost, {10.0, 10.0}, {true, true});
  ASSERT_EQ(minimum.status, MinimumStatus::Converged);
  EXPECT_EQ(minimum.values[0], parameters[0].lower);
  // y at its best for x on the bound.
  EXPECT_NEAR(minimum.values[1], kMeanY + 2.0 * kRho * kSigmaY, 1e-9);
  EXPECT_NEAR(minimum.deviance, 4.0, 1e-9);
}

// Each way a minimisation can fail names itself.
TEST(KnownCosts, FailuresSayWhy) {
  std::vector<ParameterDescription> parameters = unbounded(2);
  parameters[0].upper = 0.0;
  SumOfSquares bounded = correlatedQuadratic(parameters);
  EXPECT_EQ(minimise(bounded, {1.0, 0.0}, {true, true}).status, MinimumStatus::InfeasibleStart);

  // A gradient that points uphill, far from the minimum: every step, however
  // damped, climbs, while much descent is promised.
  SumOfSquares uphill(
      unbounded(1), [](const ParameterValues& x) { return std::vector<double>{x[0] - 1.0}; },
      [](const ParameterValues&) { return std::vector<std::vector<double>>{{-1.0}}; });
  const DevianceMinimum stuck = minimise(uphill, {1e4}, {true});
  EXPECT_EQ(stuck.status, MinimumStatus::NoDescent);
  EXPECT_FALSE(stuck.converged());
  EXPECT_EQ(stuck.values[0], 1e4);

  // Still descending when the steps allowed run out.
  SumOfSquares valley = rosenbrock();
  MinimiserStrategy hurried;
  hurried.maxSteps = 3;
  const DevianceMinimum unfinished = minimise(valley, {-1.2, 1.0}, {true, true}, hurried);
  EXPECT_EQ(unfinished.status, MinimumStatus::StepLimit);
  EXPECT_GT(unfinished.edm, hurried.tolerance);
  EXPECT_LT(unfinished.deviance, 24.2);  // below the start's, 4.4^2 + 2.2^2

  // No curvature along y: the covariance does not exist.
  SumOfSquares flat(
      unbounded(2), [](const ParameterValues& x) { return std::vector<double>{x[0]}; },
      [](const ParameterValues&) {
        return std::vector<std::vector<double>>{{1.0, 0.0}};
      });
  DevianceMinimum atZero;
  atZero.values = {0.0, 0.0};
  atZero.free = {true, true};
  const Covariance covariance = hesse(flat, atZero);
  EXPECT_EQ(covariance.status, CovarianceStatus::NotPositiveDefinite);
  EXPECT_TRUE(covariance.matrix.empty());
}

// A caller's check sees every step and changes none of them while it
// answers false; where it answers true, the search stops there.
TEST(KnownCosts, ASearchCheckLeavesTheStepsOrGivesUpWhereItSays) {
  SumOfSquares cost = rosenbrock();
  const ParameterValues start{-1.2, 1.0};
  const ParameterMask free{true, true};
  const DevianceMinimum unchecked = minimise(cost, start, free);
  std::vector<ParameterValues> seen;
  std::vector<double> edms;
  const DevianceMinimum checked =
      minimise(cost, start, free, {}, [&](const ParameterValues& values, double edm) {
        seen.push_back(values);
        edms.push_back(edm);
        return false;
      });
  EXPECT_EQ(checked.status, unchecked.status);
  EXPECT_EQ(checked.values, unchecked.values);
  EXPECT_EQ(checked.deviance, unchecked.deviance);
  EXPECT_EQ(checked.calls, unchecked.calls);
  ASSERT_GT(seen.size(), 5U);
  EXPECT_EQ(seen.front(), start);
  EXPECT_EQ(edms.front(), 0.0);
  EXPECT_GT(edms[1], 0.0);

  constexpr std::size_t kStop = 4;
  std::size_t asked = 0;
  const DevianceMinimum givenUp = minimise(
      cost, start, free, {}, [&](const ParameterValues&, double) { return ++asked == kStop; });
  EXPECT_EQ(givenUp.status, MinimumStatus::GivenUp);
  EXPECT_FALSE(givenUp.converged());
  EXPECT_EQ(asked, kStop);
  EXPECT_EQ(givenUp.values, seen[kStop - 1]);
}

}  // namespace
