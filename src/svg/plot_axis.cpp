/*
 * Derives plot axes from data ranges. roundAxis and decadeAxis build an AxisScale, and axisTicks,
 * tickLabel and labelExponent read tick positions and text from it. Linear steps come from
 * roundStep as 1, 2 or 5 times a power of ten. Decade scales hold exponents, so positions are
 * log10 values. labelExponent and powerOfTen together shorten large linear labels by a factor
 * named in the axis title.
 */
#include "svg/plot_axis.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "workspace/number_format.h"

namespace {

// The round step nearest above rawStep: 1, 2 or 5 times a power of ten.
double roundStep(double rawStep) {
  // E.g. rawStep 8.8 gives magnitude 1 and mantissa 8.8, so the step becomes 10.
  const double magnitude = std::pow(10.0, std::floor(std::log10(rawStep)));
  const double mantissa = rawStep / magnitude;
  if (mantissa <= 1.0) {
    return magnitude;
  }
  if (mantissa <= 2.0) {
    return 2.0 * magnitude;
  }
  if (mantissa <= 5.0) {
    return 5.0 * magnitude;
  }
  return 10.0 * magnitude;
}

}  // namespace

AxisScale roundAxis(double minimum, double maximum, int targetTicks) {
  if (!std::isfinite(minimum) || !std::isfinite(maximum)) {
    return {0.0, 1.0, 0.2};
  }
  if (maximum < minimum) {
    std::swap(minimum, maximum);
  }
  // An empty range would give a step of 0. 5 .. 5 widens to 4.5 .. 5.5, and 0 .. 0 widens to -1 ..
  // 1.
  if (maximum == minimum) {
    const double halfWidth = minimum == 0.0 ? 1.0 : std::abs(minimum) * 0.1;
    minimum -= halfWidth;
    maximum += halfWidth;
  }
  // Example: 3 .. 47 with 5 ticks gives a raw step of 8.8, rounded to 10, so the axis is 0 .. 50.
  const double step = roundStep((maximum - minimum) / (targetTicks < 1 ? 1 : targetTicks));
  return {std::floor(minimum / step) * step, std::ceil(maximum / step) * step, step};
}

std::vector<double> axisTicks(const AxisScale& axis) {
  std::vector<double> ticks;
  const long first = std::lround(axis.low / axis.step);
  const long last = std::lround(axis.high / axis.step);
  for (long multiple = first; multiple <= last; ++multiple) {
    ticks.push_back(static_cast<double>(multiple) * axis.step);
  }
  return ticks;
}

std::string tickLabel(double value, double step) {
  // E.g. step 0.005 has -log10 of 2.3, so 3 decimals. The 1e-9 keeps a step of 0.1 carrying a tiny
  // residue at 1 decimal rather than 2.
  const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  // A tick at zero may carry a rounding residue of either sign.
  if (std::abs(value) < step * 1e-6) {
    value = 0.0;
  }
  return formatFixed(value, decimals);
}

int labelExponent(const AxisScale& axis) {
  constexpr double kLongestPlainLabel = 1e5;
  const double largest = std::max(std::abs(axis.low), std::abs(axis.high));
  // The test is negated so that a NaN bound also yields 0.
  if (!(largest >= kLongestPlainLabel)) {
    return 0;
  }
  const int exponent = static_cast<int>(std::floor(std::log10(largest)));
  constexpr int kMostScaledDecimals = 2;
  // Example: 0 .. 2e7 with step 5e6 gives exponent 7, and the scaled step of 0.5 needs one
  // decimal, so 7 is kept.
  return axis.step >= std::pow(10.0, exponent - kMostScaledDecimals) ? exponent : 0;
}

std::string powerOfTen(int exponent) {
  static constexpr std::string_view kSuperscriptDigits[] = {"⁰", "¹", "²", "³", "⁴",
                                                            "⁵", "⁶", "⁷", "⁸", "⁹"};
  std::string text = "10";
  if (exponent < 0) {
    text += "⁻";
  }
  for (const char digit : formatInteger(exponent < 0 ? -exponent : exponent)) {
    text += kSuperscriptDigits[digit - '0'];
  }
  return text;
}

AxisScale decadeAxis(double smallest, double largest, int mostDecades) {
  if (!(std::isfinite(smallest) && std::isfinite(largest) && smallest > 0.0 && largest > 0.0)) {
    return {0.0, 1.0, 1.0};
  }
  if (largest < smallest) {
    std::swap(smallest, largest);
  }
  const double high = std::ceil(std::log10(largest));
  // Example: 0.003 .. 250 with mostDecades 4. high is 3 and the floor would be -3, but the limit
  // raises low to -1, giving 0.1 .. 1000.
  double low = std::max(std::floor(std::log10(smallest)), high - std::max(mostDecades, 1));
  if (low == high) {
    low -= 1.0;
  }
  return {low, high, 1.0};
}

double decadePosition(double value, const AxisScale& axis) {
  if (std::isnan(value)) {
    return value;
  }
  return value > 0.0 ? std::max(std::log10(value), axis.low) : axis.low;
}

double risePosition(double rise) { return std::log10(1.0 + std::max(rise, 0.0)); }

int riseDecades(double largestRise) {
  int decades = 1;
  // E.g. 250: 10 and 100 are below it, so 3 decades.
  while (std::isfinite(largestRise) && std::pow(10.0, decades) < largestRise) {
    ++decades;
  }
  return decades;
}
