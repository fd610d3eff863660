/*
 * Builds synthetic acquisitions: the expected count of each channel (Maxwellian flux fraction plus
 * a sloped background), Poisson draws around those means, and the draws written as spectrum file
 * text.
 */
#include "support/synthetic_counts.h"

#include <cstddef>

#include "likelihood/flux/maxwellian_flux.h"
#include "workspace/number_format.h"

std::vector<double> expectedCounts(const SyntheticSpectrum& spectrum, std::int32_t channels,
                                   std::int32_t channelZero, double flightPath, double dwellTime) {
  const double timeScale = maxwellianTimeScale(spectrum.temperature, flightPath);
  std::vector<double> expected(static_cast<std::size_t>(channels) + 1);
  for (std::int32_t j = 0; j <= channels; ++j) {
    // Channel j is centred j - channelZero - timeOffset dwell times after time zero; e.g. j 10,
    // channelZero 4 and offset 0.5 start its window at 5 dwell times.
    const double early = (j - channelZero - spectrum.timeOffset - 0.5) * dwellTime;
    // Runs from -0.5 at channel 0 to +0.5 at the last, so the background is nominal at the middle
    // and changes by slopeShare of itself across the spectrum.
    const double position = static_cast<double>(j) / channels - 0.5;
    expected[static_cast<std::size_t>(j)] =
        spectrum.background * (1.0 + spectrum.slopeShare * position) +
        spectrum.neutrons * fluxFractionBetween(timeScale, early, early + dwellTime);
  }
  return expected;
}

std::vector<float> drawCounts(std::span<const double> expected, std::mt19937_64& generator) {
  std::vector<float> counts;
  counts.reserve(expected.size());
  for (const double mean : expected) {
    std::poisson_distribution<std::int64_t> distribution(mean);
    counts.push_back(static_cast<float>(distribution(generator)));
  }
  return counts;
}

std::string spectrumFileText(std::span<const float> counts) {
  std::string text;
  for (const float count : counts) {
    text += formatInteger(static_cast<std::int64_t>(count)) + "\r\n";
  }
  return text;
}
