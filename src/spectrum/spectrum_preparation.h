#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Position of time-of-flight zero behind the start of the recorded spectrum,
// in chopper periods: divided by the chopper frequency a time in seconds,
// divided further by the dwell time a number of channels.
inline constexpr double kZeroOffsetPeriods = 0.03111087328767123;

// The channels, first and last inclusive, whose contents estimate the
// background. hi below lo - 1 is an empty range with mean and spread 0.
struct BackgroundRange {
  std::int32_t lo = 0;
  std::int32_t hi = 0;
};

// Why a preparation was not done. Checked in this order; the first that
// applies is reported.
enum class PreparationRefusal {
  None,
  ChannelCountNotHeld,   // channelCount below 1 or beyond the channels counts/errors hold
  RangeOutsideChannels,  // lo <= hi, but the range leaves 0 .. channelCount
  RangeIncludesUndefinedChannelZero,  // the data are prepared, so channel 0 holds nothing
  EmptyRange,                         // hi = lo - 1: the mean would divide 0 by 0
  ZeroFrequencyOrDwellTime,           // the channel-zero quotient would divide by 0
  ChannelZeroUndefined,               // the channel-zero quotient is not a number
  ChannelZeroNegative,                // frequency and dwell time of opposite sign
  ChannelZeroBeyondIntegerRange,      // the quotient does not fit a 32-bit integer
  ChannelZeroBeyondLastChannel,       // more channels to cut than there are
  ZeroSum,                            // the remaining channels sum to 0 and cannot be normalised
};

// Time-of-flight zero as a number of leading channels, or why there is none.
struct ChannelZero {
  PreparationRefusal refusal = PreparationRefusal::None;
  // With refusal None the channels to cut; with ChannelZeroBeyondLastChannel
  // the value that was too large; otherwise 0.
  std::int32_t value = 0;
};

// floor(kZeroOffsetPeriods / chopperFrequency / dwellTime), the divisions in
// this order in double, as a 32-bit integer. Refused (ZeroFrequencyOrDwellTime,
// ChannelZeroUndefined, ChannelZeroNegative, ChannelZeroBeyondIntegerRange,
// ChannelZeroBeyondLastChannel) where the quotient is not a channel among
// 0 .. channelCount; never divides by zero.
ChannelZero computeChannelZero(float chopperFrequency, float dwellTime, std::int32_t channelCount);

// What a preparation leaves: the values that replace the workspace fields of
// the same names. counts and errors hold channelCount - channelZero + 1
// entries; index 0 holds 0 and means nothing.
struct PreparedSpectrum {
  float backgroundMean = 0.0F;
  float backgroundSigma = 0.0F;
  std::int32_t channelZero = 0;
  std::vector<float> counts;
  std::vector<float> errors;
};

struct PreparationOutcome {
  PreparationRefusal refusal = PreparationRefusal::None;
  // Complete when refusal is None. With ChannelZeroBeyondLastChannel it holds
  // the channelZero that was too large, for the message; otherwise nothing.
  PreparedSpectrum spectrum;
};

// Subtracts a constant background estimated over range, adds its spread to
// every error, cuts the channels before time-of-flight zero and normalises
// the rest to a sum of 1.
//
// counts and errors are indexed by channel (index 0 is channel 0) and must
// hold at least channelCount + 1 entries, or the preparation is refused.
// spectrumPrepared says that index 0 holds nothing. The inputs are never
// changed, nothing is read outside them and nothing is divided by zero, so a
// caller that installs the result only when refusal is None keeps its data
// intact on every refusal.
//
// Roundings, all to single precision: the background sum S and the sum of
// squared deviations Q after every addition; mean = S / n; sigma =
// sqrt(Q / n) (population form); every shifted count c - mean; every error
// sqrt(e^2 + sigma^2); the normalisation sum T after every addition; every
// count and error divided by the same T. Intermediates are double.
// channelZero = floor(kZeroOffsetPeriods / chopperFrequency / dwellTime),
// the divisions in this order, in double.
PreparationOutcome prepareCounts(std::span<const float> counts, std::span<const float> errors,
                                 std::int32_t channelCount, bool spectrumPrepared,
                                 BackgroundRange range, float chopperFrequency, float dwellTime);

// prepareCounts with the channel zero found beforehand (computeChannelZero,
// or a time zero given in seconds): its refusal is reported where
// prepareCounts reports that of computeChannelZero, after the channel count
// and the range.
PreparationOutcome prepareCountsAt(std::span<const float> counts, std::span<const float> errors,
                                   std::int32_t channelCount, bool spectrumPrepared,
                                   BackgroundRange range, ChannelZero channelZero);
