#include "fit/report/campaign_overview_plot.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "svg/plot_panel.h"
#include "workspace/number_format.h"

namespace {

constexpr double kPageWidth = 900.0;
constexpr double kPageHeight = 470.0;
constexpr double kPanelLeft = 95.0;
constexpr double kPanelRight = 870.0;
constexpr double kPanelTop = 70.0;
constexpr double kPanelBottom = 370.0;
constexpr int kMeanDecimals = 3;  // as the page states the mean
constexpr int kChiSquareDecimals = 2;
// A file's dot takes this share of the room one file has, within bounds.
constexpr double kDotShareOfRoom = 0.3;
constexpr double kSmallestDot = 1.2;
constexpr double kLargestDot = 4.0;
// The mean's band stays visible however narrow.
constexpr double kThinnestBand = 1.5;

constexpr std::string_view kBandStyle = R"(fill="#f9a825" fill-opacity="0.35")";
constexpr std::string_view kMeanStyle =
    R"(stroke="#c62828" stroke-width="1.5" stroke-dasharray="6,4")";

// File numbers 1 .. count, half a file of room at either end; ticks on whole
// numbers only.
AxisScale fileAxis(std::size_t count) {
  const auto last = static_cast<double>(count);
  return {0.5, last + 0.5, std::max(1.0, roundAxis(1.0, last, 10).step)};
}

AxisScale temperatureAxis(std::span<const ReportRow> rows, const TemperatureAgreement& agreement) {
  Extent kelvin;
  for (const ReportRow& row : rows) {
    if (row.temperature) {
      kelvin.include(*row.temperature - row.sigmaBelow.value_or(0.0));
      kelvin.include(*row.temperature + row.sigmaAbove.value_or(0.0));
    }
  }
  if (agreement.measurements > 0) {
    kelvin.include(agreement.mean - agreement.meanSigma);
    kelvin.include(agreement.mean + agreement.meanSigma);
  }
  return roundAxis(kelvin.low, kelvin.high, 6);
}

// Ticks on the whole file numbers that are multiples of the axis's step.
std::vector<AxisTick> fileTicks(const AxisScale& files, std::size_t count) {
  std::vector<AxisTick> ticks;
  for (double file = files.step; file <= static_cast<double>(count); file += files.step) {
    ticks.push_back({file, formatInteger(static_cast<std::int64_t>(file))});
  }
  return ticks;
}

void drawMean(SvgDocument& svg, const Panel& panel, const TemperatureAgreement& agreement) {
  const double top = panel.pageY(agreement.mean + agreement.meanSigma);
  const double bottom = panel.pageY(agreement.mean - agreement.meanSigma);
  const double height = std::max(bottom - top, kThinnestBand);
  const double centre = panel.pageY(agreement.mean);
  svg.rect(panel.left, centre - 0.5 * height, panel.width(), height, kBandStyle);
  svg.line(panel.left, centre, panel.right, centre, kMeanStyle);
}

void drawTemperatures(SvgDocument& svg, const Panel& panel, std::span<const ReportRow> rows) {
  const double room = panel.width() / static_cast<double>(rows.size());
  const double radius = std::clamp(kDotShareOfRoom * room, kSmallestDot, kLargestDot);
  std::vector<SvgDocument::Segment> bars;
  std::vector<SvgDocument::Segment> dots;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ReportRow& row = rows[i];
    if (!row.temperature) {
      continue;
    }
    const double x = panel.pageX(static_cast<double>(i + 1));
    const double y = panel.pageY(*row.temperature);
    if (row.sigmaBelow && row.sigmaAbove) {
      bars.push_back({x, panel.pageY(*row.temperature - *row.sigmaBelow), x,
                      panel.pageY(*row.temperature + *row.sigmaAbove)});
      // A zero-length stroke with round caps: a dot in a few bytes.
      dots.push_back({x, y, x, y});
    } else {
      svg.circle(x, y, radius,
                 colourStyle("stroke", kMeasurementColour, R"(fill="white" stroke-width="1.3")"));
    }
  }
  svg.segments(bars, colourStyle("stroke", kMeasurementColour, R"(stroke-width="1.2")"));
  svg.segments(dots, colourStyle("stroke", kMeasurementColour,
                                 "stroke-width=\"" + svgNumber(2.0 * radius) +
                                     R"(" stroke-linecap="round")"));
}

void drawLegend(SvgDocument& svg, std::span<const ReportRow> rows,
                const TemperatureAgreement& agreement) {
  const double y = kPageHeight - 22;
  double x = kPanelLeft;
  if (agreement.measurements > 0) {
    svg.rect(x, y - 10, 26, 12, kBandStyle);
    svg.line(x, y - 4, x + 26, y - 4, kMeanStyle);
    svg.text(x + 34, y, "gewichtetes Mittel ± σ", "start", kAxisTitleStyle);
    x += 230;
  }
  svg.line(x + 8, y - 12, x + 8, y + 4,
           colourStyle("stroke", kMeasurementColour, R"(stroke-width="1.2")"));
  svg.circle(x + 8, y - 4, 3.5, colourStyle("fill", kMeasurementColour));
  svg.text(x + 22, y, "Temperatur ± σ", "start", kAxisTitleStyle);
  x += 160;
  const bool withoutSigma = std::any_of(rows.begin(), rows.end(), [](const ReportRow& row) {
    return row.temperature && !(row.sigmaBelow && row.sigmaAbove);
  });
  if (withoutSigma) {
    svg.circle(x + 8, y - 4, 3.5,
               colourStyle("stroke", kMeasurementColour, R"(fill="white" stroke-width="1.3")"));
    svg.text(x + 22, y, "ohne σ, nicht im Mittel", "start", kAxisTitleStyle);
  }
}

std::string headline(const TemperatureAgreement& agreement) {
  if (agreement.measurements == 0) {
    return "keine Temperatur mit Fehler: kein Mittel";
  }
  std::string text = "Mittel " + formatFixed(agreement.mean, kMeanDecimals) + " ± " +
                     formatFixed(agreement.meanSigma, kMeanDecimals) + " K aus " +
                     formatInteger(agreement.measurements) +
                     (agreement.measurements == 1 ? " Datei" : " Dateien");
  if (agreement.chiSquarePerDegree) {
    text += ",  χ²/FG = " + formatFixed(*agreement.chiSquarePerDegree, kChiSquareDecimals);
  }
  return text;
}

}  // namespace

std::string renderCampaignOverview(std::span<const ReportRow> rows,
                                   const TemperatureAgreement& agreement) {
  SvgDocument svg(kPageWidth, kPageHeight);
  svg.text(kPageWidth / 2, 28, "Temperaturen der Dateien", "middle",
           R"(fill="#111" font-size="17" font-weight="bold")");
  svg.text(kPageWidth / 2, 50, headline(agreement), "middle", R"(fill="#111" font-size="14")");
  const Panel panel{kPanelLeft,
                    kPanelTop,
                    kPanelRight,
                    kPanelBottom,
                    fileAxis(std::max<std::size_t>(rows.size(), 1)),
                    temperatureAxis(rows, agreement)};
  drawFrame(svg, panel, fileTicks(panel.x, rows.size()), linearTicks(panel.y),
            "Datei (Nummer in der Reihenfolge des Aufrufs)", "Temperatur (K)");
  svg.beginClippedGroup(panel.left, panel.top, panel.width(), panel.height());
  if (agreement.measurements > 0) {
    drawMean(svg, panel, agreement);
  }
  if (!rows.empty()) {
    drawTemperatures(svg, panel, rows);
  }
  svg.endGroup();
  drawLegend(svg, rows, agreement);
  return svg.finish();
}
