// A sum of costs against the same deviance written as one cost: a
// correlated quadratic in (x, y1) and Rosenbrock's valley in (x, y2) that
// share x. Value, gradient and Hessian must agree at every point and with
// any parameters held, and so must everything made from them.
#include "likelihood/minimiser/cost_sum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "known_costs.h"
#include "likelihood/intervals/profile_likelihood.h"
#include "likelihood/minimiser/deviance_minimum.h"
#include "likelihood/minimiser/parameter_covariance.h"

namespace {

// The list (x, y1, y2): the quadratic sees (x, y1), Rosenbrock (x, y2).
const std::vector<std::size_t> kQuadraticPart{0, 1};
const std::vector<std::size_t> kRosenbrockPart{0, 2};

// The straightforward version: both residual vectors in one cost.
SumOfSquares bothInOne() {
  return SumOfSquares(
      unbounded(3),
      [](const ParameterValues& v) {
        std::vector<double> r = correlatedQuadratic(unbounded(2)).residuals({v[0], v[1]});
        for (const double residual : rosenbrock().residuals({v[0], v[2]})) {
          r.push_back(residual);
        }
        return r;
      },
      [](const ParameterValues& v) {
        std::vector<std::vector<double>> rows;
        for (const auto& row : correlatedQuadratic(unbounded(2)).jacobian({v[0], v[1]})) {
          rows.push_back({row[0], row[1], 0.0});
        }
        for (const auto& row : rosenbrock().jacobian({v[0], v[2]})) {
          rows.push_back({row[0], 0.0, row[1]});
        }
        return rows;
      });
}

TEST(CostSum, EqualsTheDevianceWrittenAsOneCost) {
  SumOfSquares quadratic = correlatedQuadratic(unbounded(2));
  SumOfSquares valley = rosenbrock();
  CostSum sum(unbounded(3), {{&quadratic, kQuadraticPart}, {&valley, kRosenbrockPart}});
  SumOfSquares direct = bothInOne();
  const std::vector<ParameterValues> points{{0.0, 0.0, 0.0}, {1.3, -0.7, 2.1}, {-2.0, 4.0, 0.5}};
  const std::vector<ParameterMask> masks{
      {true, true, true}, {false, true, true}, {true, false, true}, {true, true, false}};
  for (const ParameterValues& point : points) {
    for (const ParameterMask& mask : masks) {
      SCOPED_TRACE(testing::Message() << "x " << point[0] << ", held y1 " << !mask[1]);
      sum.evaluate(point, mask, true);
      direct.evaluate(point, mask, true);
      EXPECT_NEAR(sum.deviance(), direct.deviance(), 1e-12 * (1.0 + direct.deviance()));
      ASSERT_EQ(sum.gradient().size(), direct.gradient().size());
      for (std::size_t i = 0; i < direct.gradient().size(); ++i) {
        EXPECT_NEAR(sum.gradient()[i], direct.gradient()[i], 1e-9);
      }
      ASSERT_EQ(sum.hessian().size(), direct.hessian().size());
      for (std::size_t i = 0; i < direct.hessian().size(); ++i) {
        EXPECT_NEAR(sum.hessian()[i], direct.hessian()[i], 1e-9);
      }
    }
  }
}

TEST(CostSum, MinimumCovarianceAndIntervalAreThoseOfTheWholeDeviance) {
  SumOfSquares quadratic = correlatedQuadratic(unbounded(2));
  SumOfSquares valley = rosenbrock();
  CostSum sum(unbounded(3), {{&quadratic, kQuadraticPart}, {&valley, kRosenbrockPart}});
  SumOfSquares direct = bothInOne();
  const ParameterMask all{true, true, true};
  const DevianceMinimum joint = minimise(sum, {0.0, 0.0, 0.0}, all);
  const DevianceMinimum reference = minimise(direct, {0.0, 0.0, 0.0}, all);
  ASSERT_TRUE(joint.converged() && reference.converged());
  // x is pulled between the quadratic's 3 and Rosenbrock's 1.
  EXPECT_GT(joint.values[0], 1.0);
  EXPECT_LT(joint.values[0], kMeanX);
  for (std::size_t p = 0; p < 3; ++p) {
    EXPECT_NEAR(joint.values[p], reference.values[p], 1e-7);
  }
  EXPECT_NEAR(joint.deviance, reference.deviance, 1e-9);

  const Covariance jointCovariance = hesse(sum, joint);
  const Covariance referenceCovariance = hesse(direct, reference);
  ASSERT_EQ(jointCovariance.status, CovarianceStatus::Ok);
  ASSERT_EQ(jointCovariance.matrix.size(), referenceCovariance.matrix.size());
  for (std::size_t i = 0; i < referenceCovariance.matrix.size(); ++i) {
    EXPECT_NEAR(jointCovariance.matrix[i], referenceCovariance.matrix[i],
                1e-6 * std::abs(referenceCovariance.matrix[i]) + 1e-12);
  }

  const ProfileInterval shared = profileInterval(sum, joint, 0);
  const ProfileInterval expected = profileInterval(direct, reference, 0);
  ASSERT_TRUE(shared.lower && shared.upper && expected.lower && expected.upper);
  EXPECT_NEAR(*shared.lower, *expected.lower, 1e-5);
  EXPECT_NEAR(*shared.upper, *expected.upper, 1e-5);
}

// A part whose parameters did not move since its last evaluation through
// the sum is not evaluated again, unless more is asked of it now.
TEST(CostSum, EvaluatesOnlyThePartsWhoseParametersMoved) {
  SumOfSquares quadratic = correlatedQuadratic(unbounded(2));
  SumOfSquares valley = rosenbrock();
  CostSum sum(unbounded(3), {{&quadratic, kQuadraticPart}, {&valley, kRosenbrockPart}});
  SumOfSquares direct = bothInOne();
  const ParameterMask all{true, true, true};
  sum.evaluate({0.5, 0.5, 0.5}, all, false);
  EXPECT_EQ(quadratic.evaluations(), 1);
  EXPECT_EQ(valley.evaluations(), 1);
  sum.evaluate({0.5, 0.5, 0.7}, all, false);  // only Rosenbrock's y2 moved
  EXPECT_EQ(quadratic.evaluations(), 1);
  EXPECT_EQ(valley.evaluations(), 2);
  sum.evaluate({0.5, 0.5, 0.7}, all, true);  // the derivatives were not known
  EXPECT_EQ(quadratic.evaluations(), 2);
  EXPECT_EQ(valley.evaluations(), 3);
  // Evaluated elsewhere meanwhile, a part still gives the sum its own values.
  quadratic.evaluate({9.0, 9.0}, {true, true}, true);
  sum.evaluate({0.5, 0.5, 0.7}, all, true);
  direct.evaluate({0.5, 0.5, 0.7}, all, true);
  EXPECT_EQ(quadratic.evaluations(), 3);
  EXPECT_NEAR(sum.deviance(), direct.deviance(), 1e-12);
  for (std::size_t i = 0; i < direct.gradient().size(); ++i) {
    EXPECT_NEAR(sum.gradient()[i], direct.gradient()[i], 1e-9);
  }
}

TEST(CostSum, OneInfeasiblePartMakesTheSumInfeasible) {
  SumOfSquares quadratic = correlatedQuadratic(unbounded(2));
  SumOfSquares poisoned(
      unbounded(1), [](const ParameterValues& v) { return std::vector<double>{std::log(v[0])}; },
      [](const ParameterValues& v) { return std::vector<std::vector<double>>{{1.0 / v[0]}}; });
  CostSum sum(unbounded(2), {{&quadratic, {0, 1}}, {&poisoned, {1}}});
  sum.evaluate({1.0, 2.0}, {true, true}, false);
  EXPECT_TRUE(sum.feasible());
  sum.evaluate({1.0, -2.0}, {true, true}, false);
  EXPECT_FALSE(sum.feasible());
  EXPECT_EQ(minimise(sum, {1.0, -2.0}, {true, true}).status, MinimumStatus::InfeasibleStart);
}

}  // namespace
