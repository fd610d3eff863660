#pragma once

#include <pybind11/numpy.h>

#include <cstdint>
#include <optional>

#include "spectrum/spectrum_reading.h"

// A spectrum handed over from Python as a 1-D array of numbers in the
// machine's byte order, channel 0 first, turned into what reading a file
// gives: the first channelCount + 1 numbers (all without channelCount; the
// reading's end says when there are fewer), each rounded to single precision
// as the file reader stores it, made a reading by spectrumReadingOf. The
// array is read where it lies, in one pass, whatever its strides and type;
// besides the reading only its numbers in single precision are allocated.
//
// Throws pybind11::value_error, in German and naming the fault: for an
// array that is not 1-D, an empty one, one whose elements are not real
// numbers, a number that is not finite in single precision, and with
// countsOnly (the likelihood method) a number that is not a count (negative,
// or not an integer). The tool takes such a number in a file's channels that
// its fit does not use; an array in memory is checked whole, since a caller
// who hands over scaled or broken numbers wants to hear it at once.
SpectrumReading readingFromArray(const pybind11::array& numbers,
                                 std::optional<std::int32_t> channelCount, bool countsOnly);
