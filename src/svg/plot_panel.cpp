/*
 * Builds the axes and frames of plot panels and draws curves and dots onto an SvgDocument.
 * valueAxis picks a linear or decade AxisScale from the data. ValueAxis turns that scale into
 * ticks and a title, and drawFrame draws them with grid, frame and titles. Panel maps data values
 * to page coordinates throughout. On a linear axis, ticks() and title() both call labelExponent on
 * the same scale, so labels and title agree on the factor.
 */
#include "svg/plot_panel.h"

#include <cmath>
#include <vector>

std::vector<AxisTick> linearTicks(const AxisScale& axis, int exponent) {
  // Both value and step are divided by 10^exponent, so 1.5e7 with exponent 7 reads 1.5 with the
  // decimals of the scaled step.
  const double labelScale = std::pow(10.0, exponent);
  std::vector<AxisTick> ticks;
  for (const double value : axisTicks(axis)) {
    ticks.push_back({value, tickLabel(value / labelScale, axis.step / labelScale)});
  }
  return ticks;
}

std::vector<AxisTick> decadeTicks(const AxisScale& axis) {
  // Decades beyond these read better as a power of ten than in digits.
  constexpr int kSmallestPlainDecade = -3;
  constexpr int kLargestPlainDecade = 4;
  constexpr double kMostDecadesWithSteps = 2.0;
  // Sub-ticks at 2 and 5 appear only on spans of at most two decades, e.g. -1 .. 1.
  const bool withSteps = axis.high - axis.low <= kMostDecadesWithSteps;
  std::vector<AxisTick> ticks;
  // lround reads the whole-number exponents that decadeAxis stores as doubles.
  const auto first = static_cast<int>(std::lround(axis.low));
  const auto last = static_cast<int>(std::lround(axis.high));
  for (int decade = first; decade <= last; ++decade) {
    const double power = std::pow(10.0, decade);
    // For decades -3 .. 4, tickLabel(power, power) gives the decimals the decade needs, e.g. 0.01
    // and 1000. Other decades read as 10ⁿ, such as 10⁵.
    const bool plain = decade >= kSmallestPlainDecade && decade <= kLargestPlainDecade;
    ticks.push_back(
        {static_cast<double>(decade), plain ? tickLabel(power, power) : powerOfTen(decade)});
    for (const double multiple : {2.0, 5.0}) {
      // Sub-ticks stop below the top decade, whose 2 and 5 multiples would lie above the axis.
      if (withSteps && decade < last) {
        ticks.push_back({decade + std::log10(multiple), tickLabel(multiple * power, power)});
      }
    }
  }
  return ticks;
}

std::vector<AxisTick> ValueAxis::ticks() const {
  return decades ? decadeTicks(scale) : linearTicks(scale, labelExponent(scale));
}

std::string ValueAxis::title(std::string_view name) const {
  std::string full(name);
  if (decades) {
    // Decade axes get this note and never an exponent factor.
    full += ", logarithmisch";
  }
  const int exponent = decades ? 0 : labelExponent(scale);
  if (exponent != 0) {
    full += " (in " + powerOfTen(exponent) + ")";
  }
  return full;
}

ValueAxis valueAxis(std::span<const double> values, bool decades, int targetTicks,
                    int mostDecades) {
  Extent all;
  Extent positive;
  // Including 0 makes a linear axis start at or reach 0 even when all values have one sign. Empty
  // input gives 0 .. 0, widened by roundAxis.
  all.include(0.0);
  for (const double value : values) {
    all.include(value);
    // When no value is positive, positive keeps its infinite bounds, and decadeAxis falls back to
    // 1 .. 10.
    if (value > 0.0) {
      positive.include(value);
    }
  }
  if (decades) {
    return {true, decadeAxis(positive.low, positive.high, mostDecades)};
  }
  return {false, roundAxis(all.low, all.high, targetTicks)};
}

void drawFrame(SvgDocument& svg, const Panel& panel, std::span<const AxisTick> xTicks,
               std::span<const AxisTick> yTicks, std::string_view xTitle, std::string_view yTitle) {
  // Grid lines and tick marks are gathered and written as one path each, while labels are written
  // during the loops.
  std::vector<SvgDocument::Segment> grid;
  std::vector<SvgDocument::Segment> ticks;
  for (const AxisTick& tick : xTicks) {
    const double x = panel.pageX(tick.value);
    grid.push_back({x, panel.top, x, panel.bottom});
    ticks.push_back({x, panel.bottom, x, panel.bottom + 5});
    svg.text(x, panel.bottom + 19, tick.label, "middle", kTickLabelStyle);
  }
  for (const AxisTick& tick : yTicks) {
    const double y = panel.pageY(tick.value);
    grid.push_back({panel.left, y, panel.right, y});
    ticks.push_back({panel.left - 5, y, panel.left, y});
    svg.text(panel.left - 8, y + 4, tick.label, "end", kTickLabelStyle);
  }
  svg.segments(grid, kGridStyle);
  svg.segments(ticks, kAxisStyle);
  // The frame is drawn after the grid so that grid lines do not cover it.
  svg.rect(panel.left, panel.top, panel.width(), panel.height(), kAxisStyle);
  svg.text(0.5 * (panel.left + panel.right), panel.bottom + 40, xTitle, "middle", kAxisTitleStyle);
  const double yTitleX = panel.left - 62;
  // The title is rotated -90 degrees about its own anchor, so it reads upwards to the left of the
  // tick labels.
  svg.text(yTitleX, 0.5 * (panel.top + panel.bottom), yTitle, "middle", kAxisTitleStyle, -90.0);
}

void drawFrame(SvgDocument& svg, const Panel& panel, std::string_view xTitle,
               std::string_view yTitle) {
  // Wrapping panel.y in a linear ValueAxis gives large y labels a shared power of ten, which the
  // title names. The x labels keep exponent 0.
  const ValueAxis y{false, panel.y};
  drawFrame(svg, panel, linearTicks(panel.x), y.ticks(), xTitle, y.title(yTitle));
}

std::string colourStyle(std::string_view property, std::string_view colour, std::string_view rest) {
  std::string style(property);
  style += "=\"";
  style += colour;
  style += "\"";
  if (!rest.empty()) {
    style += " ";
    style += rest;
  }
  return style;
}

void drawBrokenLine(SvgDocument& svg, const Panel& panel, std::span<const float> xs,
                    std::span<const float> ys, std::string_view style) {
  std::vector<Point> run;
  // The loop stops at the shorter of xs and ys.
  for (std::size_t k = 0; k < xs.size() && k < ys.size(); ++k) {
    if (std::isfinite(ys[k]) && std::isfinite(xs[k])) {
      run.emplace_back(panel.pageX(xs[k]), panel.pageY(ys[k]));
    } else {
      // A non-finite point ends the current run. An empty run, as after two bad points in a row,
      // writes nothing, because polyline skips empty lists.
      svg.polyline(run, style);
      run.clear();
    }
  }
  svg.polyline(run, style);
}

void drawDots(SvgDocument& svg, std::span<const Point> dots, std::string_view colour) {
  std::vector<SvgDocument::Segment> strokes;
  strokes.reserve(dots.size());
  for (const auto& [x, y] : dots) {
    strokes.push_back({x, y, x, y});
  }
  svg.segments(strokes,
               colourStyle("stroke", colour, R"(stroke-width="3.6" stroke-linecap="round")"));
}
