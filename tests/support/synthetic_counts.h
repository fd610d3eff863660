#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

// Measured spectra with known parameters for the statistical checks of the
// fit: the expected counts of every channel as an acquisition records them
// (the channel-integrated thermal flux behind time zero on a background),
// and Poisson counts drawn around them with a seeded generator.

struct SyntheticSpectrum {
  double temperature;       // kelvin
  double neutrons;          // of the whole flux, all flight times
  double background;        // mean counts per channel, at the middle of the spectrum
  double slopeShare = 0.0;  // the background changes by this share of itself over the spectrum
  double timeOffset = 0.0;  // channels by which time zero lies later than channel zero says
};

// Expected counts of channels 0 .. channels of a file: channel j lies
// j - channelZero - timeOffset channels after time zero and collects the flux
// over its whole width. flightPath and dwellTime as the fit takes them.
std::vector<double> expectedCounts(const SyntheticSpectrum& spectrum, std::int32_t channels,
                                   std::int32_t channelZero, double flightPath, double dwellTime);

// One Poisson count around each expected value (std::poisson_distribution:
// the same numbers for the same seed with the same standard library).
std::vector<float> drawCounts(std::span<const double> expected, std::mt19937_64& generator);

// The counts as a spectrum file holds them: one integer per line, CR LF.
std::string spectrumFileText(std::span<const float> counts);
