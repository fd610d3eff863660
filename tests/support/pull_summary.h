#pragma once

#include <cstddef>
#include <optional>
#include <span>

// How well fits of spectra with a known temperature recovered it.

// One fit: the temperature and the ends of its one-sigma interval, or
// nothing where the fit gave no temperature or no interval on the side of
// the truth.
struct Recovery {
  double temperature;
  double lower;  // kelvin
  double upper;
};

struct PullSummary {
  std::size_t fits = 0;      // with an interval on the side of the truth
  std::size_t failures = 0;  // without
  // pull = (fitted - true) / the sigma on the side of the truth
  double meanPull = 0.0;
  double pullWidth = 0.0;     // standard deviation of the pulls
  double coverage = 0.0;      // share of intervals that hold the truth
  double relativeBias = 0.0;  // mean (fitted - true) / true
};

PullSummary summarisePulls(std::span<const std::optional<Recovery>> recoveries,
                           double trueTemperature);
