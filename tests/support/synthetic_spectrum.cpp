/*
 * Makes a prepared spectrum from the reference thermal model. The scaled model plus background
 * gets Gaussian scatter of Poisson width, drawn from a fixed linear congruential sequence. Then
 * the background is removed and counts and errors are divided by the net sum.
 */
#include "support/synthetic_spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

SyntheticSpectrum preparedSyntheticSpectrum(float temperature, std::int32_t channels,
                                            InstrumentSettings instrument, double neutrons,
                                            double background) {
  std::vector<float> model(static_cast<std::size_t>(channels) + 1, 0.0F);
  computeThermalModelReference(model, channels, temperature, instrument);
  std::uint32_t state = 12345;
  auto uniform = [&state] {
    // A 32-bit linear congruential step; its top 24 bits, offset by half a unit, give a value
    // strictly between 0 and 1, so the log never sees 0.
    state = state * 1664525U + 1013904223U;
    return (static_cast<double>(state >> 8) + 0.5) / 16777216.0;
  };
  std::vector<double> raw(model.size(), 0.0);
  double total = 0.0;
  for (std::size_t i = 1; i < raw.size(); ++i) {
    const double expected = neutrons * model[i] + background;
    // Box-Muller: a normal deviate with the Poisson spread of the channel.
    const double normal =
        std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * std::numbers::pi * uniform());
    // Negative draws are clipped to 0 counts.
    raw[i] = std::max(0.0, std::round(expected + std::sqrt(expected) * normal));
    // total is the net sum that normalises both arrays; channel 0 stays 0.
    total += raw[i] - background;
  }
  SyntheticSpectrum spectrum{std::vector<float>(raw.size(), 0.0F),
                             std::vector<float>(raw.size(), 0.0F)};
  for (std::size_t i = 1; i < raw.size(); ++i) {
    spectrum.counts[i] = static_cast<float>((raw[i] - background) / total);
    spectrum.errors[i] = static_cast<float>(std::sqrt(raw[i] + background) / total);
  }
  return spectrum;
}
