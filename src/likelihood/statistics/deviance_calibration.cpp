#include "likelihood/statistics/deviance_calibration.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <vector>

#include "likelihood/statistics/chi_square_tail.h"
#include "likelihood/statistics/poisson_deviance.h"

namespace {

// From this mean on, E[d] = 1 + 1/(6 mu) + 1/(6 mu^2), Var d = 2 + 2/(3 mu) +
// 1.35/mu^2 and Cov(d, X) = -1/(6 mu) - 1/(3 mu^2) to a few 1e-5 (fitted to
// the exact sums between 200 and 1600 and checked against them down to 30).
constexpr double kAsymptoticMean = 50.0;
// The exact sums reach this many standard deviations (and a few counts more)
// either side of the mean: the Poisson probabilities beyond are below 1e-20.
constexpr double kSumHalfWidthSigmas = 10.0;
constexpr double kSumHalfWidthCounts = 15.0;

// Between these means the moments are read from a table, evenly spaced in
// ln mu and interpolated linearly (errors below 5e-6 of the variance): the
// exact sums take some hundred logarithms per channel, more than the whole
// fit of a spectrum would.
constexpr double kSmallestTabulatedMean = 1e-4;
constexpr std::size_t kTablePoints = 4096;

ChannelDevianceMoments summedMoments(double mean) {
  ChannelDevianceMoments moments;
  // From the mode outwards, each probability from its neighbour's.
  const double halfWidth = kSumHalfWidthSigmas * std::sqrt(mean) + kSumHalfWidthCounts;
  const double mode = std::floor(mean);
  const double lowest = std::max(0.0, mode - halfWidth);
  const double highest = mode + halfWidth;
  // ln(mode!) summed, not std::lgamma, which writes a global sign.
  double logFactorial = 0.0;
  for (double factor = 2.0; factor <= mode; ++factor) {
    logFactorial += std::log(factor);
  }
  const double modeProbability = std::exp(mode * std::log(mean) - mean - logFactorial);
  double sum = 0.0, squares = 0.0, withCount = 0.0;
  const auto add = [&](double count, double probability) {
    const double d = devianceTerm(count, mean);
    sum += probability * d;
    squares += probability * d * d;
    withCount += probability * d * (count - mean);
  };
  double probability = modeProbability;
  for (double count = mode; count <= highest; ++count) {
    add(count, probability);
    probability *= mean / (count + 1.0);
  }
  probability = modeProbability;
  for (double count = mode - 1.0; count >= lowest; --count) {
    probability *= (count + 1.0) / mean;
    add(count, probability);
  }
  moments.mean = sum;
  moments.variance = std::max(squares - sum * sum, 0.0);
  moments.covarianceWithCount = withCount;
  return moments;
}

double tableStep() {
  return std::log(kAsymptoticMean / kSmallestTabulatedMean) / static_cast<double>(kTablePoints - 1);
}

const std::vector<ChannelDevianceMoments>& momentTable() {
  static const std::vector<ChannelDevianceMoments> table = [] {
    std::vector<ChannelDevianceMoments> points(kTablePoints);
    for (std::size_t i = 0; i < kTablePoints; ++i) {
      points[i] =
          summedMoments(kSmallestTabulatedMean * std::exp(tableStep() * static_cast<double>(i)));
    }
    return points;
  }();
  return table;
}

}  // namespace

ChannelDevianceMoments channelDevianceMoments(double mean) {
  if (!(mean > 0.0)) {
    return {};
  }
  if (mean >= kAsymptoticMean) {
    const double inverse = 1.0 / mean;
    return {.mean = 1.0 + inverse / 6.0 + inverse * inverse / 6.0,
            .variance = 2.0 + 2.0 * inverse / 3.0 + 1.35 * inverse * inverse,
            .covarianceWithCount = -inverse / 6.0 - inverse * inverse / 3.0};
  }
  if (mean < kSmallestTabulatedMean) {
    return summedMoments(mean);
  }
  const std::vector<ChannelDevianceMoments>& table = momentTable();
  const double position = std::log(mean / kSmallestTabulatedMean) / tableStep();
  const auto below = std::min(static_cast<std::size_t>(position), kTablePoints - 2);
  const double share = position - static_cast<double>(below);
  const auto between = [share](double low, double high) { return low + share * (high - low); };
  const ChannelDevianceMoments& low = table[below];
  const ChannelDevianceMoments& high = table[below + 1];
  return {.mean = between(low.mean, high.mean),
          .variance = between(low.variance, high.variance),
          .covarianceWithCount = between(low.covarianceWithCount, high.covarianceWithCount)};
}

double calibratedDevianceProbability(double deviance, std::span<const double> means,
                                     std::span<const SlopeColumn> slopes) {
  if (!std::isfinite(deviance)) {
    return 0.0;
  }
  if (deviance <= 0.0) {
    return 1.0;
  }
  const std::size_t n = means.size();
  const auto p = static_cast<Eigen::Index>(slopes.size());
  const double fallbackFreedom = static_cast<double>(n) - static_cast<double>(slopes.size());
  std::vector<ChannelDevianceMoments> moments(n);
  // g_k = dE[d] / d mu_k, 0 where the mean is not positive (no channel's
  // slope counts there).
  std::vector<double> meanGradient(n, 0.0);
  double meanSum = 0.0;
  double varianceSum = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    moments[k] = channelDevianceMoments(means[k]);
    meanSum += moments[k].mean;
    varianceSum += moments[k].variance;
    if (means[k] > 0.0) {
      meanGradient[k] = moments[k].covarianceWithCount / means[k];
    }
  }
  // J^T W J and J^T g, each entry over the channels both columns cover: a
  // parameter of one spectrum among many couples only to those that see it.
  Eigen::MatrixXd information = Eigen::MatrixXd::Zero(p, p);
  Eigen::VectorXd meanSlope = Eigen::VectorXd::Zero(p);
  for (Eigen::Index i = 0; i < p; ++i) {
    const SlopeColumn& own = slopes[static_cast<std::size_t>(i)];
    for (std::size_t k = own.first; k < own.first + own.values.size(); ++k) {
      if (means[k] > 0.0) {
        meanSlope(i) += own.values[k - own.first] * meanGradient[k];
      }
    }
    for (Eigen::Index j = 0; j <= i; ++j) {
      const SlopeColumn& other = slopes[static_cast<std::size_t>(j)];
      const std::size_t first = std::max(own.first, other.first);
      const std::size_t end =
          std::min(own.first + own.values.size(), other.first + other.values.size());
      for (std::size_t k = first; k < end; ++k) {
        if (means[k] > 0.0) {
          information(i, j) += own.values[k - own.first] * other.values[k - other.first] / means[k];
        }
      }
    }
  }
  information = information.selfadjointView<Eigen::Lower>();
  const Eigen::LDLT<Eigen::MatrixXd> factors(information);
  if (p > 0 && factors.info() == Eigen::Success && factors.isPositive()) {
    // c_k = (J u)_k / mu_k with u = (J^T W J)^-1 J^T g.
    const Eigen::VectorXd u = factors.solve(meanSlope);
    if (u.allFinite()) {
      std::vector<double> ju(n, 0.0);
      for (Eigen::Index i = 0; i < p; ++i) {
        const SlopeColumn& column = slopes[static_cast<std::size_t>(i)];
        for (std::size_t k = column.first; k < column.first + column.values.size(); ++k) {
          ju[k] += column.values[k - column.first] * u(i);
        }
      }
      for (std::size_t k = 0; k < n; ++k) {
        if (!(means[k] > 0.0)) {
          continue;
        }
        const double c = ju[k] / means[k];
        varianceSum += c * c * means[k] - 2.0 * c * moments[k].covarianceWithCount;
      }
    }
  }
  const double m = meanSum - static_cast<double>(p);
  const double v = varianceSum - 2.0 * static_cast<double>(p);
  if (!(m > 0.0) || !(v > 0.0) || !std::isfinite(m) || !std::isfinite(v)) {
    return fallbackFreedom >= 1.0 ? chiSquareTailProbability(deviance, fallbackFreedom) : 0.0;
  }
  // s chi^2_f with s f = m and 2 s^2 f = v.
  const double scale = v / (2.0 * m);
  const double freedom = 2.0 * m * m / v;
  return chiSquareTailProbability(deviance / scale, freedom);
}
