#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <streambuf>
#include <vector>

// How reading the numbers of a measured spectrum ended.
enum class SpectrumReadingEnd {
  Complete,       // every number asked for was read
  TooFewNumbers,  // the data ended before the last number
  NotANumber,     // a token that is not a number stood before the last number
};

// The numbers of a measured spectrum, channel 0 first, as far as they could
// be read.
struct SpectrumReading {
  std::vector<float> counts;  // the numbers in file order; shorter than asked unless Complete
  std::vector<float> errors;  // countingError of each entry of counts
  // Numbers below zero among counts (negative zero and -NAN are not below zero):
  // each stands for one failed square root.
  std::size_t negativeNumbers = 0;
  SpectrumReadingEnd end = SpectrumReadingEnd::Complete;
};

// The statistical error of a channel that counted `count` events: the square
// root taken in double precision and rounded to single. Below zero the root is
// a positive not-a-number, whatever sign the hardware gives its default one;
// a not-a-number keeps its own sign, and a negative zero gives that zero.
float countingError(float count);

// Reads numberCount whitespace-separated reals (the answer syntax of the
// dialogue, +INF/-NAN words included) from source and stops at the first
// token that is not a number or at the end of the data; nothing after the
// last number asked for is read. The vectors grow with the numbers actually
// read, so a huge numberCount over a short file costs no memory.
SpectrumReading readSpectrumNumbers(std::streambuf& source, std::size_t numberCount);

// The same for a source known to hold at most sourceCharacters characters
// (a file's size): room for every number it can hold (each takes a character
// and a separator) is taken at once, instead of growing as they come.
SpectrumReading readSpectrumNumbers(std::streambuf& source, std::size_t numberCount,
                                    std::size_t sourceCharacters);

// Numbers already in memory (channel 0 first) as a complete reading: each
// with its counting error, the ones below zero counted, as if they had been
// read from a file. For callers that hold the counts themselves.
SpectrumReading spectrumReadingOf(std::span<const float> numbers);
