#include "likelihood/fit/profile_floor.h"

#include <Eigen/Dense>
#include <cmath>
#include <limits>
#include <vector>

// The deviance of means mu against counts c is 2 sum (mu - c + c ln(c / mu)).
// For any y with y_k < 1 where c_k > 0 (and y_k <= 1 elsewhere), each
// channel's mu - c ln mu is at least y mu - (c ln(c / (1 - y)) - c) (the
// convex conjugate), whatever mu. The means are linear in the free
// parameters, mu = X theta + h (h of the held ones). Where y is orthogonal
// to the column of every parameter that may move either way and makes a
// non-negative product with that of every parameter that may only rise
// from its bound, the sum of y mu is at least y^T h with the latter at
// their bounds in h: the deviance is at least 2 sum c ln(1 - y) + 2 y^T h
// wherever the parameters may go.
//
// The y taken is the one the Newton step d from at makes orthogonal to the
// columns it moves: y = 1 - (c / mu)(1 - (X d)_k / mu), since X^T y there is
// half the gradient plus half the Hessian times d, which is 0. A parameter
// on its lower bound that the gradient pushes further down stays out of the
// step, as in the minimiser, and only needs its product to be
// non-negative. Near the minimum y is valid (X d small against mu), and
// there the floor meets the minimum.
double linearProfileFloor(ModelEvaluation& model, std::span<const double> counts,
                          const ParameterValues& at, const ParameterMask& linear) {
  constexpr double kNone = -std::numeric_limits<double>::infinity();
  model.evaluate(at, linear, true, false);
  if (!model.feasible()) {
    return kNone;
  }
  std::vector<std::size_t> moving, onBound;
  std::vector<Eigen::Index> movingRows;
  Eigen::Index row = 0;
  for (std::size_t p = 0; p < at.size(); ++p) {
    if (!isFree(linear, p)) {
      continue;
    }
    const bool pushedDown = at[p] <= model.parameters()[p].lower && model.gradient()[row] > 0.0;
    if (pushedDown) {
      onBound.push_back(p);
    } else {
      moving.push_back(p);
      movingRows.push_back(row);
    }
    ++row;
  }
  const auto size = static_cast<Eigen::Index>(moving.size());
  Eigen::VectorXd gradient(size);
  Eigen::MatrixXd hessian(size, size);
  for (Eigen::Index i = 0; i < size; ++i) {
    gradient(i) = model.gradient()[static_cast<std::size_t>(movingRows[i])];
    for (Eigen::Index j = 0; j < size; ++j) {
      hessian(i, j) =
          model.hessian()[static_cast<std::size_t>(movingRows[i] * row + movingRows[j])];
    }
  }
  const Eigen::LDLT<Eigen::MatrixXd> factors(hessian);
  const Eigen::VectorXd step = factors.solve(-gradient);
  if (factors.info() != Eigen::Success || !step.allFinite()) {
    return kNone;
  }
  const std::span<const double> means = model.means();
  std::vector<std::span<const double>> movingColumns, boundColumns;
  for (const std::size_t p : moving) {
    movingColumns.push_back(model.slopes(p));
  }
  for (const std::size_t p : onBound) {
    boundColumns.push_back(model.slopes(p));
  }
  std::vector<double> boundProducts(onBound.size(), 0.0);
  double sum = 0.0;
  for (std::size_t k = 0; k < means.size(); ++k) {
    double moved = 0.0;  // (X d)_k
    double movingPart = 0.0;
    for (std::size_t j = 0; j < moving.size(); ++j) {
      moved += movingColumns[j][k] * step(static_cast<Eigen::Index>(j));
      movingPart += movingColumns[j][k] * at[moving[j]];
    }
    double y = 1.0;
    if (counts[k] > 0.0) {
      const double remaining = 1.0 - moved / means[k];
      if (!(remaining > 0.0)) {
        return kNone;
      }
      const double kept = counts[k] / means[k] * remaining;  // 1 - y
      y = 1.0 - kept;
      sum += counts[k] * std::log(kept);
    }
    sum += y * (means[k] - movingPart);
    for (std::size_t j = 0; j < onBound.size(); ++j) {
      boundProducts[j] += y * boundColumns[j][k];
    }
  }
  for (const double product : boundProducts) {
    if (product < 0.0) {
      return kNone;
    }
  }
  return 2.0 * sum;
}
