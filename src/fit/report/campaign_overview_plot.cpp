#include "fit/report/campaign_overview_plot.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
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
// A tick label's width per character, generously, for the names of the files.
constexpr double kLabelCharacterWidth = 7.5;
constexpr double kLabelGap = 6.0;
// A value axis reaches this share of its span beyond the outermost points.
constexpr double kAxisMarginShare = 0.05;

// Fits the mean leaves out as doubted (poor fit, a warning).
constexpr std::string_view kDoubtedColour = "#e65100";

constexpr std::string_view kBandStyle = R"(fill="#f9a825" fill-opacity="0.35")";
constexpr std::string_view kMeanStyle =
    R"(stroke="#c62828" stroke-width="1.5" stroke-dasharray="6,4")";

// File numbers 1 .. count, half a file of room at either end; ticks on whole
// numbers only.
AxisScale fileAxis(std::size_t count) {
  const auto last = static_cast<double>(count);
  return {0.5, last + 0.5, std::max(1.0, roundAxis(1.0, last, 10).step)};
}

// Where row i stands on the axis; none: it has no value there.
std::optional<double> axisValue(OverviewAxis axis, const ReportRow& row, std::size_t i) {
  switch (axis) {
    case OverviewAxis::SetTemperature:
      return row.setTemperature;
    case OverviewAxis::Time:
      return row.time;
    case OverviewAxis::Files:
      break;
  }
  return static_cast<double>(i + 1);
}

AxisScale horizontalAxis(OverviewAxis axis, std::span<const ReportRow> rows) {
  if (axis == OverviewAxis::Files) {
    return fileAxis(std::max<std::size_t>(rows.size(), 1));
  }
  Extent values;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (const auto value = axisValue(axis, rows[i], i); value && rows[i].temperature) {
      values.include(*value);
    }
  }
  // Room beside the outermost points, so that no dot sits on the frame.
  const double margin = kAxisMarginShare * std::max(values.high - values.low, 1.0);
  return roundAxis(values.low - margin, values.high + margin, 8);
}

AxisScale temperatureAxis(std::span<const ReportRow> rows, const TemperatureAgreement& agreement,
                          OverviewAxis axis) {
  Extent kelvin;
  for (const ReportRow& row : rows) {
    if (row.temperature) {
      kelvin.include(*row.temperature - row.sigmaBelow.value_or(0.0));
      kelvin.include(*row.temperature + row.sigmaAbove.value_or(0.0));
      if (axis == OverviewAxis::SetTemperature) {
        kelvin.include(*row.setTemperature);
      }
    }
  }
  if (agreement.measurements > 0 && axis != OverviewAxis::SetTemperature) {
    kelvin.include(agreement.mean - agreement.meanSigma);
    kelvin.include(agreement.mean + agreement.meanSigma);
  }
  return roundAxis(kelvin.low, kelvin.high, 6);
}

// The name of a file without its folders, as a tick label shows it.
std::string shortName(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

// Characters of a UTF-8 text (its bytes that do not continue a character).
double characters(const std::string& text) {
  return static_cast<double>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Every file's name fits the room a file has on the axis.
bool fileNamesFit(const Panel& panel, std::span<const ReportRow> rows) {
  const double room = panel.width() / static_cast<double>(std::max<std::size_t>(rows.size(), 1));
  return std::all_of(rows.begin(), rows.end(), [room](const ReportRow& row) {
    return characters(shortName(row.file)) * kLabelCharacterWidth + kLabelGap <= room;
  });
}

// Every file's name under its place where they fit; otherwise ticks on the
// whole file numbers that are multiples of the axis's step.
std::vector<AxisTick> fileTicks(const Panel& panel, std::span<const ReportRow> rows) {
  std::vector<AxisTick> ticks;
  if (fileNamesFit(panel, rows)) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ticks.push_back({static_cast<double>(i + 1), shortName(rows[i].file)});
    }
    return ticks;
  }
  for (double file = panel.x.step; file <= static_cast<double>(rows.size()); file += panel.x.step) {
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

// The line T = T_soll across the panel.
void drawSetLine(SvgDocument& svg, const Panel& panel) {
  const double low = std::max(panel.x.low, panel.y.low);
  const double high = std::min(panel.x.high, panel.y.high);
  if (low < high) {
    svg.line(panel.pageX(low), panel.pageY(low), panel.pageX(high), panel.pageY(high), kMeanStyle);
  }
}

// "sample.asc: T = 299.525 K (−0.436 / +0.436 K)", a point's title.
std::string pointTitle(const ReportRow& row) {
  const auto side = [](const std::optional<double>& sigma) {
    return sigma ? formatFixed(*sigma, kMeanDecimals) : std::string("?");
  };
  std::string title = row.file + ": T = " + formatFixed(*row.temperature, kMeanDecimals) +
                      " K (−" + side(row.sigmaBelow) + " / +" + side(row.sigmaAbove) + " K)";
  if (row.setTemperature) {
    title += ", T_soll = " + formatFixedTrimmed(*row.setTemperature, kMeanDecimals) + " K";
  }
  if (doubted(row)) {
    title += "; nicht im Mittel: " + row.notes;
  }
  return title;
}

void drawTemperatures(SvgDocument& svg, const Panel& panel, std::span<const ReportRow> rows,
                      OverviewAxis axis) {
  const double room = panel.width() / static_cast<double>(rows.size());
  const double radius = std::clamp(kDotShareOfRoom * room, kSmallestDot, kLargestDot);
  struct Titled {
    double x, y;
    std::string title;
  };
  std::vector<Titled> titles;
  // Index 0: the temperatures of the mean, 1: the doubted ones.
  std::vector<SvgDocument::Segment> bars[2];
  std::vector<SvgDocument::Segment> dots[2];
  const std::string_view colours[2] = {kMeasurementColour, kDoubtedColour};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ReportRow& row = rows[i];
    const std::optional<double> place = axisValue(axis, row, i);
    if (!row.temperature || !place) {
      continue;
    }
    const std::size_t kind = doubted(row) ? 1 : 0;
    const double x = panel.pageX(*place);
    const double y = panel.pageY(*row.temperature);
    if (row.sigmaBelow && row.sigmaAbove) {
      bars[kind].push_back({x, panel.pageY(*row.temperature - *row.sigmaBelow), x,
                            panel.pageY(*row.temperature + *row.sigmaAbove)});
      // A zero-length stroke with round caps: a dot in a few bytes.
      dots[kind].push_back({x, y, x, y});
    } else {
      svg.circle(x, y, radius,
                 colourStyle("stroke", colours[kind], R"(fill="white" stroke-width="1.3")"));
    }
    titles.push_back({x, y, pointTitle(row)});
  }
  for (std::size_t kind = 0; kind < 2; ++kind) {
    svg.segments(bars[kind], colourStyle("stroke", colours[kind], R"(stroke-width="1.2")"));
    svg.segments(dots[kind], colourStyle("stroke", colours[kind],
                                         "stroke-width=\"" + svgNumber(2.0 * radius) +
                                             R"(" stroke-linecap="round")"));
  }
  // Over the dots, unseen, a target no smaller than the largest dot that names each.
  for (const Titled& point : titles) {
    svg.titledCircle(point.x, point.y, kLargestDot, R"(fill="transparent")", point.title);
  }
}

void drawLegend(SvgDocument& svg, std::span<const ReportRow> rows,
                const TemperatureAgreement& agreement, OverviewAxis axis) {
  const double y = kPageHeight - 22;
  double x = kPanelLeft;
  if (axis == OverviewAxis::SetTemperature) {
    svg.line(x, y - 4, x + 26, y - 4, kMeanStyle);
    svg.text(x + 34, y, "T = T_soll", "start", kAxisTitleStyle);
    x += 130;
  } else if (agreement.measurements > 0) {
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
    x += 200;
  }
  const bool anyDoubted = std::any_of(rows.begin(), rows.end(), [](const ReportRow& row) {
    return row.temperature && doubted(row);
  });
  if (anyDoubted) {
    svg.line(x + 8, y - 12, x + 8, y + 4,
             colourStyle("stroke", kDoubtedColour, R"(stroke-width="1.2")"));
    svg.circle(x + 8, y - 4, 3.5, colourStyle("fill", kDoubtedColour));
    svg.text(x + 22, y, "bezweifelt (Hinweis), nicht im Mittel", "start", kAxisTitleStyle);
  }
}

std::string headline(const TemperatureAgreement& agreement, OverviewAxis axis) {
  if (axis == OverviewAxis::SetTemperature) {
    return "gemessene gegen eingestellte Temperatur, die Linie T = T_soll";
  }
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

// The title of the horizontal axis; named: the files' names label it.
std::string_view axisTitle(OverviewAxis axis, bool named) {
  switch (axis) {
    case OverviewAxis::SetTemperature:
      return "Solltemperatur T_soll (K)";
    case OverviewAxis::Time:
      return "Zeit (Einheit der Laufliste)";
    case OverviewAxis::Files:
      break;
  }
  return named ? "Datei (in der Reihenfolge des Aufrufs)"
               : "Datei (Nummer in der Reihenfolge des Aufrufs)";
}

}  // namespace

OverviewAxis overviewAxis(std::span<const ReportRow> rows) {
  const bool anyTemperature =
      std::any_of(rows.begin(), rows.end(),
                  [](const ReportRow& row) { return row.temperature.has_value(); });
  const auto everyFitted = [rows, anyTemperature](auto has) {
    return anyTemperature && std::all_of(rows.begin(), rows.end(), [has](const ReportRow& row) {
             return !row.temperature || has(row);
           });
  };
  if (everyFitted([](const ReportRow& row) { return row.setTemperature.has_value(); })) {
    return OverviewAxis::SetTemperature;
  }
  if (everyFitted([](const ReportRow& row) { return row.time.has_value(); })) {
    return OverviewAxis::Time;
  }
  return OverviewAxis::Files;
}

std::string renderCampaignOverview(std::span<const ReportRow> rows,
                                   const TemperatureAgreement& agreement) {
  const OverviewAxis axis = overviewAxis(rows);
  SvgDocument svg(kPageWidth, kPageHeight);
  svg.text(kPageWidth / 2, 28, "Temperaturen der Dateien", "middle",
           R"(fill="#111" font-size="17" font-weight="bold")");
  svg.text(kPageWidth / 2, 50, headline(agreement, axis), "middle",
           R"(fill="#111" font-size="14")");
  const Panel panel{kPanelLeft,
                    kPanelTop,
                    kPanelRight,
                    kPanelBottom,
                    horizontalAxis(axis, rows),
                    temperatureAxis(rows, agreement, axis)};
  drawFrame(svg, panel, axis == OverviewAxis::Files ? fileTicks(panel, rows) : linearTicks(panel.x),
            linearTicks(panel.y), axisTitle(axis, fileNamesFit(panel, rows)), "Temperatur (K)");
  svg.beginClippedGroup(panel.left, panel.top, panel.width(), panel.height());
  if (axis == OverviewAxis::SetTemperature) {
    drawSetLine(svg, panel);
  } else if (agreement.measurements > 0) {
    drawMean(svg, panel, agreement);
  }
  if (!rows.empty()) {
    drawTemperatures(svg, panel, rows, axis);
  }
  svg.endGroup();
  drawLegend(svg, rows, agreement, axis);
  return svg.finish();
}
