#pragma once

#include <cstddef>
#include <cstdint>

#include "thermal/vector_unit.h"

// The inner loops of the fast model evaluation, compiled once per vector unit
// (scan_kernel_<unit>.cpp) and chosen at run time (scan_engine.cpp). They work
// on several temperatures at once, one per lane, and sum each temperature's
// channels in channel order in its own lane, so every value and every sum is
// the one the reference forms; model values whose fast exponential might round
// differently are recomputed with the reference's own operations.

// Below this exponent the model value of a channel is certainly 0: dwell times
// are positive floats, so t >= 2^-149 and t^-5 <= 2^745, and
// e^-640 * 2^745 < 2^-178 rounds to a single 0 (the C library's exp errs by
// far less than a factor 2). Such channels are skipped, not computed.
inline constexpr double kCertainZeroExponent = -640.0;

// What the fast evaluation met on its way; the benchmarks report it.
struct KernelTally {
  // (temperature, channel) model values computed in vector lanes, padding
  // lanes of a last, partly filled vector included (so are the counts below).
  std::int64_t laneValues = 0;
  // Values known to be 0 from their exponent alone (kCertainZeroExponent).
  std::int64_t skippedValues = 0;
  // Values recomputed with the reference's operations because the fast
  // result lay too close to a midpoint between two singles...
  std::int64_t exactNearMidpoint = 0;
  // ... or in the subnormal single range, where that check does not apply.
  std::int64_t exactSubnormal = 0;
  // Chi-square terms formed with a division instead of the corrected
  // multiplication by the error's reciprocal: the count is not finite, or
  // the error is 0 or not finite (ScanChannels::inverseErrors).
  std::int64_t dividedTerms = 0;
  // Temperatures evaluated by the reference as a whole: those at or below
  // zero, not a number or infinite, and every one of a scan whose instrument,
  // channel range or memory the lanes cannot take.
  std::int64_t referenceTemperatures = 0;

  void add(const KernelTally& other);
};

// The channel quantities of a scan that do not depend on the temperature,
// computed once. Arrays are indexed by channel.
struct ScanChannels {
  std::int32_t channels;                   // the fitted channels are 1 .. channels, channels > 0
  double exponentNumerator;                // L * L * (-kNeutronMass)
  float dwellTime;                         // seconds; flight time t = flightTime(i, dwellTime)
  const double* inverseSquaredFlightTime;  // [1 .. channels] 1 / (t * t), each step rounded
  const double* power;                     // [1 .. channels] t^-5 within 5 * 2^-53, not pow itself
  const float* counts;                     // [1 .. channels]
  const float* errors;                     // [1 .. channels]
  // [1 .. channels] 1 / errors[i], correctly rounded, where counts[i] is
  // finite and errors[i] finite and not 0; elsewhere 0, and the term is
  // formed with a division.
  const double* inverseErrors;
  // [0 .. firstChannel - 1 of every call]: chi-square of channels 1 .. j
  // against a model of 0, summed in channel order; it stands for the skipped
  // leading channels.
  const double* zeroModelChiSquare;
};

// Consecutive channels of one model, for modelChannels: entry j of each
// array is channel firstChannel + j.
struct ChannelRun {
  double exponentNumerator;  // L * L * (-kNeutronMass)
  float dwellTime;           // seconds
  std::int32_t firstChannel;
  const double* inverseSquaredFlightTime;  // 1 / (t * t), as in ScanChannels
  const double* power;                     // t^-5, as in ScanChannels
  std::size_t count;                       // entries; a multiple of ScanKernel::channelStep
};

// The loops of one vector unit.
struct ScanKernel {
  // Temperatures per scanTemperatureLanes call: the lanes of one or more
  // vectors.
  std::size_t width;
  // modelChannels takes a multiple of this many channels.
  std::size_t channelStep;

  // For the width temperatures with thermalEnergy[lane] = kTwoBoltzmann * T
  // (T > 0 and finite): modelSum[lane] = the double sum of the stored model
  // values and chiSquare[lane] = the chi-square against the model normalised
  // by it, both exactly as the reference forms them whenever modelSum[lane]
  // is finite and not 0 (otherwise chiSquare[lane] means nothing). Every lane
  // must have an exponent below kCertainZeroExponent in channels
  // 1 .. firstChannel - 1. valueScratch holds width * channels floats.
  void (*scanTemperatureLanes)(const ScanChannels& channels, std::int32_t firstChannel,
                               const double* thermalEnergy, float* valueScratch, double* modelSum,
                               double* chiSquare, KernelTally& tally);

  // values[j] = the stored (not yet normalised) model value of entry j of
  // run at one temperature, for j < run.count.
  void (*modelChannels)(const ChannelRun& run, double thermalEnergy, float* values,
                        KernelTally& tally);
};

// The loops for unit, which must be available on this machine.
const ScanKernel& scanKernelFor(VectorUnit unit);

extern const ScanKernel kPortableScanKernel;
extern const ScanKernel kAvx2ScanKernel;
extern const ScanKernel kAvx512ScanKernel;
