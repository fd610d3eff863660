#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "svg/plot_axis.h"
#include "svg/svg_document.h"

// What the pictures of tofspek-fit share: colours, a panel with its axes,
// and lines through finite points.

inline constexpr std::string_view kAxisStyle = R"(fill="none" stroke="#333" stroke-width="1")";
inline constexpr std::string_view kGridStyle = R"(stroke="#e4e4e4" stroke-width="1")";
inline constexpr std::string_view kTickLabelStyle = R"(fill="#333" font-size="12")";
inline constexpr std::string_view kAxisTitleStyle = R"(fill="#111" font-size="13")";
inline constexpr std::string_view kMeasurementColour = "#1f4e9c";
inline constexpr std::string_view kModelColour = "#c62828";
inline constexpr std::string_view kCurveColour = "#1f4e9c";
// The stroke of a model curve, without its colour.
inline constexpr std::string_view kModelLineStyle = R"(stroke-width="1.8")";
inline constexpr std::string_view kIntervalFill = R"(fill="#f9a825" fill-opacity="0.28")";

using Point = std::pair<double, double>;

// A rectangle of the page with the data ranges mapped onto it.
struct Panel {
  double left, top, right, bottom;
  AxisScale x, y;

  double pageX(double value) const {
    return left + (value - x.low) / (x.high - x.low) * (right - left);
  }
  double pageY(double value) const {
    return bottom - (value - y.low) / (y.high - y.low) * (bottom - top);
  }
  double width() const { return right - left; }
  double height() const { return bottom - top; }
};

// Smallest and largest finite value seen.
struct Extent {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();

  void include(double value) {
    if (std::isfinite(value)) {
      low = std::min(low, value);
      high = std::max(high, value);
    }
  }
};

// A tick of an axis: where it lies, in the panel's data units, and its label.
struct AxisTick {
  double value;
  std::string label;
};

// The round ticks of a linear axis, each label divided by 10^exponent.
std::vector<AxisTick> linearTicks(const AxisScale& axis, int exponent = 0);

// The ticks of a decade axis (decadeAxis): every power of ten, labelled in
// plain digits from 0.001 to 10000 and as 10ⁿ beyond; on an axis of at most
// two decades also 2 and 5 times each, so that it has enough ticks to read.
std::vector<AxisTick> decadeTicks(const AxisScale& axis);

// A panel's vertical axis of values (counts, rates): linear and round from 0
// on, or logarithmic over decades, where values at or below its floor (0 and
// negative ones too) lie on the floor.
struct ValueAxis {
  bool decades = false;
  AxisScale scale{0.0, 1.0, 0.2};  // for decades, over log10 of the values

  // The panel coordinate of value.
  double position(double value) const { return decades ? decadePosition(value, scale) : value; }
  // The ticks, and the title with the power of ten that divides large
  // linear labels.
  std::vector<AxisTick> ticks() const;
  std::string title(std::string_view name) const;
};

// The axis that holds the finite values: linear with about targetTicks
// intervals, or over the decades from the smallest positive value to the
// largest (at most mostDecades).
ValueAxis valueAxis(std::span<const double> values, bool decades, int targetTicks, int mostDecades);

// The panel's grid, ticks, tick labels, frame and axis titles, with the ticks
// given (for axes that are not plain round linear ones).
void drawFrame(SvgDocument& svg, const Panel& panel, std::span<const AxisTick> xTicks,
               std::span<const AxisTick> yTicks, std::string_view xTitle, std::string_view yTitle);

// The same with the round ticks of both linear axes; a y axis with large
// labels gets its power of ten in the title.
void drawFrame(SvgDocument& svg, const Panel& panel, std::string_view xTitle,
               std::string_view yTitle);

// property="colour" followed by rest, e.g. fill="#c62828" stroke="white".
std::string colourStyle(std::string_view property, std::string_view colour,
                        std::string_view rest = "");

// Polylines through the finite points of a curve, broken where a value is not.
void drawBrokenLine(SvgDocument& svg, const Panel& panel, std::span<const float> xs,
                    std::span<const float> ys, std::string_view style);

// Measured values as dots 3.6 units across, zero-length strokes with round
// caps all in one path: far smaller than a circle element each.
void drawDots(SvgDocument& svg, std::span<const Point> dots, std::string_view colour);
