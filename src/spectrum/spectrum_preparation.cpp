#include "spectrum/spectrum_preparation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Adds to a running sum that is held in single precision: the addition in
// double, the result rounded.
void addRounded(float& sum, double term) {
  sum = static_cast<float>(static_cast<double>(sum) + term);
}

PreparationRefusal checkRange(BackgroundRange range, std::int32_t channelCount,
                              bool spectrumPrepared) {
  // 64 bits: hi - lo + 1 of two 32-bit numbers may not fit 32.
  const std::int64_t n = std::int64_t{range.hi} - range.lo + 1;
  if (n > 0) {
    if (range.lo < 0 || range.hi > channelCount) {
      return PreparationRefusal::RangeOutsideChannels;
    }
    if (spectrumPrepared && range.lo == 0) {
      return PreparationRefusal::RangeIncludesUndefinedChannelZero;
    }
  }
  if (n == 0) {
    return PreparationRefusal::EmptyRange;
  }
  return PreparationRefusal::None;
}

}  // namespace

ChannelZero computeChannelZero(float chopperFrequency, float dwellTime, std::int32_t channelCount) {
  if (chopperFrequency == 0.0F || dwellTime == 0.0F) {
    return {PreparationRefusal::ZeroFrequencyOrDwellTime};
  }
  const double position = std::floor(kZeroOffsetPeriods / static_cast<double>(chopperFrequency) /
                                     static_cast<double>(dwellTime));
  if (std::isnan(position)) {
    return {PreparationRefusal::ChannelZeroUndefined};
  }
  if (position < 0.0) {
    return {PreparationRefusal::ChannelZeroNegative};
  }
  // Checked in double: converting a value beyond the range would be undefined.
  if (position > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return {PreparationRefusal::ChannelZeroBeyondIntegerRange};
  }
  const auto value = static_cast<std::int32_t>(position);
  if (value > channelCount) {
    return {PreparationRefusal::ChannelZeroBeyondLastChannel, value};
  }
  return {PreparationRefusal::None, value};
}

PreparationOutcome prepareCounts(std::span<const float> counts, std::span<const float> errors,
                                 std::int32_t channelCount, bool spectrumPrepared,
                                 BackgroundRange range, float chopperFrequency, float dwellTime) {
  return prepareCountsAt(counts, errors, channelCount, spectrumPrepared, range,
                         computeChannelZero(chopperFrequency, dwellTime, channelCount));
}

PreparationOutcome prepareCountsAt(std::span<const float> counts, std::span<const float> errors,
                                   std::int32_t channelCount, bool spectrumPrepared,
                                   BackgroundRange range, ChannelZero channelZero) {
  PreparationOutcome outcome;
  const std::size_t held = std::min(counts.size(), errors.size());
  if (channelCount < 1 || static_cast<std::size_t>(channelCount) >= held) {
    outcome.refusal = PreparationRefusal::ChannelCountNotHeld;
    return outcome;
  }
  outcome.refusal = checkRange(range, channelCount, spectrumPrepared);
  if (outcome.refusal != PreparationRefusal::None) {
    return outcome;
  }
  if (channelZero.refusal != PreparationRefusal::None) {
    outcome.refusal = channelZero.refusal;
    outcome.spectrum.channelZero = channelZero.value;
    return outcome;
  }

  PreparedSpectrum& prepared = outcome.spectrum;
  prepared.channelZero = channelZero.value;

  // Background: an empty range (hi below lo - 1) leaves both sums 0, and n is
  // then negative, not 0.
  const double n = static_cast<double>(std::int64_t{range.hi} - range.lo + 1);
  float sum = 0.0F;
  for (std::int64_t i = range.lo; i <= range.hi; ++i) {
    addRounded(sum, counts[static_cast<std::size_t>(i)]);
  }
  prepared.backgroundMean = static_cast<float>(static_cast<double>(sum) / n);
  float squares = 0.0F;
  for (std::int64_t i = range.lo; i <= range.hi; ++i) {
    const double deviation = static_cast<double>(counts[static_cast<std::size_t>(i)]) -
                             static_cast<double>(prepared.backgroundMean);
    addRounded(squares, deviation * deviation);
  }
  prepared.backgroundSigma = static_cast<float>(std::sqrt(static_cast<double>(squares) / n));

  // Subtraction, error propagation and the cut in one pass: the channels up
  // to channelZero would be thrown away, so they are not computed at all.
  const auto remaining = static_cast<std::size_t>(channelCount - prepared.channelZero);
  prepared.counts.assign(remaining + 1, 0.0F);
  prepared.errors.assign(remaining + 1, 0.0F);
  const double mean = prepared.backgroundMean;
  const double sigma = prepared.backgroundSigma;
  float total = 0.0F;
  for (std::size_t i = 1; i <= remaining; ++i) {
    const std::size_t source = static_cast<std::size_t>(prepared.channelZero) + i;
    const double error = errors[source];
    prepared.counts[i] = static_cast<float>(static_cast<double>(counts[source]) - mean);
    prepared.errors[i] = static_cast<float>(std::sqrt(error * error + sigma * sigma));
    addRounded(total, prepared.counts[i]);
  }
  if (remaining > 0 && total == 0.0F) {
    outcome.refusal = PreparationRefusal::ZeroSum;
    outcome.spectrum = PreparedSpectrum{};
    return outcome;
  }
  const double divisor = total;
  for (std::size_t i = 1; i <= remaining; ++i) {
    prepared.counts[i] = static_cast<float>(static_cast<double>(prepared.counts[i]) / divisor);
    prepared.errors[i] = static_cast<float>(static_cast<double>(prepared.errors[i]) / divisor);
  }
  return outcome;
}
