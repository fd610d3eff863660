#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fit/chi_square_minimum.h"
#include "fit/option_values.h"
#include "likelihood/thermal_fit.h"

// What the fit of one measured spectrum found.
struct SpectrumFit {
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

// What the likelihood method found for one measured spectrum.
struct LikelihoodSpectrumFit {
  std::int32_t channelCount = 0;   // channels loaded after channel 0
  std::int32_t channelZero = 0;    // channels before time-of-flight zero, as the preparation cuts
  std::int32_t fitEndChannel = 0;  // channels 1 .. fitEndChannel after channel zero were fitted
  BackgroundShape backgroundShape = BackgroundShape::Flat;
  LikelihoodFit result;  // status Ok
};

// The result for one file named on the command line.
struct FileOutcome {
  std::string file;                // as given
  std::optional<SpectrumFit> fit;  // present when the classic method fitted the file
  std::optional<LikelihoodSpectrumFit> likelihood;  // present when the likelihood method did
  std::string error;  // without a fit the German reason; empty with one
  // Tables or picture that could not be written, in German; the fit itself stands.
  std::vector<std::string> writeFailures;

  bool fitted() const { return fit.has_value() || likelihood.has_value(); }
};
