#pragma once

#include <cstdint>
#include <optional>
#include <span>

// One file's temperature with its one-sigma distances below and above.
struct TemperatureMeasurement {
  double temperature;  // kelvin
  double sigmaBelow;   // kelvin, > 0
  double sigmaAbove;   // kelvin, > 0
};

// The weighted mean of a campaign's temperatures and whether they agree.
struct TemperatureAgreement {
  std::int32_t measurements = 0;             // temperatures that entered
  double mean = 0.0;                         // kelvin; meaningful when measurements >= 1
  double meanSigma = 0.0;                    // kelvin, one sigma of the mean
  double chiSquare = 0.0;                    // of the temperatures about the mean
  std::int32_t degreesOfFreedom = 0;         // measurements - 1
  std::optional<double> chiSquarePerDegree;  // when degreesOfFreedom >= 1
  // Probability of a chi-square at least this large if the files measured
  // one temperature within their errors; when degreesOfFreedom >= 1.
  std::optional<double> probability;
};

// The probability below which the files are said not to agree.
inline constexpr double kAgreementProbability = 0.01;

// Inverse-variance weighted mean of the measurements. An asymmetric interval
// weighs with the mean of its two sides, sigma = (below + above) / 2,
// w = 1 / sigma^2; the mean's sigma is 1 / sqrt(sum of w), and chi-square is
// sum of w (T - mean)^2 with measurements - 1 degrees of freedom, its
// probability that of the chi-square distribution. Measurements whose
// temperature or sigma is not finite, or whose sigma is not above 0, are
// left out (measurements counts those that entered).
TemperatureAgreement weighTemperatures(std::span<const TemperatureMeasurement> measurements);
