/*
 * Adds a background level plus a tilt about the middle channel to every fitted channel's counts,
 * and writes the derivative columns the caller asked for.
 */
#include "likelihood/terms/background_term.h"

#include <algorithm>

// For 4 channels the centre is 2.5, so the tilt's offsets run -1.5, -0.5, 0.5, 1.5 and sum to 0.
double slopeCentre(std::size_t channels) { return 0.5 * (static_cast<double>(channels) + 1.0); }

BackgroundTerm::BackgroundTerm(std::size_t channels, std::size_t background, std::size_t slope)
    : channels_(channels), background_(background), slope_(slope) {}

void BackgroundTerm::add(std::span<const double> values, std::span<double> counts,
                         std::span<const std::span<double>> slopes) {
  const double centre = slopeCentre(channels_);
  const double level = values[background_];
  const double tilt = values[slope_];
  if (tilt == 0.0) {  // a flat background, the usual case: the same sums
    for (std::size_t k = 0; k < channels_; ++k) {
      counts[k] += level;
    }
  } else {
    for (std::size_t k = 0; k < channels_; ++k) {
      counts[k] += level + tilt * (static_cast<double>(k + 1) - centre);
    }
  }
  // An empty column is a derivative the caller did not ask for.
  if (!slopes[background_].empty()) {
    std::fill(slopes[background_].begin(), slopes[background_].end(), 1.0);
  }
  if (!slopes[slope_].empty()) {
    for (std::size_t k = 0; k < channels_; ++k) {
      slopes[slope_][k] = static_cast<double>(k + 1) - centre;
    }
  }
}
