/*
 * Draws a plot panel's frame and the lines inside it into an SvgDocument. drawFrame lays the grid,
 * ticks, tick labels and axis titles over a Panel's page mapping. colourStyle builds the attribute
 * text that the drawing calls take. drawBrokenLine turns value series into polylines that break at
 * non-finite values.
 */
#include "fit/plot_panel.h"

#include <cmath>
#include <vector>

#include "workspace/number_format.h"

namespace {

// "10" with the exponent in superscript digits, e.g. 10⁷.
std::string powerOfTen(int exponent) {
  static constexpr std::string_view kSuperscriptDigits[] = {"⁰", "¹", "²", "³", "⁴",
                                                            "⁵", "⁶", "⁷", "⁸", "⁹"};
  std::string text = "10";
  if (exponent < 0) {
    text += "⁻";
  }
  // The digits of the absolute value index the superscript table, so exponent -3 gives "10⁻³".
  for (const char digit : formatInteger(exponent < 0 ? -exponent : exponent)) {
    text += kSuperscriptDigits[digit - '0'];
  }
  return text;
}

}  // namespace

void drawFrame(SvgDocument& svg, const Panel& panel, std::string_view xTitle,
               std::string_view yTitle) {
  std::vector<SvgDocument::Segment> grid;
  std::vector<SvgDocument::Segment> ticks;
  for (const double value : axisTicks(panel.x)) {
    const double x = panel.pageX(value);
    grid.push_back({x, panel.top, x, panel.bottom});
    ticks.push_back({x, panel.bottom, x, panel.bottom + 5});
    svg.text(x, panel.bottom + 19, tickLabel(value, panel.x.step), "middle", kTickLabelStyle);
  }
  // The y labels are divided by 10^exponent and the exponent moves into the title: with exponent
  // 3, a tick at 2000 is labelled from tickLabel(2, step / 1000) and the title gains " (in 10³)".
  const int exponent = labelExponent(panel.y);
  const double labelScale = std::pow(10.0, exponent);
  for (const double value : axisTicks(panel.y)) {
    const double y = panel.pageY(value);
    grid.push_back({panel.left, y, panel.right, y});
    ticks.push_back({panel.left - 5, y, panel.left, y});
    svg.text(panel.left - 8, y + 4, tickLabel(value / labelScale, panel.y.step / labelScale), "end",
             kTickLabelStyle);
  }
  svg.segments(grid, kGridStyle);
  svg.segments(ticks, kAxisStyle);
  svg.rect(panel.left, panel.top, panel.width(), panel.height(), kAxisStyle);
  svg.text(0.5 * (panel.left + panel.right), panel.bottom + 40, xTitle, "middle", kAxisTitleStyle);
  std::string fullYTitle(yTitle);
  if (exponent != 0) {
    fullYTitle += " (in " + powerOfTen(exponent) + ")";
  }
  const double yTitleX = panel.left - 62;
  svg.text(yTitleX, 0.5 * (panel.top + panel.bottom), fullYTitle, "middle", kAxisTitleStyle, -90.0);
}

// Joins property, the quoted colour and rest into attribute text: ("stroke", "#555",
// "stroke-width=\"1\"") gives stroke="#555" stroke-width="1".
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
  // Pairs are read up to the shorter span. A point with either coordinate not finite ends the
  // current run, so the line breaks there instead of joining across the gap.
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
