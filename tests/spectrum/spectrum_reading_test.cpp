#include "spectrum/spectrum_reading.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

SpectrumReading readText(const std::string& text, std::size_t numberCount) {
  std::stringbuf source(text);
  return readSpectrumNumbers(source, numberCount);
}

TEST(CountingError, IsTheRoundedDoubleSquareRoot) {
  const struct {
    float count;
    float error;
  } cases[] = {
      {0.0F, 0.0F},
      {1.0F, 1.0F},
      {10.0F, 3.16227770F},
      {2.0F, 1.41421354F},
      {16777217.0F, 4096.0F},  // the count is stored as 16777216
      {kInfinity, kInfinity},
      {1e-45F, static_cast<float>(std::sqrt(1.4012984643e-45))},  // smallest subnormal
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error, countingError(c.count)) << c.count;
  }
}

TEST(CountingError, BelowZeroIsAPositiveNotANumber) {
  for (const float count : {-1.0F, -1e-45F, -4.0F, -kInfinity}) {
    const float error = countingError(count);
    EXPECT_TRUE(std::isnan(error)) << count;
    EXPECT_FALSE(std::signbit(error)) << count;  // written +NAN, not the hardware's -NAN
  }
}

TEST(CountingError, SignedZeroAndNotANumberPassThrough) {
  const float negativeZero = countingError(-0.0F);
  EXPECT_EQ(0.0F, negativeZero);
  const float negativeNan = countingError(-std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(std::isnan(negativeNan));
  EXPECT_TRUE(std::signbit(negativeNan));
  const float positiveNan = countingError(std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(std::isnan(positiveNan));
  EXPECT_FALSE(std::signbit(positiveNan));
}

TEST(ReadSpectrumNumbers, ReadsExactlyTheNumbersAskedFor) {
  const struct {
    const char* text;
    std::size_t numberCount;
    std::vector<float> counts;
    SpectrumReadingEnd end;
  } cases[] = {
      // Four channels plus channel 0; the 60 is not read.
      {"10 20 30 40 50 60", 5, {10, 20, 30, 40, 50}, SpectrumReadingEnd::Complete},
      {"10\n20\n30\n40\n50\n", 5, {10, 20, 30, 40, 50}, SpectrumReadingEnd::Complete},
      {"  10\t20\n\n30 40\v50\f", 5, {10, 20, 30, 40, 50}, SpectrumReadingEnd::Complete},
      {"7 8 9", 1, {7}, SpectrumReadingEnd::Complete},  // channel count 0: channel 0 only
      {"1e2 2.5E-1 -3.e1 .5 +4", 5, {100, 0.25F, -30, 0.5F, 4}, SpectrumReadingEnd::Complete},
      {"1e50 1e-50", 2, {kInfinity, 0}, SpectrumReadingEnd::Complete},
      {"10-20", 2, {10, -20}, SpectrumReadingEnd::Complete},  // a sign ends the number before it
      {"", 1, {}, SpectrumReadingEnd::TooFewNumbers},
      {" \n ", 3, {}, SpectrumReadingEnd::TooFewNumbers},
      {"1 2", 5, {1, 2}, SpectrumReadingEnd::TooFewNumbers},
      {"1 2 x 4", 5, {1, 2}, SpectrumReadingEnd::NotANumber},
      {"1,5 2", 3, {1}, SpectrumReadingEnd::NotANumber},  // a decimal comma ends the number
      {"- 1", 2, {}, SpectrumReadingEnd::NotANumber},
      {"+inf", 1, {}, SpectrumReadingEnd::NotANumber},     // only the capital words are numbers
      {"1 2 x", 2, {1, 2}, SpectrumReadingEnd::Complete},  // what follows is never looked at
  };
  for (const auto& c : cases) {
    const SpectrumReading reading = readText(c.text, c.numberCount);
    EXPECT_EQ(c.counts, reading.counts) << c.text;
    EXPECT_EQ(c.end, reading.end) << c.text;
    ASSERT_EQ(reading.counts.size(), reading.errors.size()) << c.text;
    for (std::size_t i = 0; i < reading.counts.size(); ++i) {
      const float expected = countingError(reading.counts[i]);
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(reading.errors[i])) << c.text;
      } else {
        EXPECT_EQ(expected, reading.errors[i]) << c.text;
      }
    }
  }
}

TEST(ReadSpectrumNumbers, ErrorsOfTheFourChannelExample) {
  const SpectrumReading reading = readText("10 20 30 40 50 60", 5);
  const std::vector<float> errors = {3.1622777F, 4.4721360F, 5.4772258F, 6.3245554F, 7.0710678F};
  EXPECT_EQ(errors, reading.errors);
}

TEST(ReadSpectrumNumbers, NonFiniteWordsAreNumbers) {
  const SpectrumReading reading = readText("+INF -INF +NAN -NAN", 4);
  ASSERT_EQ(SpectrumReadingEnd::Complete, reading.end);
  EXPECT_EQ(kInfinity, reading.counts[0]);
  EXPECT_EQ(kInfinity, reading.errors[0]);
  EXPECT_EQ(-kInfinity, reading.counts[1]);
  EXPECT_TRUE(std::isnan(reading.errors[1]) && !std::signbit(reading.errors[1]));
  EXPECT_TRUE(std::isnan(reading.counts[2]) && !std::signbit(reading.counts[2]));
  EXPECT_TRUE(std::isnan(reading.counts[3]) && std::signbit(reading.counts[3]));
  EXPECT_EQ(1U, reading.negativeNumbers);  // -INF only: a not-a-number is not below zero
}

TEST(ReadSpectrumNumbers, CountsEveryNegativeNumberButNotNegativeZero) {
  const SpectrumReading reading = readText("-1 -0 -0.0 2 -2.5e-3 -1e-50", 6);
  // -1e-50 becomes a negative zero in single precision.
  EXPECT_EQ(2U, reading.negativeNumbers);
  EXPECT_TRUE(std::isnan(reading.errors[0]) && !std::signbit(reading.errors[0]));
  EXPECT_EQ(0.0F, reading.errors[1]);
  EXPECT_EQ(0.0F, reading.errors[2]);
  EXPECT_EQ(0.0F, reading.errors[5]);
  EXPECT_TRUE(std::isnan(reading.errors[4]));
}

// Numbers held in memory make the reading a file of them would give.
TEST(SpectrumReadingOf, IsTheReadingOfTheSameNumbers) {
  const std::vector<float> numbers = {3.0F, -1.0F, -0.0F, 2.5F, kInfinity, 0.0F, -2.5e-3F};
  const SpectrumReading fromMemory = spectrumReadingOf(numbers);
  const SpectrumReading fromText = readText("3 -1 -0 2.5 +INF 0 -2.5e-3", numbers.size());
  EXPECT_EQ(fromMemory.end, SpectrumReadingEnd::Complete);
  EXPECT_EQ(fromMemory.negativeNumbers, fromText.negativeNumbers);
  ASSERT_EQ(fromMemory.counts.size(), numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(fromMemory.counts[i]),
              std::bit_cast<std::uint32_t>(fromText.counts[i]))
        << i;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(fromMemory.errors[i]),
              std::bit_cast<std::uint32_t>(fromText.errors[i]))
        << i;
  }
}

TEST(ReadSpectrumNumbers, MemoryFollowsTheNumbersRead) {
  // A channel count near the 32-bit limit over a file of three numbers must
  // not claim room for two thousand million channels.
  const SpectrumReading reading = readText("1 2 3", std::size_t{1} << 31);
  EXPECT_EQ(SpectrumReadingEnd::TooFewNumbers, reading.end);
  EXPECT_EQ(3U, reading.counts.size());
  EXPECT_LE(reading.counts.capacity(), std::size_t{1} << 16);
  EXPECT_LE(reading.errors.capacity(), std::size_t{1} << 16);
}

TEST(ReadSpectrumNumbers, AKnownSourceSizeBoundsTheRoomTakenAtOnce) {
  const std::string text = "1 2 3 4 5";
  for (const std::size_t numberCount : {std::size_t{3}, std::size_t{1} << 31}) {
    std::stringbuf unknown(text);
    std::stringbuf known(text);
    const SpectrumReading growing = readSpectrumNumbers(unknown, numberCount);
    const SpectrumReading sized = readSpectrumNumbers(known, numberCount, text.size());
    EXPECT_EQ(growing.counts, sized.counts);
    EXPECT_EQ(growing.errors, sized.errors);
    EXPECT_EQ(growing.end, sized.end);
    // Nine characters hold five numbers at most.
    EXPECT_LE(sized.counts.capacity(), 5U);
    EXPECT_LE(sized.errors.capacity(), 5U);
  }
}

TEST(ReadSpectrumNumbers, LongSpectraGrowBeyondTheFirstReserve) {
  constexpr std::size_t kNumbers = 100000;
  std::string text;
  for (std::size_t i = 0; i < kNumbers; ++i) {
    text += std::to_string(i % 1000) + "\n";
  }
  const SpectrumReading reading = readText(text, kNumbers);
  ASSERT_EQ(SpectrumReadingEnd::Complete, reading.end);
  ASSERT_EQ(kNumbers, reading.counts.size());
  EXPECT_EQ(999.0F, reading.counts[99999]);
  EXPECT_EQ(3.0F, reading.errors[9]);
}

}  // namespace
