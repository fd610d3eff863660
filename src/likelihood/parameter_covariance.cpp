/*
 * Estimates the covariance of the free parameters at the fitted values in two passes: the model's
 * Gauss-Newton Hessian gives rough variances that set one difference step per parameter, then
 * central differences of the model's exact gradient give the Hessian whose inverse, doubled, is
 * the covariance. Results are stored in fit in the free-parameter order built first. A failed
 * factorisation, a bad step or a non-finite result returns early, leaving covariance empty and
 * every sigma 0.
 */
#include "likelihood/parameter_covariance.h"

#include <Eigen/Dense>
#include <cmath>

namespace {

// Steps of the difference quotients, in standard deviations estimated from
// the Gauss-Newton Hessian: small against the curvature's scale, large
// against the rounding of the gradient.
constexpr double kDifferenceStep = 1e-3;

}  // namespace

void estimateCovariance(ModelEvaluation& model, LikelihoodFit& fit) {
  fit.freeParameters.clear();
  for (std::size_t p = 0; p < fit.values.size(); ++p) {
    if (isFree(fit.free, p)) {
      fit.freeParameters.push_back(static_cast<Parameter>(p));
    }
  }
  fit.covariance.clear();
  fit.sigma.assign(fit.values.size(), 0.0);
  const auto size = static_cast<Eigen::Index>(fit.freeParameters.size());

  model.evaluate(fit.values, fit.free, true);
  Eigen::MatrixXd approximate(size, size);
  for (Eigen::Index i = 0; i < size; ++i) {
    for (Eigen::Index j = 0; j < size; ++j) {
      approximate(i, j) = model.hessian()[static_cast<std::size_t>(i * size + j)];
    }
  }
  const Eigen::LDLT<Eigen::MatrixXd> approximateFactors(approximate);
  if (approximateFactors.info() != Eigen::Success || !approximateFactors.isPositive()) {
    return;
  }
  // The rough Hessian only scales the steps. For example, a diagonal entry of 8 alone gives a
  // variance of 2/8 = 0.25, so the step is 1e-3 * 0.5 = 5e-4.
  const Eigen::VectorXd roughVariance =
      approximateFactors.solve(Eigen::MatrixXd::Identity(size, size)).diagonal() * 2.0;

  Eigen::MatrixXd hessian(size, size);
  for (Eigen::Index i = 0; i < size; ++i) {
    const double step = kDifferenceStep * std::sqrt(std::max(roughVariance(i), 0.0));
    if (!(step > 0.0) || !std::isfinite(step)) {
      return;
    }
    ParameterValues above = fit.values;
    ParameterValues below = fit.values;
    const std::size_t parameter = fit.freeParameters[static_cast<std::size_t>(i)];
    above[parameter] += step;
    below[parameter] -= step;
    model.evaluate(above, fit.free, true);
    // This is a copy, not a reference: the next evaluate overwrites the model's gradient, which
    // gradientBelow then reads in place.
    const std::vector<double> gradientAbove = model.gradient();
    model.evaluate(below, fit.free, true);
    const std::vector<double>& gradientBelow = model.gradient();
    for (Eigen::Index j = 0; j < size; ++j) {
      const auto index = static_cast<std::size_t>(j);
      hessian(j, i) = (gradientAbove[index] - gradientBelow[index]) / (2.0 * step);
    }
  }
  // Column i holds the differences by parameter i. Averaging with the transpose removes the
  // asymmetry that rounding leaves between the mixed differences.
  const Eigen::MatrixXd symmetric = 0.5 * (hessian + hessian.transpose());
  const Eigen::LDLT<Eigen::MatrixXd> factors(symmetric);
  if (factors.info() != Eigen::Success || !factors.isPositive() ||
      (factors.vectorD().array() <= 0.0).any()) {
    return;
  }
  Eigen::MatrixXd covariance = 2.0 * factors.solve(Eigen::MatrixXd::Identity(size, size));
  // d T = T d ln T.
  for (Eigen::Index i = 0; i < size; ++i) {
    const std::size_t parameter = fit.freeParameters[static_cast<std::size_t>(i)];
    // Scaling row and column i by T turns the variance of ln T into that of T. For example, a
    // standard deviation of 0.01 in ln T at T = 300 becomes 3 K.
    if (model.parameters()[parameter].logarithmic) {
      const double value = std::exp(fit.values[parameter]);
      covariance.row(i) *= value;
      covariance.col(i) *= value;
    }
  }
  if (!covariance.allFinite()) {
    return;
  }
  fit.covariance.resize(static_cast<std::size_t>(size * size));
  for (Eigen::Index i = 0; i < size; ++i) {
    for (Eigen::Index j = 0; j < size; ++j) {
      fit.covariance[static_cast<std::size_t>(i * size + j)] = covariance(i, j);
    }
    fit.sigma[fit.freeParameters[static_cast<std::size_t>(i)]] = std::sqrt(covariance(i, i));
  }
}
