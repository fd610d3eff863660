/*
 * Reduces a batch of fits of one known temperature to pull statistics. Each recovery becomes a
 * pull: its deviation divided by the interval half on the side of the truth. The pulls then give
 * the mean, the sample width, the coverage and the relative bias.
 */
#include "support/pull_summary.h"

#include <cmath>
#include <vector>

PullSummary summarisePulls(std::span<const std::optional<Recovery>> recoveries,
                           double trueTemperature) {
  PullSummary summary;
  std::vector<double> pulls;
  double deviationSum = 0.0;
  std::size_t covered = 0;
  for (const std::optional<Recovery>& recovery : recoveries) {
    if (!recovery) {
      ++summary.failures;
      continue;
    }
    const double deviation = recovery->temperature - trueTemperature;
    // A fit above the truth is judged by its lower half-width, and one at or below it by its upper
    // half-width; e.g. truth 150 and fit 153 in 150.5 .. 155 give sigma 2.5 and pull 1.2.
    const double sigma = deviation > 0.0 ? recovery->temperature - recovery->lower
                                         : recovery->upper - recovery->temperature;
    // A zero, negative, NaN or infinite sigma counts as a failure, not a pull.
    if (!(sigma > 0.0) || !std::isfinite(sigma)) {
      ++summary.failures;
      continue;
    }
    pulls.push_back(deviation / sigma);
    deviationSum += deviation / trueTemperature;
    if (recovery->lower <= trueTemperature && trueTemperature <= recovery->upper) {
      ++covered;
    }
  }
  summary.fits = pulls.size();
  // With no usable fit every statistic stays 0.
  if (pulls.empty()) {
    return summary;
  }
  const auto n = static_cast<double>(pulls.size());
  double sum = 0.0;
  for (const double pull : pulls) {
    sum += pull;
  }
  summary.meanPull = sum / n;
  double squares = 0.0;
  for (const double pull : pulls) {
    squares += (pull - summary.meanPull) * (pull - summary.meanPull);
  }
  // Sample standard deviation over n - 1; a single pull has width 0.
  summary.pullWidth = pulls.size() > 1 ? std::sqrt(squares / (n - 1.0)) : 0.0;
  summary.coverage = static_cast<double>(covered) / n;
  summary.relativeBias = deviationSum / n;
  return summary;
}
