#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

// The parameters of a spectrum model form a list made when the model is
// composed (spectrum_model.h): every term adds the ones it needs. The
// minimiser, the covariance and the profile intervals take them by their
// index in that list and read here what they must know of each.

// The temperatures the search covers, kelvin: any thermal or cold spectrum.
inline constexpr double kLowestTemperature = 1.0;
inline constexpr double kHighestTemperature = 1e5;
// How far time zero may move, in channels either way.
inline constexpr double kLargestTimeOffset = 20.0;

struct ParameterDescription {
  std::string name;  // German, as the reports show it: "Temperatur 2"
  std::string unit;  // of the value as fitted: "ln(K)", "Kanäle", ""
  double lower = -std::numeric_limits<double>::infinity();
  double upper = std::numeric_limits<double>::infinity();
  // The expected counts are linear in it: where only such parameters are
  // free, the deviance is convex in them and has one minimum.
  bool linear = false;
  // Fitted as the logarithm of the quantity reported (ln T for T): the
  // covariance and the standard deviations are given for the quantity.
  bool logarithmic = false;
};

// Positions in the list of the parameters every model has, in the order of
// every vector and matrix of the fit; further terms append theirs behind
// kParameterCount. An index into the list of any model is a Parameter too.
enum Parameter : std::size_t {
  kAmplitude,       // neutrons of the first (or only) Maxwellian component
  kBackground,      // counts per channel at the centre of the fitted channels
  kSlope,           // change of the background per channel
  kLogTemperature,  // ln(T / 1 K) of the first component
  kTimeOffset,      // channels by which time zero lies later than computed
  kParameterCount,
};

// By index into the model's list.
using ParameterValues = std::vector<double>;
// By index into the model's list; an index beyond its end is not free.
using ParameterMask = std::vector<bool>;

inline bool isFree(const ParameterMask& mask, std::size_t parameter) {
  return parameter < mask.size() && mask[parameter];
}
