#include "counts_array.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "workspace/number_format.h"

namespace py = pybind11;

namespace {

// A number of the array as its message shows it: the shortest text that reads
// back as the value, the program's words where it is not finite.
std::string numberText(double value) {
  if (!std::isfinite(value)) {
    return formatFixed(value, 0);
  }
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return {text, end};
}

// Whether value (stored as stored) can enter the fit.
bool acceptable(double value, float stored, bool countsOnly) {
  return std::isfinite(stored) && (!countsOnly || (value >= 0.0 && value == std::floor(value)));
}

// Why channel's value cannot enter the fit.
std::string valueProblem(std::size_t channel, double value, float stored) {
  const std::string where = "Kanal " + formatInteger(static_cast<std::int64_t>(channel)) +
                            " enthält " + numberText(value);
  if (!std::isfinite(stored)) {
    return where + ", keine endliche Zahl";
  }
  return where + (value < 0.0 ? ", einen negativen Wert" : ", keine ganze Zahl") +
         "; die Likelihood-Methode braucht Zählwerte (ganze Zahlen ab 0), für skalierte Daten "
         "method=\"classic\"";
}

// The first count numbers of the array in single precision, each checked.
template <typename Value>
void readValues(const py::array& numbers, std::size_t count, bool countsOnly,
                std::vector<float>& stored) {
  const auto* data = static_cast<const char*>(numbers.data());
  const py::ssize_t stride = numbers.strides(0);
  stored.resize(count);
  for (std::size_t channel = 0; channel < count; ++channel) {
    Value value;
    // Strided and possibly unaligned: copied out rather than dereferenced.
    std::memcpy(&value, data + static_cast<py::ssize_t>(channel) * stride, sizeof value);
    const auto number = static_cast<double>(value);
    stored[channel] = static_cast<float>(number);
    if (!acceptable(number, stored[channel], countsOnly)) {
      throw py::value_error(valueProblem(channel, number, stored[channel]));
    }
  }
}

// numpy's letter for the kind of Value: real, signed or unsigned integer.
template <typename Value>
constexpr char kKind = std::is_floating_point_v<Value> ? 'f'
                       : std::is_signed_v<Value>       ? 'i'
                                                       : 'u';

// Reads the array as the first of Values that is its element type; false
// when none is.
template <typename... Values>
bool readAsOneOf(const py::array& numbers, std::size_t count, bool countsOnly,
                 std::vector<float>& stored) {
  const py::dtype type = numbers.dtype();
  const auto matches = [&type](char kind, std::size_t width) {
    return type.kind() == kind && static_cast<std::size_t>(type.itemsize()) == width;
  };
  return ((matches(kKind<Values>, sizeof(Values)) &&
           (readValues<Values>(numbers, count, countsOnly, stored), true)) ||
          ...);
}

}  // namespace

SpectrumReading readingFromArray(const py::array& numbers, std::optional<std::int32_t> channelCount,
                                 bool countsOnly) {
  if (numbers.ndim() != 1) {
    std::string shape;
    for (py::ssize_t axis = 0; axis < numbers.ndim(); ++axis) {
      if (axis > 0) {
        shape += ", ";
      }
      shape += formatInteger(numbers.shape(axis));
    }
    throw py::value_error("counts muss eindimensional sein, eine Zahl je Kanal (Form: (" + shape +
                          "))");
  }
  const auto size = static_cast<std::size_t>(numbers.shape(0));
  if (size == 0) {
    throw py::value_error("counts ist leer: ein Spektrum braucht Kanal 0 und Kanäle danach");
  }
  std::size_t count = size;
  bool complete = true;
  if (channelCount) {
    // Like the file reader asked for channelCount + 1 numbers.
    const auto wanted = static_cast<std::size_t>(*channelCount) + 1;
    count = std::min(size, wanted);
    complete = size >= wanted;
  }
  std::vector<float> stored;
  if (!readAsOneOf<float, double, long double, std::int8_t, std::int16_t, std::int32_t,
                   std::int64_t, std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t>(
          numbers, count, countsOnly, stored)) {
    throw py::value_error(
        "counts muss reelle Zahlen enthalten (ganze oder Gleitkommazahlen), "
        "nicht den Typ " +
        std::string(py::str(numbers.dtype())));
  }
  SpectrumReading reading = spectrumReadingOf(stored);
  if (!complete) {
    reading.end = SpectrumReadingEnd::TooFewNumbers;
  }
  return reading;
}
