/*
 * Checks prepareCounts, which turns a loaded spectrum into a prepared one or names why it refuses.
 * It estimates the background mean and population spread over a channel range. It finds
 * channelZero as the floor of a constant near 0.0311 divided by chopper frequency times dwell
 * time. It then drops channels up to channelZero, subtracts the mean and divides by the sum of
 * what remains, so the result sums to 1. Errors become sqrt(error^2 + spread^2) divided by that
 * same sum. Sums are held in single precision, and several tests pin exactly those roundings.
 */
#include "spectrum/spectrum_preparation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace {

// Chopper frequency and dwell time that put time-of-flight zero at 3.11
// channels, so that small spectra survive the cut: 0.0311.../0.01/1 = 3.11.
constexpr float kSmallFrequency = 0.01F;
constexpr float kSmallDwellTime = 1.0F;

// Index i holds channel i in both vectors, including channel 0, which only a raw spectrum may use
// in a background range.
struct Spectrum {
  std::vector<float> counts;
  std::vector<float> errors;
};

// Counts as given, errors their square roots, as a load leaves them.
Spectrum loaded(std::vector<float> counts) {
  Spectrum spectrum{std::move(counts), {}};
  for (const float count : spectrum.counts) {
    // The root is taken in double and rounded to float only once.
    spectrum.errors.push_back(static_cast<float>(std::sqrt(static_cast<double>(count))));
  }
  return spectrum;
}

PreparationOutcome prepareSmall(const Spectrum& spectrum, BackgroundRange range,
                                bool spectrumPrepared = false) {
  // The channel count is one less than the number of entries because of index 0. The small
  // frequency and dwell time put channelZero at 3.
  return prepareCounts(spectrum.counts, spectrum.errors,
                       static_cast<std::int32_t>(spectrum.counts.size() - 1), spectrumPrepared,
                       range, kSmallFrequency, kSmallDwellTime);
}

TEST(PrepareCounts, WholePreparationOfASmallSpectrum) {
  // Background 7, 9, 11 in channels 1 .. 3: mean 9, spread sqrt(8/3). The
  // cut keeps channels 4 .. 8, which become 21, 41, 11, 1, -1 and sum to 73.
  const Spectrum spectrum = loaded({5, 7, 9, 11, 30, 50, 20, 10, 8});
  const PreparationOutcome outcome = prepareSmall(spectrum, {1, 3});
  ASSERT_EQ(PreparationRefusal::None, outcome.refusal);
  const PreparedSpectrum& prepared = outcome.spectrum;
  EXPECT_EQ(9.0F, prepared.backgroundMean);
  EXPECT_EQ(1.63299322F, prepared.backgroundSigma);
  EXPECT_EQ(3, prepared.channelZero);
  // The six entries are index 0 plus old channels 4 to 8, renumbered 1 to 5.
  ASSERT_EQ(6U, prepared.counts.size());
  ASSERT_EQ(6U, prepared.errors.size());
  const float counts[] = {0.287671238F, 0.561643839F, 0.150684938F, 0.01369863F, -0.01369863F};
  // sqrt(count + 8/3) / 73, with the roundings of every step.
  const float errors[] = {0.0782941952F, 0.0994134247F, 0.0652185306F, 0.0487537831F,
                          0.0447395369F};
  for (std::size_t i = 1; i <= 5; ++i) {
    EXPECT_EQ(counts[i - 1], prepared.counts[i]) << i;
    EXPECT_EQ(errors[i - 1], prepared.errors[i]) << i;
  }
}

TEST(PrepareCounts, BackgroundEstimates) {
  // The spread divides by the number of channels, not by one less: 10, 12 and 14 give sqrt(8/3).
  // The inverted ranges {5, 2} and {100, -100} are accepted and give 0 for both estimates.
  const struct {
    std::vector<float> counts;
    BackgroundRange range;
    float mean;
    float sigma;
    const char* why;
  } cases[] = {
      {{0, 1, 1, 10, 12, 14, 50, 60}, {3, 5}, 12.0F, 1.63299322F, "population spread sqrt(8/3)"},
      {{0, 1, 1, 10, 12, 14, 50, 60}, {4, 4}, 12.0F, 0.0F, "one channel"},
      {{0, 1, 1, 10, 12, 14, 50, 60}, {5, 2}, 0.0F, 0.0F, "hi below lo - 1: empty sums"},
      {{0, 1, 1, 10, 12, 14, 50, 60}, {100, -100}, 0.0F, 0.0F, "empty, far outside: nothing read"},
      {{4, 1, 1, 10, 12, 14, 50, 60}, {0, 1}, 2.5F, 1.5F, "channel 0 of raw data counts"},
      // The sum is held in single precision: 16777216 + 1 stays 16777216, so the
      // mean is 16777216 / 3, not 16777218 / 3 = 5592406.
      {{0, 16777216, 1, 1, 50, 60, 70, 80}, {1, 3}, 5592405.5F, 7908855.0F, "rounded sum"},
      // The squares are summed in single precision too: in double the spread
      // would be 43300.4023.
      {{0, 100000, 1, 2, 3, 60, 70, 80}, {1, 4}, 25001.5F, 43300.40625F, "rounded squares"},
  };
  for (const auto& c : cases) {
    const PreparationOutcome outcome = prepareSmall(loaded(c.counts), c.range);
    ASSERT_EQ(PreparationRefusal::None, outcome.refusal) << c.why;
    EXPECT_EQ(c.mean, outcome.spectrum.backgroundMean) << c.why;
    EXPECT_EQ(c.sigma, outcome.spectrum.backgroundSigma) << c.why;
  }
}

TEST(PrepareCounts, ASingleChannelBackgroundLeavesTheErrorsAsTheyWere) {
  // The errors are set by hand rather than as roots so that unchanged ones are recognisable. A
  // one-channel background has spread 0, so 2, 3 and 4 are only divided by 32.
  const Spectrum spectrum = {{0, 5, 5, 5, 9, 13, 25}, {0, 1, 1, 1, 2, 3, 4}};
  const PreparationOutcome outcome = prepareSmall(spectrum, {2, 2});
  ASSERT_EQ(PreparationRefusal::None, outcome.refusal);
  // Channels 4 .. 6 less 5 sum to 32; the errors are only divided by it.
  EXPECT_EQ((std::vector<float>{0, 4.0F / 32, 8.0F / 32, 20.0F / 32}), outcome.spectrum.counts);
  EXPECT_EQ((std::vector<float>{0, 2.0F / 32, 3.0F / 32, 4.0F / 32}), outcome.spectrum.errors);
}

TEST(PrepareCounts, NormalisationSumIsHeldInSinglePrecision) {
  // After the cut: 16777216, 1, 1. In single precision the sum stays
  // 16777216, so channel 2 becomes exactly 2^-24.
  const Spectrum spectrum = {{0, 0, 0, 0, 16777216, 1, 1}, {0, 0, 0, 0, 1, 1, 1}};
  const PreparationOutcome outcome = prepareSmall(spectrum, {1, 3});
  ASSERT_EQ(PreparationRefusal::None, outcome.refusal);
  EXPECT_EQ(1.0F, outcome.spectrum.counts[1]);
  EXPECT_EQ(std::ldexp(1.0F, -24), outcome.spectrum.counts[2]);
  // The error of channel 3 is 1 with spread 0, so it likewise becomes 2^-24.
  EXPECT_EQ(std::ldexp(1.0F, -24), outcome.spectrum.errors[3]);
}

TEST(PrepareCounts, ANegativeSumFlipsEverySign) {
  const Spectrum spectrum = loaded({0, 10, 10, 10, 8, 6, 9});
  const PreparationOutcome outcome = prepareSmall(spectrum, {1, 3});
  ASSERT_EQ(PreparationRefusal::None, outcome.refusal);
  // -2, -4, -1 sum to -7.
  EXPECT_EQ((std::vector<float>{0, 2.0F / 7, 4.0F / 7, 1.0F / 7}), outcome.spectrum.counts);
  // The errors are positive roots before the division, so dividing by -7 makes each of them
  // negative.
  for (std::size_t i = 1; i <= 3; ++i) {
    EXPECT_LT(outcome.spectrum.errors[i], 0.0F) << i;
  }
}

TEST(PrepareCounts, TheResultSumsToOne) {
  // Flat background of about 40 with a peak after time-of-flight zero.
  std::vector<float> counts(501);
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const double peak =
        i > 62 ? 1000.0 * std::exp(-std::pow(static_cast<double>(i) - 150.0, 2) / 2000.0) : 0.0;
    counts[i] = static_cast<float>(std::round(40.0 + static_cast<double>(i % 5) + peak));
  }
  const Spectrum spectrum = loaded(counts);
  const PreparationOutcome outcome =
      prepareCounts(spectrum.counts, spectrum.errors, 500, false, {1, 50}, 200.0F, 2.5e-6F);
  ASSERT_EQ(PreparationRefusal::None, outcome.refusal);
  EXPECT_EQ(62, outcome.spectrum.channelZero);
  ASSERT_EQ(439U, outcome.spectrum.counts.size());
  double sum = 0.0;
  for (std::size_t i = 1; i < outcome.spectrum.counts.size(); ++i) {
    sum += outcome.spectrum.counts[i];
  }
  EXPECT_NEAR(1.0, sum, 1e-5);
}

TEST(PrepareCounts, ChannelZeroFromFrequencyAndDwellTime) {
  const struct {
    float chopperFrequency;
    float dwellTime;
    std::int32_t channelZero;
  } cases[] = {
      {200.0F, 2.5e-6F, 62},    // floor(62.2217...)
      {100.0F, 2.5e-6F, 124},   // floor(124.443...)
      {400.0F, 2.5e-6F, 31},    // floor(31.11...)
      {-200.0F, -2.5e-6F, 62},  // both negative: the quotient is positive
      {std::numeric_limits<float>::infinity(), 2.5e-6F, 0},  // nothing cut
      // The two singles around the constant: just below one channel, just above.
      {0.0311108735F, 1.0F, 0},
      {0.0311108716F, 1.0F, 1},
  };
  // Every channel holds 4, so the background has spread 0 and every kept channel becomes 0 except
  // the last. Its 10 - 4 = 6 is the whole sum, so it becomes exactly 1.
  const Spectrum spectrum = loaded(std::vector<float>(301, 4.0F));
  for (const auto& c : cases) {
    Spectrum shaped = spectrum;
    shaped.counts.back() = 10.0F;  // keeps the sum after the background away from 0
    const PreparationOutcome outcome = prepareCounts(shaped.counts, shaped.errors, 300, false,
                                                     {1, 5}, c.chopperFrequency, c.dwellTime);
    ASSERT_EQ(PreparationRefusal::None, outcome.refusal) << c.chopperFrequency;
    EXPECT_EQ(c.channelZero, outcome.spectrum.channelZero) << c.chopperFrequency;
    EXPECT_EQ(static_cast<std::size_t>(300 - c.channelZero + 1), outcome.spectrum.counts.size());
    EXPECT_EQ(1.0F, outcome.spectrum.counts.back()) << c.chopperFrequency;  // old channel 300
  }
}

TEST(PrepareCounts, ChannelZeroAtTheLastChannelLeavesNoChannels) {
  const Spectrum spectrum = loaded({1, 2, 3});
  // 0.0311 / (0.01 * 1.5) is about 2.07, so channelZero equals the channel count and only index 0
  // is left. This is not refused, even though nothing remains to sum.
  const PreparationOutcome outcome = prepareCounts(spectrum.counts, spectrum.errors, 2, false,
                                                   {1, 2}, kSmallFrequency, 1.5F);  // 2.07
  ASSERT_EQ(PreparationRefusal::None, outcome.refusal);
  EXPECT_EQ(2, outcome.spectrum.channelZero);
  EXPECT_EQ(1U, outcome.spectrum.counts.size());
  EXPECT_EQ(1U, outcome.spectrum.errors.size());
}

TEST(PrepareCounts, APreparedSpectrumMayBePreparedAgainFromChannelOne) {
  const Spectrum spectrum = loaded({0, 2, 2, 2, 3, 5});
  // A range starting at channel 0 is accepted for a raw spectrum and refused only when
  // spectrumPrepared is set.
  EXPECT_EQ(PreparationRefusal::None, prepareSmall(spectrum, {1, 3}, true).refusal);
  EXPECT_EQ(PreparationRefusal::None, prepareSmall(spectrum, {0, 3}, false).refusal);
  EXPECT_EQ(PreparationRefusal::RangeIncludesUndefinedChannelZero,
            prepareSmall(spectrum, {0, 3}, true).refusal);
}

TEST(PrepareCounts, EveryMeaninglessRequestIsRefused) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const Spectrum six = loaded({1, 2, 2, 2, 3, 5, 8});  // channels 1 .. 6
  const Spectrum flat = loaded({1, 2, 2, 2, 2, 2, 2});
  // Each case triggers a single refusal. The causes are a channel count below 1 or beyond the
  // arrays, a range outside the channels, and channel 0 in a prepared spectrum. Then come a range
  // with hi = lo - 1 and a zero frequency or dwell time, negative zero included. Last come NaN, a
  // negative quotient, one too large for int32, one beyond the last channel, and a zero sum.
  // {kMax, kMax - 1} is reported as empty, not as outside the channels.
  const struct {
    const Spectrum& spectrum;
    std::int32_t channelCount;
    bool spectrumPrepared;
    BackgroundRange range;
    float chopperFrequency;
    float dwellTime;
    PreparationRefusal refusal;
  } cases[] = {
      {six, 7, false, {1, 3}, kSmallFrequency, 1, PreparationRefusal::ChannelCountNotHeld},
      {six, -1, false, {1, 3}, kSmallFrequency, 1, PreparationRefusal::ChannelCountNotHeld},
      {six, 0, false, {1, 3}, kSmallFrequency, 1, PreparationRefusal::ChannelCountNotHeld},
      {six, 6, false, {-1, 3}, kSmallFrequency, 1, PreparationRefusal::RangeOutsideChannels},
      {six, 6, false, {1, 7}, kSmallFrequency, 1, PreparationRefusal::RangeOutsideChannels},
      {six, 5, false, {1, 6}, kSmallFrequency, 1, PreparationRefusal::RangeOutsideChannels},
      {six, 6, false, {kMin, kMax}, kSmallFrequency, 1, PreparationRefusal::RangeOutsideChannels},
      {six,
       6,
       true,
       {0, 2},
       kSmallFrequency,
       1,
       PreparationRefusal::RangeIncludesUndefinedChannelZero},
      {six, 6, false, {3, 2}, kSmallFrequency, 1, PreparationRefusal::EmptyRange},
      {six, 6, false, {kMax, kMax - 1}, kSmallFrequency, 1, PreparationRefusal::EmptyRange},
      {six, 6, false, {1, 3}, 0.0F, 1, PreparationRefusal::ZeroFrequencyOrDwellTime},
      {six, 6, false, {1, 3}, kSmallFrequency, -0.0F, PreparationRefusal::ZeroFrequencyOrDwellTime},
      {six, 6, false, {1, 3}, kNan, 1, PreparationRefusal::ChannelZeroUndefined},
      {six, 6, false, {1, 3}, kSmallFrequency, kNan, PreparationRefusal::ChannelZeroUndefined},
      {six, 6, false, {1, 3}, -kSmallFrequency, 1, PreparationRefusal::ChannelZeroNegative},
      {six, 6, false, {1, 3}, 200.0F, -2.5e-6F, PreparationRefusal::ChannelZeroNegative},
      {six, 6, false, {1, 3}, 1e-30F, 2.5e-6F, PreparationRefusal::ChannelZeroBeyondIntegerRange},
      {six, 6, false, {1, 3}, 200.0F, 2.5e-6F, PreparationRefusal::ChannelZeroBeyondLastChannel},
      // Channels 4 .. 6 equal the background: nothing is left to normalise.
      {flat, 6, false, {1, 3}, kSmallFrequency, 1, PreparationRefusal::ZeroSum},
  };
  for (const auto& c : cases) {
    const PreparationOutcome outcome =
        prepareCounts(c.spectrum.counts, c.spectrum.errors, c.channelCount, c.spectrumPrepared,
                      c.range, c.chopperFrequency, c.dwellTime);
    EXPECT_EQ(c.refusal, outcome.refusal)
        << c.channelCount << " " << c.range.lo << ".." << c.range.hi << " " << c.chopperFrequency
        << " " << c.dwellTime;
    // Every refused case returns empty counts and errors.
    EXPECT_TRUE(outcome.spectrum.counts.empty());
    EXPECT_TRUE(outcome.spectrum.errors.empty());
  }
}

TEST(PrepareCounts, AChannelZeroBeyondTheLastChannelIsNamed) {
  const Spectrum spectrum = loaded({1, 2, 2, 2, 3, 5, 8});
  const PreparationOutcome outcome =
      prepareCounts(spectrum.counts, spectrum.errors, 6, false, {1, 3}, 200.0F, 2.5e-6F);
  EXPECT_EQ(PreparationRefusal::ChannelZeroBeyondLastChannel, outcome.refusal);
  // channelZero is still reported with the refusal: 62 against 6 channels.
  EXPECT_EQ(62, outcome.spectrum.channelZero);
}

TEST(PrepareCounts, ErrorsShorterThanCountsAreNotRead) {
  const Spectrum spectrum = loaded({1, 2, 2, 2, 3, 5, 8});
  // Only four errors are offered for six channels. The refusal shows that the channel count is
  // checked against the errors as well as the counts.
  const std::span<const float> shortErrors(spectrum.errors.data(), 4);
  EXPECT_EQ(
      PreparationRefusal::ChannelCountNotHeld,
      prepareCounts(spectrum.counts, shortErrors, 6, false, {1, 3}, kSmallFrequency, 1.0F).refusal);
}

}  // namespace
