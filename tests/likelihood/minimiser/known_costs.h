#pragma once

// Costs whose minima, covariances and profiles are known in closed form,
// apart from any spectrum: what the minimiser and the intervals are tested on.

#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "likelihood/minimiser/deviance_cost.h"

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
    ++evaluations_;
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
  std::vector<double> residuals(const ParameterValues& values) const { return residuals_(values); }
  std::vector<std::vector<double>> jacobian(const ParameterValues& values) const {
    return jacobian_(values);
  }
  double deviance() const override { return deviance_; }
  int evaluations() const { return evaluations_; }
  bool feasible() const override { return feasible_; }
  const std::vector<double>& gradient() const override { return gradient_; }
  const std::vector<double>& hessian() const override { return hessian_; }

 private:
  std::vector<ParameterDescription> parameters_;
  Residuals residuals_;
  Jacobian jacobian_;
  double deviance_ = 0.0;
  bool feasible_ = false;
  int evaluations_ = 0;
  std::vector<double> gradient_, hessian_;
};

inline std::vector<ParameterDescription> unbounded(std::size_t count) {
  return std::vector<ParameterDescription>(count);
}

// Two Gaussian measurements of correlated quantities: D = (x - m)^T C^-1
// (x - m) with C = [[sx^2, rho sx sy], [rho sx sy, sy^2]], written as the
// residuals of its Cholesky factor. Its minimum is m, its covariance C.
inline constexpr double kMeanX = 3.0, kMeanY = -2.0, kSigmaX = 0.5, kSigmaY = 2.0, kRho = 0.6;

inline SumOfSquares correlatedQuadratic(std::vector<ParameterDescription> parameters) {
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

// Rosenbrock's function as residuals 10 (y - x^2) and 1 - x: its minimum 0
// at (1, 1) lies at the end of a narrow curved valley.
inline SumOfSquares rosenbrock() {
  return SumOfSquares(
      unbounded(2),
      [](const ParameterValues& x) {
        return std::vector<double>{10.0 * (x[1] - x[0] * x[0]), 1.0 - x[0]};
      },
      [](const ParameterValues& x) {
        return std::vector<std::vector<double>>{{-20.0 * x[0], 10.0}, {-1.0, 0.0}};
      });
}
