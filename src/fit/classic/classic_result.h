#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "fit/classic/chi_square_minimum.h"
#include "spectrum/spectrum_preparation.h"

// What the classic method found for one measured spectrum.
struct ClassicFit {
  std::int32_t channelCount = 0;         // channels loaded after channel 0
  BackgroundRange background;            // channels the background came from
  float backgroundMean = 0.0F;           // per channel, as the preparation prints it
  float backgroundSigma = 0.0F;          // population spread of that background
  std::int32_t channelZero = 0;          // leading channels cut off
  std::int32_t fitEndChannel = 0;        // channels 1 .. fitEndChannel entered chi-square
  std::vector<float> temperatures;       // grid, kelvin, index 0 = first grid point
  std::vector<float> chiSquare;          // one value per grid temperature, as the scan stored it
  std::int32_t undefinedGridPoints = 0;  // grid points without a model (+NAN)
  ChiSquareMinimum minimum;
  std::int32_t degreesOfFreedom = 0;
  std::optional<double> chiSquarePerDegree;  // of minimum.minimumChiSquare
};
