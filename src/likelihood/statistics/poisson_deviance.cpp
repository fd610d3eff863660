#include "likelihood/statistics/poisson_deviance.h"

#include <cmath>
#include <cstddef>
#include <limits>

double devianceTerm(double count, double mean) {
  constexpr double kImpossible = std::numeric_limits<double>::infinity();
  if (!(mean >= 0.0) || !std::isfinite(mean)) {
    return kImpossible;
  }
  if (count == 0.0) {
    return 2.0 * mean;
  }
  if (mean == 0.0) {
    return kImpossible;
  }
  // count (x - ln(1 + x)) with x = mean / count - 1: near a good fit mean and
  // count agree in their leading digits, and the three terms of the textbook
  // form would cancel them away.
  const double excess = (mean - count) / count;
  return 2.0 * count * (excess - std::log1p(excess));
}

double poissonDeviance(std::span<const double> counts, std::span<const double> means) {
  double sum = 0.0;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    sum += devianceTerm(counts[k], means[k]);
  }
  return sum;
}

std::vector<double> devianceResiduals(std::span<const double> counts,
                                      std::span<const double> means) {
  std::vector<double> residuals(counts.size());
  for (std::size_t k = 0; k < counts.size(); ++k) {
    residuals[k] =
        std::copysign(std::sqrt(devianceTerm(counts[k], means[k])), counts[k] - means[k]);
  }
  return residuals;
}
