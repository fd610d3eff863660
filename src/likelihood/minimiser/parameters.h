#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

// The parameters of a cost form a list made when its model is composed:
// the minimiser, the covariance and the profile intervals take them by their
// index in that list and read here what they must know of each.

struct ParameterDescription {
  std::string name;  // as the reports show it: "Temperatur 2"
  std::string unit;  // of the value as fitted: "ln(K)", "Kanäle", ""
  double lower = -std::numeric_limits<double>::infinity();
  double upper = std::numeric_limits<double>::infinity();
  // The cost's expected values are linear in it: where only such parameters
  // are free, the deviance is convex in them and has one minimum.
  bool linear = false;
  // Fitted as the logarithm of the quantity reported (ln T for T): the
  // covariance and the standard deviations are given for the quantity.
  bool logarithmic = false;
};

// By index into the cost's list.
using ParameterValues = std::vector<double>;
// By index into the cost's list; an index beyond its end is not free.
using ParameterMask = std::vector<bool>;

inline bool isFree(const ParameterMask& mask, std::size_t parameter) {
  return parameter < mask.size() && mask[parameter];
}

// A minimum's value lies on a bound of parameter, within the relative
// margin the minimiser leaves there.
inline bool onBound(const ParameterDescription& parameter, double value) {
  const double margin = 1e-9 * std::max(1.0, std::abs(value));
  return value - parameter.lower <= margin || parameter.upper - value <= margin;
}
