/*
 * Draws an SVG chart of each file's fitted temperature against its place in the call order, with
 * the weighted mean and its sigma as a band across the panel. renderCampaignOverview builds a
 * Frame from a file axis and a temperature axis and draws the axes first. Inside a group clipped
 * to the panel it draws the mean band, then the points, and finally the legend below the panel. A
 * row without a temperature leaves a gap at its file number. A row lacking either sigma is drawn
 * as a hollow circle and is not counted in the mean.
 */
#include "fit/campaign_overview_plot.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "fit/plot_axis.h"
#include "fit/svg_document.h"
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

constexpr std::string_view kAxisStyle = R"(fill="none" stroke="#333" stroke-width="1")";
constexpr std::string_view kGridStyle = R"(stroke="#e4e4e4" stroke-width="1")";
constexpr std::string_view kTickLabelStyle = R"(fill="#333" font-size="12")";
constexpr std::string_view kTextStyle = R"(fill="#111" font-size="13")";
constexpr std::string_view kPointColour = "#1f4e9c";
constexpr std::string_view kBandStyle = R"(fill="#f9a825" fill-opacity="0.35")";
constexpr std::string_view kMeanStyle =
    R"(stroke="#c62828" stroke-width="1.5" stroke-dasharray="6,4")";

// Maps file numbers and temperatures onto the panel.
struct Frame {
  AxisScale files;
  AxisScale kelvin;

  double pageX(double file) const {
    return kPanelLeft + (file - files.low) / (files.high - files.low) * (kPanelRight - kPanelLeft);
  }
  double pageY(double temperature) const {
    return kPanelBottom -
           (temperature - kelvin.low) / (kelvin.high - kelvin.low) * (kPanelBottom - kPanelTop);
  }
};

// File numbers 1 .. count, half a file of room at either end; ticks on whole
// numbers only.
AxisScale fileAxis(std::size_t count) {
  // Callers pass a count of at least 1, so the range is never empty. The step comes from roundAxis
  // over 1..count aiming at about ten ticks, but it is never below one file.
  const auto last = static_cast<double>(count);
  return {0.5, last + 0.5, std::max(1.0, roundAxis(1.0, last, 10).step)};
}

// Spans every temperature together with its error bar, where a missing sigma counts as 0, and also
// the mean's band. With no temperature and no mean, low stays infinite, so this is only useful
// when some row has a temperature.
AxisScale temperatureAxis(std::span<const ReportRow> rows, const TemperatureAgreement& agreement) {
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  const auto include = [&](double value) {
    low = std::min(low, value);
    high = std::max(high, value);
  };
  for (const ReportRow& row : rows) {
    if (row.temperature) {
      include(*row.temperature - row.sigmaBelow.value_or(0.0));
      include(*row.temperature + row.sigmaAbove.value_or(0.0));
    }
  }
  if (agreement.measurements > 0) {
    include(agreement.mean - agreement.meanSigma);
    include(agreement.mean + agreement.meanSigma);
  }
  return roundAxis(low, high, 6);
}

void drawAxes(SvgDocument& svg, const Frame& frame, std::size_t files) {
  std::vector<SvgDocument::Segment> grid;
  std::vector<SvgDocument::Segment> ticks;
  // File ticks start one step in rather than at zero, stop at the last file, and are labelled as
  // integers.
  for (double file = frame.files.step; file <= static_cast<double>(files);
       file += frame.files.step) {
    const double x = frame.pageX(file);
    ticks.push_back({x, kPanelBottom, x, kPanelBottom + 5});
    svg.text(x, kPanelBottom + 19, formatInteger(static_cast<std::int64_t>(file)), "middle",
             kTickLabelStyle);
  }
  for (const double kelvin : axisTicks(frame.kelvin)) {
    const double y = frame.pageY(kelvin);
    grid.push_back({kPanelLeft, y, kPanelRight, y});
    ticks.push_back({kPanelLeft - 5, y, kPanelLeft, y});
    svg.text(kPanelLeft - 8, y + 4, tickLabel(kelvin, frame.kelvin.step), "end", kTickLabelStyle);
  }
  svg.segments(grid, kGridStyle);
  svg.segments(ticks, kAxisStyle);
  svg.rect(kPanelLeft, kPanelTop, kPanelRight - kPanelLeft, kPanelBottom - kPanelTop, kAxisStyle);
  svg.text(0.5 * (kPanelLeft + kPanelRight), kPanelBottom + 40,
           "Datei (Nummer in der Reihenfolge des Aufrufs)", "middle", kTextStyle);
  // Rotated by -90 degrees so the label reads upward along the left edge of the panel.
  svg.text(kPanelLeft - 62, 0.5 * (kPanelTop + kPanelBottom), "Temperatur (K)", "middle",
           kTextStyle, -90.0);
}

// Builds `property="#1f4e9c" rest`. For example, colour("fill", "") yields fill="#1f4e9c" followed
// by a trailing space.
std::string colour(std::string_view property, std::string_view rest) {
  std::string style(property);
  style += "=\"";
  style += kPointColour;
  style += "\" ";
  style += rest;
  return style;
}

void drawMean(SvgDocument& svg, const Frame& frame, const TemperatureAgreement& agreement) {
  const double top = frame.pageY(agreement.mean + agreement.meanSigma);
  const double bottom = frame.pageY(agreement.mean - agreement.meanSigma);
  // The band is centred on the mean and is at least kThinnestBand high, so a zero sigma still
  // shows a 1.5-unit stripe.
  const double height = std::max(bottom - top, kThinnestBand);
  const double centre = frame.pageY(agreement.mean);
  svg.rect(kPanelLeft, centre - 0.5 * height, kPanelRight - kPanelLeft, height, kBandStyle);
  svg.line(kPanelLeft, centre, kPanelRight, centre, kMeanStyle);
}

void drawTemperatures(SvgDocument& svg, const Frame& frame, std::span<const ReportRow> rows) {
  // The caller only draws when rows is non-empty, so this division is safe. With 100 rows, room is
  // 7.75 and the radius is 2.325. With 500 rows, room is 1.55, so 0.465 is clamped up to 1.2.
  const double room = (kPanelRight - kPanelLeft) / static_cast<double>(rows.size());
  const double radius = std::clamp(kDotShareOfRoom * room, kSmallestDot, kLargestDot);
  std::vector<SvgDocument::Segment> bars;
  std::vector<SvgDocument::Segment> dots;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ReportRow& row = rows[i];
    if (!row.temperature) {
      continue;
    }
    const double x = frame.pageX(static_cast<double>(i + 1));
    const double y = frame.pageY(*row.temperature);
    // Rows with both sigmas are gathered into two shared paths, bars and dots. Other rows get a
    // hollow circle drawn at once.
    if (row.sigmaBelow && row.sigmaAbove) {
      bars.push_back({x, frame.pageY(*row.temperature - *row.sigmaBelow), x,
                      frame.pageY(*row.temperature + *row.sigmaAbove)});
      // A zero-length stroke with round caps: a dot in a few bytes.
      dots.push_back({x, y, x, y});
    } else {
      svg.circle(x, y, radius, colour("stroke", R"(fill="white" stroke-width="1.3")"));
    }
  }
  svg.segments(bars, colour("stroke", R"(stroke-width="1.2")"));
  // The round-capped zero-length strokes become dots of diameter 2 * radius.
  svg.segments(dots, colour("stroke", "stroke-width=\"" + svgNumber(2.0 * radius) +
                                          R"(" stroke-linecap="round")"));
}

void drawLegend(SvgDocument& svg, std::span<const ReportRow> rows,
                const TemperatureAgreement& agreement) {
  // The legend sits 22 units above the page's bottom edge. The mean's entry appears only when
  // there is a mean, and it shifts the following entries 230 units right.
  const double y = kPageHeight - 22;
  double x = kPanelLeft;
  if (agreement.measurements > 0) {
    svg.rect(x, y - 10, 26, 12, kBandStyle);
    svg.line(x, y - 4, x + 26, y - 4, kMeanStyle);
    svg.text(x + 34, y, "gewichtetes Mittel ± σ", "start", kTextStyle);
    x += 230;
  }
  svg.line(x + 8, y - 12, x + 8, y + 4, colour("stroke", R"(stroke-width="1.2")"));
  svg.circle(x + 8, y - 4, 3.5, colour("fill", ""));
  svg.text(x + 22, y, "Temperatur ± σ", "start", kTextStyle);
  x += 160;
  // The hollow-circle entry appears only when some drawn temperature lacks either sigma.
  const bool withoutSigma = std::any_of(rows.begin(), rows.end(), [](const ReportRow& row) {
    return row.temperature && !(row.sigmaBelow && row.sigmaAbove);
  });
  if (withoutSigma) {
    svg.circle(x + 8, y - 4, 3.5, colour("stroke", R"(fill="white" stroke-width="1.3")"));
    svg.text(x + 22, y, "ohne σ, nicht im Mittel", "start", kTextStyle);
  }
}

std::string headline(const TemperatureAgreement& agreement) {
  if (agreement.measurements == 0) {
    return "keine Temperatur mit Fehler: kein Mittel";
  }
  // Uses the singular "Datei" for one measurement. χ²/FG is appended only when the agreement
  // carries a value for it.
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
  // At least 1 is passed so that an empty row list still gets the axis 0.5..1.5.
  const Frame frame{fileAxis(std::max<std::size_t>(rows.size(), 1)),
                    temperatureAxis(rows, agreement)};
  drawAxes(svg, frame, rows.size());
  // Anything drawn outside the panel, such as a bar beyond the rounded axis, is clipped at the
  // panel's frame.
  svg.beginClippedGroup(kPanelLeft, kPanelTop, kPanelRight - kPanelLeft, kPanelBottom - kPanelTop);
  if (agreement.measurements > 0) {
    drawMean(svg, frame, agreement);
  }
  if (!rows.empty()) {
    drawTemperatures(svg, frame, rows);
  }
  svg.endGroup();
  drawLegend(svg, rows, agreement);
  return svg.finish();
}
