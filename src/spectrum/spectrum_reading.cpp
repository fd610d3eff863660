#include "spectrum/spectrum_reading.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "workspace/token_reader.h"

namespace {

// One more number read: its counting error, and whether it is below zero.
void append(SpectrumReading& reading, float count) {
  if (count < 0.0F) {
    ++reading.negativeNumbers;
  }
  reading.counts.push_back(count);
  reading.errors.push_back(countingError(count));
}

// Room reserved before the first number: a usual spectrum fits, and a channel
// count far beyond what the file holds does not claim memory up front.
constexpr std::size_t kInitialReserve = std::size_t{1} << 16;

}  // namespace

float countingError(float count) {
  if (std::isnan(count)) {
    return count;
  }
  if (count < 0.0F) {
    // The root itself would give the hardware's default not-a-number, which is
    // negative on x86; the error column must read +NAN.
    return std::copysign(std::numeric_limits<float>::quiet_NaN(), 1.0F);
  }
  return static_cast<float>(std::sqrt(static_cast<double>(count)));
}

namespace {

SpectrumReading readNumbers(std::streambuf& source, std::size_t numberCount, std::size_t room) {
  SpectrumReading reading;
  reading.counts.reserve(std::min(numberCount, room));
  reading.errors.reserve(std::min(numberCount, room));
  TokenReader reader(source);
  while (reading.counts.size() < numberCount) {
    float count = 0.0F;
    switch (reader.readReal(count)) {
      case TokenReader::Result::Ok:
        break;
      case TokenReader::Result::NotANumber:
        reading.end = SpectrumReadingEnd::NotANumber;
        return reading;
      case TokenReader::Result::End:
        reading.end = SpectrumReadingEnd::TooFewNumbers;
        return reading;
    }
    append(reading, count);
  }
  return reading;
}

}  // namespace

SpectrumReading spectrumReadingOf(std::span<const float> numbers) {
  SpectrumReading reading;
  reading.counts.reserve(numbers.size());
  reading.errors.reserve(numbers.size());
  for (const float number : numbers) {
    append(reading, number);
  }
  return reading;
}

SpectrumReading readSpectrumNumbers(std::streambuf& source, std::size_t numberCount) {
  return readNumbers(source, numberCount, kInitialReserve);
}

SpectrumReading readSpectrumNumbers(std::streambuf& source, std::size_t numberCount,
                                    std::size_t sourceCharacters) {
  return readNumbers(source, numberCount, sourceCharacters / 2 + 1);
}
