#include "fit/classic/classic_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "fit/classic/minimum_text.h"
#include "fit/shown_channels.h"
#include "svg/plot_axis.h"
#include "svg/plot_legend.h"
#include "svg/plot_panel.h"
#include "svg/plot_thinning.h"
#include "svg/svg_document.h"
#include "workspace/number_format.h"

namespace {

// ---- Page layout (SVG user units) -------------------------------------------

constexpr double kPageWidth = kClassicPlotWidth;
constexpr double kPageHeight = kClassicPlotHeight;
// A logarithmic axis of the normalised rates reaches this far below its top:
// the noise of the background subtracted lies some four decades below the
// peak, values nearer 0 only on the floor.
constexpr int kMostRateDecades = 5;

// ---- Upper panel: spectrum and model -------------------------------------------

// Channels 1 .. shown as dots with error bars and the model as a line, with
// only as many marks as the panel's width can show (a long spectrum would
// otherwise make a picture of megabytes).
void drawMeasurementAndModel(SvgDocument& svg, const Panel& panel, const ClassicPlotInput& input,
                             std::int32_t shown, const SpectrumAxis& axis, const ValueAxis& rates) {
  const auto pageY = [&](double rate) { return panel.pageY(rates.position(rate)); };
  std::vector<PlotMark> marks;
  std::vector<Point> modelLine;
  for (std::int32_t i = 1; i <= shown; ++i) {
    const auto index = static_cast<std::size_t>(i);
    const double position = axis.position(input.channelZero + i);
    if (!std::isfinite(position)) {
      continue;
    }
    const double x = panel.pageX(position);
    const double count = input.counts[index];
    const double error = input.errors[index];
    if (std::isfinite(count) && std::isfinite(error)) {
      marks.push_back({x, pageY(count), pageY(count + error), pageY(count - error)});
    }
    if (std::isfinite(input.model[index])) {
      modelLine.emplace_back(x, pageY(input.model[index]));
    }
  }
  const VisibleMarks visible = visibleMarks(marks, kPageColumnWidth);
  svg.segments(visible.bars, colourStyle("stroke", kMeasurementColour,
                                         R"(stroke-width="1" stroke-opacity="0.55")"));
  drawDots(svg, visible.dots, kMeasurementColour);
  svg.polyline(visiblePolyline(modelLine, kPageColumnWidth),
               colourStyle("stroke", kModelColour, R"(fill="none" stroke-width="1.8")"));
}

void drawSpectrum(SvgDocument& svg, const ClassicPlotInput& input) {
  const std::int32_t shown = shownChannels(input.model.subspan(1), input.fitEndChannel);
  const SpectrumAxis axis{.kind = input.axis,
                          .zeroChannel = static_cast<double>(input.channelZero),
                          .dwellTime = input.dwellTime,
                          .flightPath = input.flightPath};

  Extent xs;
  std::vector<double> values;
  for (std::int32_t i = 1; i <= shown; ++i) {
    const auto index = static_cast<std::size_t>(i);
    xs.include(axis.position(input.channelZero + i));
    values.push_back(input.counts[index]);
    values.push_back(input.counts[index] - input.errors[index]);
    values.push_back(input.counts[index] + input.errors[index]);
    values.push_back(input.model[index]);
  }
  // Channels and flight times start from channel zero, where the flight begins.
  if (input.axis == SpectrumAxisKind::Channel || input.axis == SpectrumAxisKind::Time) {
    xs.include(axis.position(input.channelZero));
  }
  const ValueAxis rates = valueAxis(values, input.logarithmicCounts, 6, kMostRateDecades);
  Panel panel{95, 80, 870, 440, axis.scale(xs.low, xs.high, 10), rates.scale};
  drawFrame(svg, panel, axis.ticks(panel.x), rates.ticks(), axis.title("Kanal (wie gelesen)"),
            rates.title(axis.kind == SpectrumAxisKind::Channel
                            ? std::string("normierte Zählrate (pro Kanal)")
                            : axis.perChannelTitle("normierte Zählrate pro Kanal")));

  svg.beginClippedGroup(panel.left, panel.top, panel.width(), panel.height());
  drawMeasurementAndModel(svg, panel, input, shown, axis, rates);
  svg.endGroup();

  const LegendEntry legend[] = {
      {LegendEntry::Mark::DotWithBar, kMeasurementColour, "Messung (aufbereitet)"},
      {LegendEntry::Mark::Line, kModelColour,
       "Modell bei T = " + formatFixed(input.minimum.temperature, 2) + " K", kModelLineStyle},
  };
  drawLegend(svg, panel, {.width = 250, .height = 52, .lineSpacing = 21}, legend);

  // The caption speaks in the units of the axis below it.
  const std::string caption =
      input.axis == SpectrumAxisKind::Channel
          ? "Kanäle " + formatInteger(input.channelZero + 1) + " bis " +
                formatInteger(input.channelZero + shown) + " gezeigt, gefittet: Kanäle " +
                formatInteger(input.channelZero + 1) + " bis " +
                formatInteger(input.channelZero + input.fitEndChannel)
          : axis.quantity() + " " + axis.reach(input.channelZero + shown) + " gezeigt, gefittet " +
                axis.reach(input.channelZero + input.fitEndChannel);
  svg.text(panel.left, panel.top - 10, caption, "start", R"(fill="#555" font-size="12")");
}

// ---- Lower panels: chi-square curve ------------------------------------------

// The one-sigma band and the fitted temperature, clipped to the panel. A side
// whose rise of 1 lies outside the curve extends the band to the panel edge;
// an edge minimum has no band.
void markMinimum(SvgDocument& svg, const Panel& panel, const ChiSquareMinimum& minimum) {
  if (minimum.place == MinimumPlace::None) {
    return;
  }
  const double centre = panel.pageX(minimum.temperature);
  svg.line(centre, panel.top, centre, panel.bottom,
           colourStyle("stroke", kModelColour, R"(stroke-width="1.2" stroke-dasharray="5,4")"));
  if (minimum.place != MinimumPlace::Interior) {
    return;
  }
  const double low = minimum.lower.reached ? panel.pageX(minimum.lower.temperature) : panel.left;
  const double high = minimum.upper.reached ? panel.pageX(minimum.upper.temperature) : panel.right;
  // At least two units wide, so that a narrow interval on a wide curve still shows.
  const double bandLeft = std::min(low, centre - 1.0);
  const double bandRight = std::max(high, centre + 1.0);
  svg.rect(bandLeft, panel.top, bandRight - bandLeft, panel.height(), kIntervalFill);
}

void drawMinimumPoint(SvgDocument& svg, const Panel& panel, const ChiSquareMinimum& minimum,
                      double y) {
  if (minimum.place != MinimumPlace::None) {
    svg.circle(panel.pageX(minimum.temperature), panel.pageY(y), 4.5,
               colourStyle("fill", kModelColour, R"(stroke="white" stroke-width="1.2")"));
  }
}

// Labels of the rise axis closer together than this, in user units, overlap.
constexpr double kSmallestLabelGap = 15.0;
// The rise axis starts this share of its height below 0, so that the minimum's
// dot is not cut in half by the frame.
constexpr double kRiseAxisMargin = 0.03;

// Ticks at the rises 0, 1, 10, 10², ... up to 10^decades on a panel whose
// decades are decadeHeight units high; labels that would run into each other
// are thinned out.
std::vector<AxisTick> riseTicks(int decades, double decadeHeight) {
  std::vector<AxisTick> ticks{{risePosition(0.0), "0"}};
  if (risePosition(1.0) * decadeHeight >= kSmallestLabelGap) {
    ticks.push_back({risePosition(1.0), "1"});
  }
  int every = 1;
  while (every * decadeHeight < kSmallestLabelGap) {
    every *= 2;
  }
  for (int decade = every; decade <= decades; decade += every) {
    ticks.push_back({risePosition(std::pow(10.0, decade)),
                     decade == 1 ? std::string("10") : powerOfTen(decade)});
  }
  return ticks;
}

// The whole curve as its rise above the minimum on a logarithmic axis: on a
// linear axis a curve that climbs to 10^5 flattens its minimum, and with it
// the one-sigma rise of 1, into the axis line.
void drawWholeCurve(SvgDocument& svg, const ClassicPlotInput& input, const Panel& frame) {
  Extent xs;
  Extent rises;
  std::vector<float> positions;
  for (const float t : input.temperatures) {
    xs.include(t);
  }
  for (const float value : input.chiSquare) {
    const double rise = value - input.minimum.minimumChiSquare;
    rises.include(rise);
    positions.push_back(std::isfinite(rise) ? static_cast<float>(risePosition(rise))
                                            : std::numeric_limits<float>::quiet_NaN());
  }
  const int decades = riseDecades(rises.high);
  const double top = risePosition(std::pow(10.0, decades));
  Panel panel = frame;
  panel.x = roundAxis(xs.low, xs.high, 6);
  panel.y = {-kRiseAxisMargin * top, top, 1.0};
  const double decadeHeight = panel.height() / (panel.y.high - panel.y.low);
  drawFrame(svg, panel, linearTicks(panel.x), riseTicks(decades, decadeHeight), "Temperatur (K)",
            "χ² − Minimum");
  svg.text(panel.left, panel.top - 10, "ganzes Gitter: Anstieg über das Minimum, logarithmisch",
           "start", R"(fill="#555" font-size="12")");
  svg.beginClippedGroup(panel.left, panel.top, panel.width(), panel.height());
  markMinimum(svg, panel, input.minimum);
  drawBrokenLine(svg, panel, input.temperatures, positions,
                 colourStyle("stroke", kCurveColour, R"(fill="none" stroke-width="1.5")"));
  drawMinimumPoint(svg, panel, input.minimum, risePosition(0.0));
  svg.endGroup();
}

// Half the width of the neighbourhood: three sigma where both sides are
// known, never less than two grid steps, five steps when a side is unknown.
double neighbourhoodHalfWidth(const ClassicPlotInput& input) {
  const ChiSquareMinimum& minimum = input.minimum;
  const double gridStep =
      input.temperatures.size() > 1 ? std::abs(input.temperatures[1] - input.temperatures[0]) : 1.0;
  if (!minimum.lower.reached || !minimum.upper.reached) {
    return 5.0 * gridStep;
  }
  return std::max(3.0 * std::max(sigmaBelow(minimum), sigmaAbove(minimum)), 2.0 * gridStep);
}

// The grid points an edge minimum's panel shows beside it.
constexpr std::size_t kEdgeNeighbours = 10;

// The curve, its grid points within the panel's temperatures, and the minimum.
void drawCurveNearMinimum(SvgDocument& svg, const Panel& panel, const ClassicPlotInput& input) {
  drawBrokenLine(svg, panel, input.temperatures, input.chiSquare,
                 colourStyle("stroke", kCurveColour, R"(fill="none" stroke-width="1.5")"));
  for (std::size_t k = 0; k < input.temperatures.size() && k < input.chiSquare.size(); ++k) {
    // Points outside the panel would only be clipped away.
    const bool inside =
        input.temperatures[k] >= panel.x.low && input.temperatures[k] <= panel.x.high;
    if (inside && std::isfinite(input.chiSquare[k])) {
      svg.circle(panel.pageX(input.temperatures[k]), panel.pageY(input.chiSquare[k]), 2.5,
                 colourStyle("fill", kCurveColour));
    }
  }
  drawMinimumPoint(svg, panel, input.minimum, input.minimum.minimumChiSquare);
}

// An edge minimum has neither parabola nor interval, and the curve climbs
// steeply from it: the panel shows the grid points on the side that has them,
// scaled to their values.
void drawEdgeNeighbourhood(SvgDocument& svg, const ClassicPlotInput& input, Panel panel) {
  const ChiSquareMinimum& minimum = input.minimum;
  const auto best = static_cast<std::size_t>(minimum.bestIndex);
  const std::size_t last = std::min(input.temperatures.size(), input.chiSquare.size()) - 1;
  const std::size_t first =
      minimum.place == MinimumPlace::LowerEdge ? best : best - std::min(best, kEdgeNeighbours);
  const std::size_t end =
      minimum.place == MinimumPlace::LowerEdge ? std::min(last, best + kEdgeNeighbours) : best;
  Extent ys;
  for (std::size_t k = first; k <= end; ++k) {
    ys.include(input.chiSquare[k]);
  }
  panel.x = roundAxis(input.temperatures[first], input.temperatures[end], 4);
  panel.y = roundAxis(ys.low, ys.high, 5);
  drawFrame(svg, panel, "Temperatur (K)", "χ²");
  svg.text(panel.left, panel.top - 10, "Keine Parabel: das Minimum liegt am Rand", "start",
           R"(fill="#555" font-size="12")");
  svg.beginClippedGroup(panel.left, panel.top, panel.width(), panel.height());
  markMinimum(svg, panel, minimum);
  drawCurveNearMinimum(svg, panel, input);
  svg.endGroup();
}

void drawNeighbourhood(SvgDocument& svg, const ClassicPlotInput& input, const Panel& frame) {
  const ChiSquareMinimum& minimum = input.minimum;
  Panel panel = frame;
  if (minimum.place == MinimumPlace::None) {
    panel.x = roundAxis(0.0, 1.0, 4);
    panel.y = roundAxis(0.0, 1.0, 4);
    drawFrame(svg, panel, "Temperatur (K)", "χ²");
    svg.text(0.5 * (panel.left + panel.right), 0.5 * (panel.top + panel.bottom),
             std::string(minimumPlaceNote(minimum.place)), "middle", kAxisTitleStyle);
    return;
  }
  if (minimum.place != MinimumPlace::Interior) {
    drawEdgeNeighbourhood(svg, input, panel);
    return;
  }
  const double halfWidth = neighbourhoodHalfWidth(input);
  // Rises of 9 (three sigma) and a little more fit in.
  panel.x = roundAxis(minimum.temperature - halfWidth, minimum.temperature + halfWidth, 4);
  panel.y = roundAxis(minimum.minimumChiSquare - 1.0, minimum.minimumChiSquare + 10.0, 5);
  drawFrame(svg, panel, "Temperatur (K)", "χ²");
  svg.text(panel.left, panel.top - 10, "Umgebung des Minimums, Parabel gestrichelt", "start",
           R"(fill="#555" font-size="12")");

  svg.beginClippedGroup(panel.left, panel.top, panel.width(), panel.height());
  markMinimum(svg, panel, minimum);
  const double level = panel.pageY(minimum.minimumChiSquare + 1.0);
  svg.line(panel.left, level, panel.right, level,
           R"(stroke="#555" stroke-width="1" stroke-dasharray="3,3")");
  // The parabola the temperature and, near the minimum, the interval come from.
  std::vector<Point> parabola;
  constexpr int kParabolaPoints = 120;
  for (int step = 0; step <= kParabolaPoints; ++step) {
    const double t = panel.x.low + (panel.x.high - panel.x.low) * step / kParabolaPoints;
    const double offset = t - minimum.temperature;
    parabola.emplace_back(panel.pageX(t), panel.pageY(minimum.minimumChiSquare +
                                                      minimum.curvature * offset * offset));
  }
  svg.polyline(parabola, colourStyle("stroke", kModelColour,
                                     R"(fill="none" stroke-width="1.2" stroke-dasharray="6,3")"));
  drawCurveNearMinimum(svg, panel, input);
  svg.endGroup();
  svg.text(panel.right - 6, level - 5, "Minimum + 1", "end", R"(fill="#555" font-size="11")");
}

std::string resultLine(const ChiSquareMinimum& minimum) {
  if (minimum.place == MinimumPlace::None) {
    return std::string(minimumPlaceNote(minimum.place));
  }
  const std::string chiSquare = "χ² = " + formatFixed(minimum.minimumChiSquare, 2);
  if (minimum.place != MinimumPlace::Interior) {
    return std::string(minimumPlaceNote(minimum.place)) +
           " des Gitters: T = " + formatFixed(minimum.temperature, 2) + " K,  " + chiSquare;
  }
  return "T = " + formatFixed(minimum.temperature, 2) + " K (" + sigmaIntervalText(minimum, 2) +
         "),  " + chiSquare;
}

}  // namespace

std::string renderClassicPlot(const ClassicPlotInput& input) {
  SvgDocument svg(kPageWidth, kPageHeight);
  svg.text(kPageWidth / 2, 30, input.title, "middle",
           R"(fill="#111" font-size="17" font-weight="bold")");
  svg.text(kPageWidth / 2, 52, resultLine(input.minimum), "middle",
           R"(fill="#111" font-size="14")");
  drawSpectrum(svg, input);
  drawWholeCurve(svg, input, Panel{95, 540, 455, 790, {}, {}});
  drawNeighbourhood(svg, input, Panel{560, 540, 870, 790, {}, {}});
  return svg.finish();
}
