#pragma once

#include <cstdint>
#include <vector>

#include "thermal/thermal_model.h"

// A prepared spectrum of a known temperature, for the tests and the
// benchmarks of the scan: arrays indexed by channel, index 0 unused (0).
struct SyntheticSpectrum {
  std::vector<float> counts;
  std::vector<float> errors;
};

// The model of temperature over channels 1 .. channels (which must have one)
// scaled to `neutrons` over a flat background of `background` counts per
// channel, with Poisson-like scatter (a normal deviate of the channel's
// Poisson spread, from a fixed sequence, so every call gives the same
// spectrum), then the background subtracted and the sum normalised to 1 as
// the preparation does, each channel's error the root of its raw counts and
// the background, normalised alike.
SyntheticSpectrum preparedSyntheticSpectrum(float temperature, std::int32_t channels,
                                            InstrumentSettings instrument, double neutrons,
                                            double background);
