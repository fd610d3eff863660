#include "fit/poisson/poisson_plot.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fit/shown_channels.h"
#include "likelihood/statistics/poisson_deviance.h"
#include "svg/plot_legend.h"
#include "svg/plot_panel.h"
#include "svg/plot_thinning.h"
#include "workspace/number_format.h"

namespace {

constexpr double kPageWidth = 900.0;
constexpr double kPageHeight = 990.0;
// The profile panel shows rises up to this much (beyond four sigma).
constexpr double kLargestShownRise = 20.0;
constexpr std::string_view kBeforeCutColour = "#9e9e9e";
constexpr std::string_view kBackgroundColour = "#6d4c41";
constexpr std::string_view kBackgroundLineStyle = R"(stroke-width="1.4" stroke-dasharray="6,4")";
constexpr std::string_view kCaptionStyle = R"(fill="#555" font-size="12")";
// The flux terms, in the order of the legend; colours apart from the
// measurement, the model and the background.
constexpr std::string_view kTermColours[] = {"#2e7d32", "#ef6c00", "#6a1b9a", "#00838f"};
constexpr std::string_view kTermLineStyle = R"(stroke-width="1.4" stroke-dasharray="2,3")";
constexpr double kLegendLineSpacing = 20.0;
constexpr double kLegendMargin = 8.0;  // the box below its last line
// The channels as the file numbers them, on the spectrum's and the
// residuals' axes.
constexpr std::string_view kChannelTitle = "Kanal (wie gelesen)";
// A logarithmic counts axis reaches this far below its top: far enough for a
// background of 0.1 under a peak of 10^5, not so far that a single fitted
// mean near 0 squeezes everything into the top.
constexpr int kMostCountDecades = 6;

std::string compact(double value, int decimals) { return formatFixed(value, decimals); }

// How many channels were fitted, from input.firstFitted on.
std::int32_t fittedCount(const PoissonPlotInput& input) {
  return static_cast<std::int32_t>(input.means.size());
}

// The spectrum axis over the channels first .. last that have a place on it.
AxisScale shownScale(const SpectrumAxis& axis, std::int32_t first, std::int32_t last) {
  Extent positions;
  for (std::int32_t j = first; j <= last; ++j) {
    positions.include(axis.position(j));
  }
  return axis.scale(positions.low, positions.high, 10);
}

// The spectrum's panel: the channels across on the spectrum axis, the counts
// up on their own axis.
struct SpectrumPanel {
  Panel panel;
  ValueAxis counts;

  double pageY(double count) const { return panel.pageY(counts.position(count)); }
};

// The style of a curve (not filled) with the stroke lineStyle.
std::string curveStyle(std::string_view colour, std::string_view lineStyle) {
  return colourStyle("stroke", colour, std::string(R"(fill="none" )") + std::string(lineStyle));
}

// The terms the counts hold, where there are several: a lone one is the
// total less the background.
std::vector<const FittedTerm*> drawnFluxTerms(const PoissonPlotInput& input) {
  std::vector<const FittedTerm*> drawnTerms;
  for (const FittedTerm& term : input.fluxTerms) {
    if (term.held) {
      drawnTerms.push_back(&term);
    }
  }
  if (drawnTerms.size() < 2) {
    drawnTerms.clear();
  }
  return drawnTerms;
}

// The counts axis: it reaches every count shown with its error bar's top,
// and the model's means.
ValueAxis countsAxis(const PoissonPlotInput& input, std::int32_t lastChannel, std::int32_t shown) {
  std::vector<double> values;
  for (std::int32_t j = 0; j <= lastChannel; ++j) {
    const double count = input.counts[static_cast<std::size_t>(j)];
    values.push_back(count);
    values.push_back(count + (count > 0.0 ? std::sqrt(count) : 0.0));
  }
  for (std::int32_t k = 1; k <= shown; ++k) {
    values.push_back(input.means[static_cast<std::size_t>(k - 1)]);
  }
  return valueAxis(values, input.logarithmicCounts, 6, kMostCountDecades);
}

// The counts of channels 0 .. lastChannel: those before the fit range as
// grey dots, the fitted ones with their error bars. Only as many marks as
// the panel's width can show: a long spectrum would otherwise make a
// picture of megabytes. Whether a count before the fit range was drawn,
// which the legend then names.
bool drawCounts(SvgDocument& svg, const PoissonPlotInput& input, const SpectrumAxis& axis,
                const SpectrumPanel& spectrum, std::int32_t lastChannel) {
  const Panel& panel = spectrum.panel;
  std::vector<Point> beforeCut;
  for (std::int32_t j = 0; j < input.firstFitted; ++j) {
    const double count = input.counts[static_cast<std::size_t>(j)];
    if (std::isfinite(count) && std::isfinite(axis.position(j))) {
      beforeCut.emplace_back(panel.pageX(axis.position(j)), spectrum.pageY(count));
    }
  }
  std::vector<PlotMark> marks;
  for (std::int32_t j = input.firstFitted; j <= lastChannel; ++j) {
    const double count = input.counts[static_cast<std::size_t>(j)];
    const double error = std::sqrt(count);
    if (std::isfinite(axis.position(j))) {
      marks.push_back({panel.pageX(axis.position(j)), spectrum.pageY(count),
                       spectrum.pageY(count + error), spectrum.pageY(count - error)});
    }
  }
  const VisibleMarks fittedMarks = visibleMarks(marks, kPageColumnWidth);
  svg.segments(fittedMarks.bars, colourStyle("stroke", kMeasurementColour,
                                             R"(stroke-width="1" stroke-opacity="0.45")"));
  drawDots(svg, visibleDots(beforeCut, kPageColumnWidth), kBeforeCutColour);
  drawDots(svg, fittedMarks.dots, kMeasurementColour);
  return !beforeCut.empty();
}

// Over the shown fitted channels: the background, each of drawnTerms, and
// the model on top.
void drawModelCurves(SvgDocument& svg, const PoissonPlotInput& input, const SpectrumAxis& axis,
                     const SpectrumPanel& spectrum, std::span<const double> flux,
                     std::int32_t shown, std::span<const FittedTerm* const> drawnTerms) {
  std::vector<Point> model;
  std::vector<Point> background;
  for (std::int32_t k = 1; k <= shown; ++k) {
    const auto index = static_cast<std::size_t>(k - 1);
    const double position = axis.position(input.firstFitted + k - 1);
    if (!std::isfinite(position)) {
      continue;
    }
    const double x = spectrum.panel.pageX(position);
    model.emplace_back(x, spectrum.pageY(input.means[index]));
    background.emplace_back(x, spectrum.pageY(input.means[index] - flux[index]));
  }
  svg.polyline(visiblePolyline(background, kPageColumnWidth),
               curveStyle(kBackgroundColour, kBackgroundLineStyle));
  for (std::size_t t = 0; t < drawnTerms.size(); ++t) {
    std::vector<Point> term;
    for (std::int32_t k = 1; k <= shown; ++k) {
      const double position = axis.position(input.firstFitted + k - 1);
      if (std::isfinite(position)) {
        term.emplace_back(spectrum.panel.pageX(position),
                          spectrum.pageY(drawnTerms[t]->means[static_cast<std::size_t>(k - 1)]));
      }
    }
    svg.polyline(visiblePolyline(term, kPageColumnWidth),
                 curveStyle(kTermColours[t % std::size(kTermColours)], kTermLineStyle));
  }
  svg.polyline(visiblePolyline(model, kPageColumnWidth), curveStyle(kModelColour, kModelLineStyle));
}

// What the marks and curves of the spectrum are; the counts before the fit
// range only where some were drawn (beforeCutShown).
void drawSpectrumLegend(SvgDocument& svg, const Panel& panel, const PoissonPlotInput& input,
                        bool beforeCutShown, std::span<const FittedTerm* const> drawnTerms) {
  std::vector<LegendEntry> legend = {
      {LegendEntry::Mark::Dot, kMeasurementColour, "Zählwerte (gefittet, ± Wurzel)"}};
  // Before time zero there is no wavelength or energy to draw them at.
  if (beforeCutShown) {
    legend.push_back({LegendEntry::Mark::Dot, kBeforeCutColour,
                      input.firstFitted == input.channelZero + 1
                          ? "vor dem Kanal 0, nicht gefittet"
                          : "vor dem Fitbereich, nicht gefittet"});
  }
  legend.push_back({LegendEntry::Mark::Line, kModelColour,
                    "Modell bei T = " + compact(input.fit->temperature, 2) + " K",
                    kModelLineStyle});
  legend.push_back(
      {LegendEntry::Mark::Line, kBackgroundColour, "davon Untergrund", kBackgroundLineStyle});
  for (std::size_t t = 0; t < drawnTerms.size(); ++t) {
    legend.push_back({LegendEntry::Mark::Line, kTermColours[t % std::size(kTermColours)],
                      "davon " + drawnTerms[t]->name, kTermLineStyle});
  }
  // Wider for the names of the terms.
  const double legendWidth = drawnTerms.empty() ? 262.0 : 300.0;
  drawLegend(svg, panel,
             {.width = legendWidth,
              .height = kLegendLineSpacing * static_cast<double>(legend.size()) + kLegendMargin,
              .lineSpacing = kLegendLineSpacing},
             legend);
}

// Over the spectrum: what it shows of the channels 0 .. lastChannel, and
// which were fitted.
std::string spectrumCaption(const PoissonPlotInput& input, const SpectrumAxis& axis,
                            std::int32_t lastChannel) {
  const std::string fitted = "gefittet: Kanäle " + formatInteger(input.firstFitted) + " bis " +
                             formatInteger(input.firstFitted + fittedCount(input) - 1);
  return axis.kind == SpectrumAxisKind::Channel
             ? "Kanäle 0 bis " + formatInteger(lastChannel) + " gezeigt, " + fitted
             : axis.quantity() + " " + axis.reach(lastChannel) + " gezeigt, " + fitted;
}

// The counts of the first shown fitted channels and every one before them,
// the model fitted to them with its background (and its terms, where there
// are several), a legend and a caption.
void drawSpectrum(SvgDocument& svg, const PoissonPlotInput& input, const SpectrumAxis& axis,
                  std::span<const double> flux, std::int32_t shown) {
  const std::vector<const FittedTerm*> drawnTerms = drawnFluxTerms(input);
  const std::int32_t lastChannel = input.firstFitted + shown - 1;
  const ValueAxis counts = countsAxis(input, lastChannel, shown);
  const SpectrumPanel spectrum{{95, 95, 870, 420, shownScale(axis, 0, lastChannel), counts.scale},
                               counts};
  const Panel& panel = spectrum.panel;
  drawFrame(svg, panel, axis.ticks(panel.x), counts.ticks(), axis.title(kChannelTitle),
            counts.title(axis.perChannelTitle("Zählwert pro Kanal")));
  svg.beginClippedGroup(panel.left, panel.top, panel.width(), panel.height());
  const bool beforeCutShown = drawCounts(svg, input, axis, spectrum, lastChannel);
  drawModelCurves(svg, input, axis, spectrum, flux, shown, drawnTerms);
  svg.endGroup();
  drawSpectrumLegend(svg, panel, input, beforeCutShown, drawnTerms);
  svg.text(panel.left, panel.top - 10, spectrumCaption(input, axis, lastChannel), "start",
           kCaptionStyle);
}

// The fitted channels the spectrum above shows, on its axis range, so that a
// residual stands under its channel. The tail the spectrum leaves out, where
// a wrong background shows, is summed up in the caption: its channels and
// their deviance, which is about their number where the model fits.
void drawResiduals(SvgDocument& svg, const PoissonPlotInput& input, const SpectrumAxis& axis,
                   std::int32_t shown) {
  const std::vector<double> residuals = devianceResiduals(
      input.counts.subspan(static_cast<std::size_t>(input.firstFitted), input.means.size()),
      input.means);
  double largest = 3.0;
  double tailDeviance = 0.0;
  for (std::size_t index = 0; index < residuals.size(); ++index) {
    const double residual = residuals[index];
    if (std::cmp_greater_equal(index, shown)) {
      tailDeviance += residual * residual;
      continue;
    }
    if (std::isfinite(residual)) {
      largest = std::max(largest, std::abs(residual));
    }
  }
  Panel panel{95,
              490,
              870,
              595,
              shownScale(axis, 0, input.firstFitted + shown - 1),
              roundAxis(-largest, largest, 4)};
  drawFrame(svg, panel, axis.ticks(panel.x), linearTicks(panel.y), axis.title(kChannelTitle),
            "Residuum");
  std::string caption =
      "Devianz-Residuen der gezeigten gefitteten Kanäle: Vorzeichen(n − μ) · Wurzel des "
      "Devianzbeitrags";
  if (shown < fittedCount(input)) {
    caption += "; dahinter " + formatInteger(fittedCount(input) - shown) +
               " weitere gefittete Kanäle mit der Devianz " + compact(tailDeviance, 1);
  }
  svg.text(panel.left, panel.top - 8, caption, "start", kCaptionStyle);
  svg.beginClippedGroup(panel.left, panel.top, panel.width(), panel.height());
  svg.line(panel.left, panel.pageY(0.0), panel.right, panel.pageY(0.0),
           R"(stroke="#555" stroke-width="1")");
  // The sticks of one pixel column merge into one from the lowest to the
  // highest residual there (and through zero).
  const double zero = panel.pageY(0.0);
  std::vector<VerticalBar> sticks;
  for (std::int32_t k = 1; k <= shown; ++k) {
    const double residual = residuals[static_cast<std::size_t>(k - 1)];
    const double position = axis.position(input.firstFitted + k - 1);
    if (std::isfinite(residual) && std::isfinite(position)) {
      const double end = panel.pageY(residual);
      sticks.push_back({panel.pageX(position), std::min(zero, end), std::max(zero, end)});
    }
  }
  svg.segments(visibleBars(sticks, kPageColumnWidth),
               colourStyle("stroke", kMeasurementColour, R"(stroke-width="1.2")"));
  svg.endGroup();
}

void drawProfile(SvgDocument& svg, const PoissonPlotInput& input) {
  const LikelihoodFit& fit = *input.fit;
  Extent ts;
  Extent rises;
  rises.include(0.0);
  ts.include(fit.temperature);
  for (std::size_t point = 0; point < input.curveTemperatures.size(); ++point) {
    ts.include(input.curveTemperatures[point]);
    rises.include(std::min(input.curveDeviance[point] - fit.deviance, kLargestShownRise));
  }
  Panel panel{95, 675, 870, 930, roundAxis(ts.low, ts.high, 8), roundAxis(0.0, rises.high, 5)};
  drawFrame(svg, panel, "Temperatur (K)", "Devianz − Minimum");
  svg.text(panel.left, panel.top - 10,
           "Profil der Devianz: bei jeder Temperatur über alle anderen freien Parameter minimiert",
           "start", kCaptionStyle);
  svg.beginClippedGroup(panel.left, panel.top, panel.width(), panel.height());
  const ProfileInterval& interval = fit.temperatureInterval;
  const double low = interval.lower ? panel.pageX(*interval.lower) : panel.left;
  const double high = interval.upper ? panel.pageX(*interval.upper) : panel.right;
  svg.rect(low, panel.top, std::max(high - low, 2.0), panel.height(), kIntervalFill);
  const double centre = panel.pageX(fit.temperature);
  svg.line(centre, panel.top, centre, panel.bottom,
           colourStyle("stroke", kModelColour, R"(stroke-width="1.2" stroke-dasharray="5,4")"));
  const double level = panel.pageY(1.0);
  svg.line(panel.left, level, panel.right, level,
           R"(stroke="#555" stroke-width="1" stroke-dasharray="3,3")");
  std::vector<Point> run;
  const auto flush = [&] {
    svg.polyline(run, colourStyle("stroke", kCurveColour, R"(fill="none" stroke-width="1.5")"));
    run.clear();
  };
  for (std::size_t point = 0; point < input.curveTemperatures.size(); ++point) {
    const double rise = input.curveDeviance[point] - fit.deviance;
    if (std::isfinite(rise)) {
      run.emplace_back(panel.pageX(input.curveTemperatures[point]), panel.pageY(rise));
    } else {
      flush();
    }
  }
  flush();
  svg.circle(centre, panel.pageY(0.0), 4.5,
             colourStyle("fill", kModelColour, R"(stroke="white" stroke-width="1.2")"));
  svg.endGroup();
  svg.text(panel.right - 6, level - 5, "Minimum + 1", "end", R"(fill="#555" font-size="11")");
}

std::string side(const std::optional<double>& bound, double temperature) {
  return bound ? compact(std::abs(*bound - temperature), 2) : "?";
}

std::string resultLine(const LikelihoodFit& fit) {
  const ProfileInterval& interval = fit.temperatureInterval;
  return "T = " + compact(fit.temperature, 2) + " K (−" + side(interval.lower, fit.temperature) +
         " / +" + side(interval.upper, fit.temperature) + " K),  Devianz/FG = " +
         compact(fit.deviance / static_cast<double>(fit.degreesOfFreedom), 3) +
         ",  p = " + compact(fit.probability, 3);
}

std::string parameterLine(const LikelihoodFit& fit) {
  std::string line = "Poisson-Likelihood: Amplitude " +
                     compact(fit.values[amplitudeParameter(fit.mainComponent)], 0) +
                     ",  Untergrund " + compact(fit.values[kBackground], 3) + " pro Kanal";
  if (fit.free[kSlope]) {
    line += ",  Steigung " + formatScientific(fit.values[kSlope], 3, false) + " pro Kanal";
  }
  if (fit.free[kTimeOffset]) {
    line += ",  Nullpunktversatz " + compact(fit.values[kTimeOffset], 3) + " Kanäle";
  }
  return line;
}

}  // namespace

std::string renderPoissonPlot(const PoissonPlotInput& input) {
  SvgDocument svg(kPageWidth, kPageHeight);
  const LikelihoodFit& fit = *input.fit;
  svg.text(kPageWidth / 2, 26, input.title, "middle",
           R"(fill="#111" font-size="17" font-weight="bold")");
  svg.text(kPageWidth / 2, 48, resultLine(fit), "middle", R"(fill="#111" font-size="14")");
  svg.text(kPageWidth / 2, 67, parameterLine(fit), "middle", R"(fill="#333" font-size="12")");
  const std::vector<double> flux = summedTerms(input.fluxTerms, input.means.size());
  const std::int32_t shown = shownChannels(std::span<const double>(flux), fittedCount(input));
  const SpectrumAxis axis{
      .kind = input.axis,
      .zeroChannel = input.channelZero - input.timeZeroShift + fit.values[kTimeOffset],
      .dwellTime = input.dwellTime,
      .flightPath = input.flightPath};
  drawSpectrum(svg, input, axis, flux, shown);
  drawResiduals(svg, input, axis, shown);
  drawProfile(svg, input);
  return svg.finish();
}
