/*
 * Computes the covariance of the free parameters at a minimum in three passes. The cost's
 * Gauss-Newton Hessian gives rough variances, which set the step of central differences of the
 * cost's exact gradient, one free parameter at a time. The symmetrised difference Hessian is then
 * inverted and scaled by 2 kDevianceErrorLevel. Any failed or non-positive factorisation returns
 * with the default status and an empty matrix.
 */
#include "likelihood/minimiser/parameter_covariance.h"

#include <Eigen/Dense>
#include <cmath>

#include "likelihood/minimiser/error_level.h"

Covariance hesse(DevianceCost& cost, const DevianceMinimum& minimum,
                 const CovarianceStrategy& strategy) {
  const ParameterValues& values = minimum.values;
  const ParameterMask& free = minimum.free;
  Covariance result;
  for (std::size_t p = 0; p < values.size(); ++p) {
    if (isFree(free, p)) {
      result.parameters.push_back(p);
    }
  }
  const auto size = static_cast<Eigen::Index>(result.parameters.size());

  cost.evaluate(values, free, true);
  Eigen::MatrixXd approximate(size, size);
  for (Eigen::Index i = 0; i < size; ++i) {
    for (Eigen::Index j = 0; j < size; ++j) {
      approximate(i, j) = cost.hessian()[static_cast<std::size_t>(i * size + j)];
    }
  }
  // This factorisation only sizes the difference steps; where it is not positive, no difference is
  // taken.
  const Eigen::LDLT<Eigen::MatrixXd> approximateFactors(approximate);
  if (approximateFactors.info() != Eigen::Success || !approximateFactors.isPositive()) {
    return result;
  }
  const Eigen::VectorXd roughVariance =
      approximateFactors.solve(Eigen::MatrixXd::Identity(size, size)).diagonal() *
      (2.0 * kDevianceErrorLevel);

  Eigen::MatrixXd hessian(size, size);
  for (Eigen::Index i = 0; i < size; ++i) {
    // With a rough variance of 4 and differenceStep 1e-3, the step is 2e-3 in fitted units.
    const double step = strategy.differenceStep * std::sqrt(std::max(roughVariance(i), 0.0));
    // No finite step: the approximation has no curvature along it.
    if (!(step > 0.0) || !std::isfinite(step)) {
      return result;
    }
    ParameterValues above = values;
    ParameterValues below = values;
    const std::size_t parameter = result.parameters[static_cast<std::size_t>(i)];
    above[parameter] += step;
    below[parameter] -= step;
    cost.evaluate(above, free, true);
    // Copied because the next evaluate refills the cost's gradient; gradientBelow is read before
    // any further evaluation.
    const std::vector<double> gradientAbove = cost.gradient();
    cost.evaluate(below, free, true);
    const std::vector<double>& gradientBelow = cost.gradient();
    for (Eigen::Index j = 0; j < size; ++j) {
      const auto index = static_cast<std::size_t>(j);
      // Column i holds the derivative of every gradient entry by parameter i.
      hessian(j, i) = (gradientAbove[index] - gradientBelow[index]) / (2.0 * step);
    }
  }
  // Averaging removes the rounding asymmetry between entries (i,j) and (j,i).
  const Eigen::MatrixXd symmetric = 0.5 * (hessian + hessian.transpose());
  const Eigen::LDLT<Eigen::MatrixXd> factors(symmetric);
  if (factors.info() != Eigen::Success || !factors.isPositive() ||
      (factors.vectorD().array() <= 0.0).any()) {
    return result;
  }
  Eigen::MatrixXd covariance =
      2.0 * kDevianceErrorLevel * factors.solve(Eigen::MatrixXd::Identity(size, size));
  // d T = T d ln T.
  for (Eigen::Index i = 0; i < size; ++i) {
    const std::size_t parameter = result.parameters[static_cast<std::size_t>(i)];
    if (cost.parameters()[parameter].logarithmic) {
      // Variance of T is the variance of ln T times T squared: ln T = 5.7 with variance 0.01 gives
      // about 893 K squared.
      const double value = std::exp(values[parameter]);
      covariance.row(i) *= value;
      covariance.col(i) *= value;
    }
  }
  if (!covariance.allFinite()) {
    result.status = CovarianceStatus::NotFinite;
    return result;
  }
  result.matrix.resize(static_cast<std::size_t>(size * size));
  for (Eigen::Index i = 0; i < size; ++i) {
    for (Eigen::Index j = 0; j < size; ++j) {
      result.matrix[static_cast<std::size_t>(i * size + j)] = covariance(i, j);
    }
  }
  result.status = CovarianceStatus::Ok;
  return result;
}
