#pragma once

#include <string>
#include <vector>

// A linear axis whose ends and ticks fall on round numbers: multiples of
// step, which is 1, 2 or 5 times a power of ten.
struct AxisScale {
  double low;
  double high;
  double step;
};

// The smallest round axis that covers minimum .. maximum with about
// targetTicks intervals (targetTicks >= 1). An empty range (minimum equal to
// maximum) is widened around its value; non-finite bounds give 0 .. 1.
AxisScale roundAxis(double minimum, double maximum, int targetTicks);

// The tick values low, low + step, ..., high, each snapped to its multiple of
// step so that no rounding residue shows in a label.
std::vector<double> axisTicks(const AxisScale& axis);

// A tick value written with as many decimals as the step needs ("0.015" for
// a step of 0.005, "250" for 50), decimal point whatever the locale.
std::string tickLabel(double value, double step);

// The power of ten that divides the tick labels of an axis whose ticks reach
// 100000 or more, so that they stay short ("1.5" with 10^7 in the title
// instead of "15000000"); 0 for every other axis, and 0 where the scaled
// labels would need more than two decimals (a narrow range around a large
// value reads better in plain digits).
int labelExponent(const AxisScale& axis);

// "10" with the exponent in superscript digits, e.g. "10⁷" or "10⁻³".
std::string powerOfTen(int exponent);

// An axis over the decades of positive values: its low and high are whole
// powers of ten, as exponents (the axis's positions are log10 of the values),
// and its step is 1. It reaches from the decade at or below smallest to the
// one at or above largest, but no more than mostDecades (>= 1) below that
// top, so that a value near 0 does not push the rest into a corner; an empty
// range is widened to one decade. Bounds that are not finite and positive
// give 1 .. 10.
AxisScale decadeAxis(double smallest, double largest, int mostDecades);

// Where value lies on a decade axis: log10(value), or the axis's floor for a
// value below it, 0 or negative (not a number stays not a number).
double decadePosition(double value, const AxisScale& axis);

// An axis for the rise of a curve above its minimum when the rise spans many
// decades: a rise r lies at log10(1 + r), so that 0, 1 and 10 stay apart near
// the minimum while 10^6 fits into the same height. A rise below 0 (a grid
// value a hair under a refined minimum) lies at 0.
double risePosition(double rise);

// The decades such an axis shows: the smallest d >= 1 with 10^d >= largestRise;
// 1 when largestRise is not finite.
int riseDecades(double largestRise);
