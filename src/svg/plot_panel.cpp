#include "svg/plot_panel.h"

#include <cmath>
#include <vector>

std::vector<AxisTick> linearTicks(const AxisScale& axis, int exponent) {
  const double labelScale = std::pow(10.0, exponent);
  std::vector<AxisTick> ticks;
  for (const double value : axisTicks(axis)) {
    ticks.push_back({value, tickLabel(value / labelScale, axis.step / labelScale)});
  }
  return ticks;
}

void drawFrame(SvgDocument& svg, const Panel& panel, std::span<const AxisTick> xTicks,
               std::span<const AxisTick> yTicks, std::string_view xTitle, std::string_view yTitle) {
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
  svg.rect(panel.left, panel.top, panel.width(), panel.height(), kAxisStyle);
  svg.text(0.5 * (panel.left + panel.right), panel.bottom + 40, xTitle, "middle", kAxisTitleStyle);
  const double yTitleX = panel.left - 62;
  svg.text(yTitleX, 0.5 * (panel.top + panel.bottom), yTitle, "middle", kAxisTitleStyle, -90.0);
}

void drawFrame(SvgDocument& svg, const Panel& panel, std::string_view xTitle,
               std::string_view yTitle) {
  const int exponent = labelExponent(panel.y);
  std::string fullYTitle(yTitle);
  if (exponent != 0) {
    fullYTitle += " (in " + powerOfTen(exponent) + ")";
  }
  drawFrame(svg, panel, linearTicks(panel.x), linearTicks(panel.y, exponent), xTitle, fullYTitle);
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
  for (std::size_t k = 0; k < xs.size() && k < ys.size(); ++k) {
    if (std::isfinite(ys[k]) && std::isfinite(xs[k])) {
      run.emplace_back(panel.pageX(xs[k]), panel.pageY(ys[k]));
    } else {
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
