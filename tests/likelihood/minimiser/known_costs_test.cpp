// The minimiser and the covariance on costs whose answers are known in
// closed form, apart from any spectrum: a correlated quadratic, Rosenbrock's
// curved valley, a minimum beyond a bound, and costs that cannot be
// minimised, each of which must say why.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "likelihood/minimiser/deviance_minimum.h"
#include "likelihood/minimiser/parameter_covariance.h"

namespace {

// A deviance that is a sum of squared residuals, D = sum r_i(x)^2, with the
// Gauss-Newton Hessian 2 J^T J the cost's contract asks for (exact where
// the residuals are linear).
class SumOfSquares final : public DevianceCost {
 public:
  using Residuals = std::function<std::vector<double>(const ParameterValues&)>;
  // jacobian(x)[i][p] = d r_i / d x_p.
  using Jacobian = std::function<std::vector<std::vector<double>>(const ParameterValues&)>;

  SumOfSquares(std::vector<ParameterDescription> parameters, Residuals residuals, Jacobian jacobian)
      : parameters_(std::move(parameters)),
        residuals_(std::move(residuals)),
        jacobian_(std::move(jacobian)) {}

  void evaluate(const ParameterValues& values, const ParameterMask& mask, bool derivatives,
                bool withDeviance = true) override {
    const std::vector<double> r = residuals_(values);
    deviance_ = 0.0;
    for (const double residual : r) {
      deviance_ += residual * residual;
    }
    feasible_ = std::isfinite(deviance_);
    if (!withDeviance) {
      deviance_ = std::numeric_limits<double>::quiet_NaN();
    }
    if (!derivatives) {
      return;
    }
    std::vector<std::size_t> free;
    for (std::size_t p = 0; p < values.size(); ++p) {
      if (isFree(mask, p)) {
        free.push_back(p);
      }
    }
    const std::vector<std::vector<double>> j = jacobian_(values);
    gradient_.assign(free.size(), 0.0);
    hessian_.assign(free.size() * free.size(), 0.0);
    for (std::size_t i = 0; i < r.size(); ++i) {
      for (std::size_t a = 0; a < free.size(); ++a) {
        gradient_[a] += 2.0 * r[i] * j[i][free[a]];
        for (std::size_t b = 0; b < free.size(); ++b) {
          hessian_[a * free.size() + b] += 2.0 * j[i][free[a]] * j[i][free[b]];
        }
      }
    }
  }
  const std::vector<ParameterDescription>& parameters() const override { return parameters_; }
  double deviance() const override { return deviance_; }
  bool feasible() const override { return feasible_; }
  const std::vector<double>& gradient() const override { return gradient_; }
  const std::vector<double>& hessian() const override { return hessian_; }

 private:
  std::vector<ParameterDescription> parameters_;
  Residuals residuals_;
  Jacobian jacobian_;
  double deviance_ = 0.0;
  bool feasible_ = false;
  std::vector<double> gradient_, hessian_;
};

std::vector<ParameterDescription> unbounded(std::size_t count) {
  return std::vector<ParameterDescription>(count);
}

// Two Gaussian measurements of correlated quantities: D = (x - m)^T C^-1
// (x - m) with C = [[sx^2, rho sx sy], [rho sx sy, sy^2]], written as the
// residuals of its Cholesky factor. Its minimum is m, its covariance C.
constexpr double kMeanX = 3.0, kMeanY = -2.0, kSigmaX = 0.5, kSigmaY = 2.0, kRho = 0.6;

SumOfSquares correlatedQuadratic(std::vector<ParameterDescription> parameters) {
  // Whitened: u = (x - mx) / sx, v = ((y - my) / sy - rho u) / sqrt(1 - rho^2).
  const double w = std::sqrt(1.0 - kRho * kRho);
  return SumOfSquares(
      std::move(parameters),
      [w](const ParameterValues& x) {
        const double u = (x[0] - kMeanX) / kSigmaX;
        return std::vector<double>{u, ((x[1] - kMeanY) / kSigmaY - kRho * u) / w};
      },
      [w](const ParameterValues&) {
        return std::vector<std::vector<double>>{{1.0 / kSigmaX, 0.0},
                                                {-kRho / (kSigmaX * w), 1.0 / (kSigmaY * w)}};
      });
}

TEST(KnownCosts, QuadraticMinimumAndCovarianceAreExact) {
  SumOfSquares cost = correlatedQuadratic(unbounded(2));
  const ParameterMask free{true, true};
  const DevianceMinimum minimum =
      minimiseDeviance(cost, {10.0, 10.0}, free, parameterBounds(cost.parameters()));
  ASSERT_EQ(minimum.status, MinimumStatus::Converged);
  EXPECT_NEAR(minimum.values[0], kMeanX, 1e-9);
  EXPECT_NEAR(minimum.values[1], kMeanY, 1e-9);
  EXPECT_NEAR(minimum.deviance, 0.0, 1e-12);
  EXPECT_LT(minimum.edm, 1e-9);
  EXPECT_GT(minimum.calls, 0);

  const Covariance covariance = hesse(cost, minimum.values, free);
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
  const DevianceMinimum minimum =
      minimiseDeviance(cost, {heldX, 0.0}, onlyY, parameterBounds(cost.parameters()));
  ASSERT_TRUE(minimum.converged());
  EXPECT_EQ(minimum.values[0], heldX);
  EXPECT_NEAR(minimum.values[1], kMeanY + kRho * kSigmaY, 1e-9);
  // The profile of x rises by exactly the error level one sigma out.
  EXPECT_NEAR(minimum.deviance, 1.0, 1e-9);
  const Covariance covariance = hesse(cost, minimum.values, onlyY);
  ASSERT_EQ(covariance.status, CovarianceStatus::Ok);
  EXPECT_NEAR(covariance.matrix[0], kSigmaY * kSigmaY * (1.0 - kRho * kRho), 1e-9);
}

// Rosenbrock's function as residuals 10 (y - x^2) and 1 - x: a narrow
// curved valley that plain Newton steps leave, from the classic start.
TEST(KnownCosts, RosenbrocksValleyIsFollowedToItsMinimum) {
  SumOfSquares cost(
      unbounded(2),
      [](const ParameterValues& x) {
        return std::vector<double>{10.0 * (x[1] - x[0] * x[0]), 1.0 - x[0]};
      },
      [](const ParameterValues& x) {
        return std::vector<std::vector<double>>{{-20.0 * x[0], 10.0}, {-1.0, 0.0}};
      });
  const DevianceMinimum minimum =
      minimiseDeviance(cost, {-1.2, 1.0}, {true, true}, parameterBounds(cost.parameters()));
  ASSERT_EQ(minimum.status, MinimumStatus::Converged);
  EXPECT_NEAR(minimum.values[0], 1.0, 1e-6);
  EXPECT_NEAR(minimum.values[1], 1.0, 1e-6);
  EXPECT_LT(minimum.deviance, 1e-12);
}

TEST(KnownCosts, MinimumBeyondABoundStopsOnIt) {
  std::vector<ParameterDescription> parameters = unbounded(2);
  parameters[0].lower = kMeanX + 2.0 * kSigmaX;  // the free minimum lies below
  SumOfSquares cost = correlatedQuadratic(parameters);
  const DevianceMinimum minimum =
      minimiseDeviance(cost, {10.0, 10.0}, {true, true}, parameterBounds(cost.parameters()));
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
  EXPECT_EQ(
      minimiseDeviance(bounded, {1.0, 0.0}, {true, true}, parameterBounds(bounded.parameters()))
          .status,
      MinimumStatus::InfeasibleStart);

  // A gradient that points uphill, far from the minimum: every step, however
  // damped, climbs, while much descent is promised.
  SumOfSquares uphill(
      unbounded(1), [](const ParameterValues& x) { return std::vector<double>{x[0] - 1.0}; },
      [](const ParameterValues&) { return std::vector<std::vector<double>>{{-1.0}}; });
  const DevianceMinimum stuck =
      minimiseDeviance(uphill, {1e4}, {true}, parameterBounds(uphill.parameters()));
  EXPECT_EQ(stuck.status, MinimumStatus::NoDescent);
  EXPECT_FALSE(stuck.converged());
  EXPECT_EQ(stuck.values[0], 1e4);

  // No curvature along y: the covariance does not exist.
  SumOfSquares flat(
      unbounded(2), [](const ParameterValues& x) { return std::vector<double>{x[0]}; },
      [](const ParameterValues&) {
        return std::vector<std::vector<double>>{{1.0, 0.0}};
      });
  const Covariance covariance = hesse(flat, {0.0, 0.0}, {true, true});
  EXPECT_EQ(covariance.status, CovarianceStatus::NotPositiveDefinite);
  EXPECT_TRUE(covariance.matrix.empty());
}

// A caller's check sees every step and changes none of them while it
// answers false; where it answers true, the search stops there.
TEST(KnownCosts, ASearchCheckLeavesTheStepsOrGivesUpWhereItSays) {
  SumOfSquares cost(
      unbounded(2),
      [](const ParameterValues& x) {
        return std::vector<double>{10.0 * (x[1] - x[0] * x[0]), 1.0 - x[0]};
      },
      [](const ParameterValues& x) {
        return std::vector<std::vector<double>>{{-20.0 * x[0], 10.0}, {-1.0, 0.0}};
      });
  const ParameterValues start{-1.2, 1.0};
  const ParameterMask free{true, true};
  const ParameterBounds bounds = parameterBounds(cost.parameters());
  const DevianceMinimum unchecked = minimiseDeviance(cost, start, free, bounds);
  std::vector<ParameterValues> seen;
  std::vector<double> edms;
  const DevianceMinimum checked = minimiseDeviance(cost, start, free, bounds, kSettledTolerance,
                                                   [&](const ParameterValues& values, double edm) {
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
  const DevianceMinimum givenUp =
      minimiseDeviance(cost, start, free, bounds, kSettledTolerance,
                       [&](const ParameterValues&, double) { return ++asked == kStop; });
  EXPECT_EQ(givenUp.status, MinimumStatus::GivenUp);
  EXPECT_FALSE(givenUp.converged());
  EXPECT_EQ(asked, kStop);
  EXPECT_EQ(givenUp.values, seen[kStop - 1]);
}

}  // namespace
