#pragma once

#include <cstddef>

#include "likelihood/minimiser/parameters.h"

// The parameters of a spectrum model form a list made when the model is
// composed (spectrum_model.h): every term adds the ones it needs.

// The temperatures the search covers, kelvin: any thermal or cold spectrum.
inline constexpr double kLowestTemperature = 1.0;
inline constexpr double kHighestTemperature = 1e5;
// How far time zero may move, in channels either way.
inline constexpr double kLargestTimeOffset = 20.0;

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
