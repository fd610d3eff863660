#pragma once

#include <cstdint>

#include "likelihood/thermal_fit.h"

// What the Poisson method found for one measured spectrum.
struct PoissonFit {
  std::int32_t channelCount = 0;   // channels loaded after channel 0
  std::int32_t channelZero = 0;    // channels before time-of-flight zero, as the preparation cuts
  std::int32_t fitEndChannel = 0;  // channels 1 .. fitEndChannel after channel zero were fitted
  BackgroundShape backgroundShape = BackgroundShape::Flat;
  LikelihoodFit result;  // status Ok
};
