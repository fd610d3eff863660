#include "fit/report/campaign_overview_plot.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "svg/plot_axis.h"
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
// The ring around a run far from its set temperature.
constexpr std::string_view kFarRingStyle = R"(fill="none" stroke="#b71c1c" stroke-width="1.6")";
constexpr double kFarRingGap = 3.0;
// Temperatures spanning more than this factor get a logarithmic axis, so
// that the cold runs do not crowd at its foot.
constexpr double kLogarithmicSpan = 5.0;
constexpr int kMostTemperatureDecades = 6;
// A legend line below the first for the instruments and the marks.
constexpr double kLegendLineHeight = 20.0;

// How the points of each instrument are drawn, in the order the
// instruments first appear; beyond four the shapes repeat.
enum class Marker { Dot, Square, Diamond, Triangle };
constexpr Marker kMarkers[] = {Marker::Dot, Marker::Square, Marker::Diamond, Marker::Triangle};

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

// The linear horizontal axis over places (axisValue's) of rows rows: the
// files' numbers, or the values with room beside the outermost points, so
// that no dot sits on the frame.
ValueAxis placeAxis(OverviewAxis axis, const Extent& places, std::size_t rows) {
  if (axis == OverviewAxis::Files) {
    return {false, fileAxis(std::max<std::size_t>(rows, 1))};
  }
  const double margin = kAxisMarginShare * std::max(places.high - places.low, 1.0);
  return {false, roundAxis(places.low - margin, places.high + margin, 8)};
}

// Both axes of the overview, in the panel's positions: values, or log10 of
// them on decade axes.
struct OverviewScales {
  ValueAxis x;
  ValueAxis y;
};

// The temperatures span more than kLogarithmicSpan.
bool logarithmicTemperatures(std::span<const ReportRow> rows) {
  Extent kelvin;
  for (const ReportRow& row : rows) {
    if (row.temperature) {
      kelvin.include(*row.temperature);
    }
  }
  return kelvin.low > 0.0 && kelvin.high > kLogarithmicSpan * kelvin.low;
}

OverviewScales overviewScales(OverviewAxis axis, std::span<const ReportRow> rows,
                              const std::optional<TemperatureAgreement>& mean) {
  const bool decades = logarithmicTemperatures(rows);
  Extent kelvin;
  Extent places;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ReportRow& row = rows[i];
    if (!row.temperature) {
      continue;
    }
    kelvin.include(*row.temperature);
    for (const double end : {*row.temperature - row.sigmaBelow.value_or(0.0),
                             *row.temperature + row.sigmaAbove.value_or(0.0)}) {
      // An error bar reaching to 0 or below does not widen a decade axis.
      if (!decades || end > 0.0) {
        kelvin.include(end);
      }
    }
    if (const auto place = axisValue(axis, row, i)) {
      places.include(*place);
      if (axis == OverviewAxis::SetTemperature) {
        kelvin.include(*place);
      }
    }
  }
  if (mean) {
    kelvin.include(mean->mean - mean->meanSigma);
    kelvin.include(mean->mean + mean->meanSigma);
  }
  OverviewScales scales;
  scales.y = decades ? ValueAxis{true, decadeAxis(kelvin.low, kelvin.high, kMostTemperatureDecades)}
                     : ValueAxis{false, roundAxis(kelvin.low, kelvin.high, 6)};
  if (axis == OverviewAxis::SetTemperature && decades && places.low > 0.0) {
    // On decades both ways the line T = T_soll stays straight.
    scales.x = {true, decadeAxis(places.low, places.high, kMostTemperatureDecades)};
  } else {
    scales.x = placeAxis(axis, places, rows.size());
  }
  return scales;
}

std::vector<AxisTick> ticksOf(const ValueAxis& axis) {
  return axis.decades ? decadeTicks(axis.scale) : linearTicks(axis.scale);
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

void drawMean(SvgDocument& svg, const Panel& panel, const ValueAxis& kelvin,
              const TemperatureAgreement& agreement) {
  const double top = panel.pageY(kelvin.position(agreement.mean + agreement.meanSigma));
  const double bottom = panel.pageY(kelvin.position(agreement.mean - agreement.meanSigma));
  const double height = std::max(bottom - top, kThinnestBand);
  const double centre = panel.pageY(kelvin.position(agreement.mean));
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
  std::string title = row.file + ": T = " + formatFixed(*row.temperature, kMeanDecimals) + " K (−" +
                      side(row.sigmaBelow) + " / +" + side(row.sigmaAbove) + " K)";
  if (row.setTemperature) {
    title += ", T_soll = " + formatFixedTrimmed(*row.setTemperature, kMeanDecimals) + " K";
  }
  if (farFromSetTemperature(row)) {
    title += ", mehr als " + formatFixedTrimmed(kSetTemperatureSigmas, 1) + " σ vom Sollwert";
  }
  if (doubted(row)) {
    title += "; nicht im Mittel: " + row.notes;
  }
  return title;
}

// The instruments of the rows with a temperature, in the order they first
// appear; a row without its instrument counts as none of them.
std::vector<FileInstrument> instrumentsOf(std::span<const ReportRow> rows) {
  std::vector<FileInstrument> instruments;
  for (const ReportRow& row : rows) {
    if (row.temperature && row.instrument &&
        std::find(instruments.begin(), instruments.end(), *row.instrument) == instruments.end()) {
      instruments.push_back(*row.instrument);
    }
  }
  return instruments;
}

Marker markerOf(const ReportRow& row, std::span<const FileInstrument> instruments) {
  if (!row.instrument) {
    return Marker::Dot;
  }
  const auto found = std::find(instruments.begin(), instruments.end(), *row.instrument);
  return kMarkers[static_cast<std::size_t>(found - instruments.begin()) % std::size(kMarkers)];
}

// A filled marker of radius r at (x, y): dots and squares as zero-length
// strokes with round or square caps, the others as small closed polygons.
void drawMarker(SvgDocument& svg, Marker marker, double x, double y, double r,
                std::string_view colour) {
  switch (marker) {
    case Marker::Dot:
    case Marker::Square:
      svg.segments({{x, y, x, y}},
                   colourStyle("stroke", colour,
                               "stroke-width=\"" + svgNumber(2.0 * r) + "\" stroke-linecap=\"" +
                                   (marker == Marker::Dot ? "round" : "square") + "\""));
      return;
    case Marker::Diamond:
      svg.polyline({{x, y - 1.3 * r},
                    {x + 1.3 * r, y},
                    {x, y + 1.3 * r},
                    {x - 1.3 * r, y},
                    {x, y - 1.3 * r}},
                   colourStyle("fill", colour));
      return;
    case Marker::Triangle:
      svg.polyline({{x, y - 1.4 * r},
                    {x + 1.3 * r, y + 0.9 * r},
                    {x - 1.3 * r, y + 0.9 * r},
                    {x, y - 1.4 * r}},
                   colourStyle("fill", colour));
      return;
  }
}

// The radius of a file's dot: a share of the room one of rows files has on
// the panel, within bounds.
double dotRadius(const Panel& panel, std::size_t rows) {
  const double room = panel.width() / static_cast<double>(std::max<std::size_t>(rows, 1));
  return std::clamp(kDotShareOfRoom * room, kSmallestDot, kLargestDot);
}

void drawTemperatures(SvgDocument& svg, const Panel& panel, std::span<const ReportRow> rows,
                      OverviewAxis axis, const OverviewScales& scales,
                      std::span<const FileInstrument> instruments) {
  const double radius = dotRadius(panel, rows.size());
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
    const double x = panel.pageX(scales.x.position(*place));
    const double y = panel.pageY(scales.y.position(*row.temperature));
    const Marker marker = markerOf(row, instruments);
    if (row.sigmaBelow && row.sigmaAbove) {
      bars[kind].push_back({x, panel.pageY(scales.y.position(*row.temperature - *row.sigmaBelow)),
                            x, panel.pageY(scales.y.position(*row.temperature + *row.sigmaAbove))});
      if (marker == Marker::Dot) {
        // A zero-length stroke with round caps: a dot in a few bytes.
        dots[kind].push_back({x, y, x, y});
      } else {
        drawMarker(svg, marker, x, y, radius, colours[kind]);
      }
    } else {
      svg.circle(x, y, radius,
                 colourStyle("stroke", colours[kind], R"(fill="white" stroke-width="1.3")"));
    }
    if (farFromSetTemperature(row)) {
      svg.circle(x, y, radius + kFarRingGap, kFarRingStyle);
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

// "0.3 m, 200 Hz, 2.5 µs": an instrument as the legend names it.
std::string instrumentText(const FileInstrument& instrument) {
  constexpr int kSettingDecimals = 6;
  return formatFixedTrimmed(instrument.flightPath, kSettingDecimals) + " m, " +
         formatFixedTrimmed(instrument.chopperFrequency, kSettingDecimals) + " Hz, " +
         formatFixedTrimmed(instrument.dwellTime * 1e6, kSettingDecimals) + " µs";
}

bool anyFarFromSetTemperature(std::span<const ReportRow> rows) {
  return std::any_of(rows.begin(), rows.end(), farFromSetTemperature);
}

// The legend's lines below the first: one entry per instrument where there
// are several, and the ring of runs far from their set temperature.
std::size_t extraLegendLines(std::span<const ReportRow> rows,
                             std::span<const FileInstrument> instruments) {
  return (instruments.size() > 1 ? 1 : 0) + (anyFarFromSetTemperature(rows) ? 1 : 0);
}

void drawLegend(SvgDocument& svg, std::span<const ReportRow> rows,
                const std::optional<TemperatureAgreement>& mean, OverviewAxis axis,
                std::span<const FileInstrument> instruments, double bottom) {
  double y =
      bottom - 22 - kLegendLineHeight * static_cast<double>(extraLegendLines(rows, instruments));
  double x = kPanelLeft;
  if (axis == OverviewAxis::SetTemperature) {
    svg.line(x, y - 4, x + 26, y - 4, kMeanStyle);
    svg.text(x + 34, y, "T = T_soll", "start", kAxisTitleStyle);
    x += 130;
  } else if (mean) {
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
  if (instruments.size() > 1) {
    y += kLegendLineHeight;
    x = kPanelLeft;
    svg.text(x, y, "Instrument:", "start", kAxisTitleStyle);
    x += 85;
    for (std::size_t i = 0; i < instruments.size(); ++i) {
      drawMarker(svg, kMarkers[i % std::size(kMarkers)], x + 8, y - 4, 3.5, kMeasurementColour);
      const std::string text = instrumentText(instruments[i]);
      svg.text(x + 20, y, text, "start", kAxisTitleStyle);
      x += 34 + kLabelCharacterWidth * characters(text);
    }
  }
  if (anyFarFromSetTemperature(rows)) {
    y += kLegendLineHeight;
    svg.circle(kPanelLeft + 8, y - 4, 3.5 + kFarRingGap, kFarRingStyle);
    svg.text(kPanelLeft + 22, y,
             "mehr als " + formatFixedTrimmed(kSetTemperatureSigmas, 1) + " σ vom Sollwert",
             "start", kAxisTitleStyle);
  }
}

std::string headline(std::span<const TemperatureGroup> groups,
                     const std::optional<TemperatureAgreement>& mean, OverviewAxis axis) {
  if (axis == OverviewAxis::SetTemperature) {
    return "gemessene gegen eingestellte Temperatur, die Linie T = T_soll";
  }
  const bool anyMeasurement =
      std::any_of(groups.begin(), groups.end(),
                  [](const TemperatureGroup& g) { return g.agreement.measurements > 0; });
  if (!anyMeasurement) {
    return "keine Temperatur mit Fehler: kein Mittel";
  }
  if (!mean) {
    if (groups.size() > 1) {
      return "verschiedene Solltemperaturen: kein gemeinsames Mittel";
    }
    std::string text = "die Dateien streuen mehr, als ihre Fehler erlauben: kein Mittel";
    if (groups.front().agreement.chiSquarePerDegree) {
      text += ",  χ²/FG = " +
              formatFixed(*groups.front().agreement.chiSquarePerDegree, kChiSquareDecimals);
    }
    return text;
  }
  std::string text = "Mittel " + formatFixed(mean->mean, kMeanDecimals) + " ± " +
                     formatFixed(mean->meanSigma, kMeanDecimals) + " K aus " +
                     formatInteger(mean->measurements) +
                     (mean->measurements == 1 ? " Datei" : " Dateien");
  if (mean->chiSquarePerDegree) {
    text += ",  χ²/FG = " + formatFixed(*mean->chiSquarePerDegree, kChiSquareDecimals);
  }
  return text;
}

// The title of the horizontal axis; named: the files' names label it.
std::string axisTitle(OverviewAxis axis, std::span<const ReportRow> rows, bool named) {
  switch (axis) {
    case OverviewAxis::SetTemperature:
      return "Solltemperatur T_soll (K)";
    case OverviewAxis::Time: {
      // The rows of a run list share one origin, or have none.
      const auto dated = std::find_if(rows.begin(), rows.end(),
                                      [](const ReportRow& row) { return !row.timeOrigin.empty(); });
      return dated == rows.end() ? "Zeit (Einheit der Laufliste)"
                                 : "Zeit (Stunden seit " + dated->timeOrigin + ")";
    }
    case OverviewAxis::Files:
      break;
  }
  return named ? "Datei (in der Reihenfolge des Aufrufs)"
               : "Datei (Nummer in der Reihenfolge des Aufrufs)";
}

}  // namespace

OverviewAxis overviewAxis(std::span<const ReportRow> rows) {
  const bool anyTemperature = std::any_of(
      rows.begin(), rows.end(), [](const ReportRow& row) { return row.temperature.has_value(); });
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
                                   std::span<const TemperatureGroup> groups) {
  const OverviewAxis axis = overviewAxis(rows);
  const std::optional<TemperatureAgreement> mean =
      axis == OverviewAxis::SetTemperature ? std::nullopt : campaignMean(groups);
  const std::vector<FileInstrument> instruments = instrumentsOf(rows);
  const double height =
      kPageHeight + kLegendLineHeight * static_cast<double>(extraLegendLines(rows, instruments));
  SvgDocument svg(kPageWidth, height);
  svg.text(kPageWidth / 2, 28, "Temperaturen der Dateien", "middle",
           R"(fill="#111" font-size="17" font-weight="bold")");
  svg.text(kPageWidth / 2, 50, headline(groups, mean, axis), "middle",
           R"(fill="#111" font-size="14")");
  const OverviewScales scales = overviewScales(axis, rows, mean);
  const Panel panel{kPanelLeft,   kPanelTop,      kPanelRight,
                    kPanelBottom, scales.x.scale, scales.y.scale};
  drawFrame(svg, panel, axis == OverviewAxis::Files ? fileTicks(panel, rows) : ticksOf(scales.x),
            ticksOf(scales.y), axisTitle(axis, rows, fileNamesFit(panel, rows)),
            scales.y.decades ? "Temperatur (K, logarithmisch)" : "Temperatur (K)");
  svg.beginClippedGroup(panel.left, panel.top, panel.width(), panel.height());
  if (axis == OverviewAxis::SetTemperature && scales.x.decades == scales.y.decades) {
    drawSetLine(svg, panel);
  } else if (mean) {
    drawMean(svg, panel, scales.y, *mean);
  }
  if (!rows.empty()) {
    drawTemperatures(svg, panel, rows, axis, scales, instruments);
  }
  svg.endGroup();
  drawLegend(svg, rows, mean, axis, instruments, height);
  return svg.finish();
}

std::string renderMonitorOverview(std::span<const ReportRow> rows) {
  const bool overTime = std::all_of(rows.begin(), rows.end(), [](const ReportRow& row) {
    return !row.fluxPerMonitor || row.time;
  });
  const OverviewAxis axis = overTime ? OverviewAxis::Time : OverviewAxis::Files;
  Extent flux;
  Extent places;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (const std::optional<PerMonitor>& perMonitor = rows[i].fluxPerMonitor) {
      const double sigma = perMonitor->sigma.value_or(0.0);
      flux.include(perMonitor->value - sigma);
      flux.include(perMonitor->value + sigma);
      places.include(*axisValue(axis, rows[i], i));
    }
  }
  // No legend below: the panel and its axis titles only.
  SvgDocument svg(kPageWidth, kPanelBottom + 50.0);
  svg.text(kPageWidth / 2, 28, "Thermischer Fluss pro Monitorzählung", "middle",
           R"(fill="#111" font-size="17" font-weight="bold")");
  svg.text(kPageWidth / 2, 50,
           "die Neutronen aller Maxwell-Komponenten durch die Zählung des Monitors, ± σ", "middle",
           R"(fill="#111" font-size="14")");
  const ValueAxis x = placeAxis(axis, places, rows.size());
  const AxisScale y = roundAxis(flux.low, flux.high, 6);
  const Panel panel{kPanelLeft, kPanelTop, kPanelRight, kPanelBottom, x.scale, y};
  drawFrame(svg, panel, axis == OverviewAxis::Files ? fileTicks(panel, rows) : ticksOf(x),
            linearTicks(y), axisTitle(axis, rows, fileNamesFit(panel, rows)),
            "Neutronen pro Monitorzählung");
  svg.beginClippedGroup(panel.left, panel.top, panel.width(), panel.height());
  std::vector<SvgDocument::Segment> bars;
  std::vector<SvgDocument::Segment> dots;
  std::vector<std::pair<Point, std::string>> titles;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::optional<PerMonitor>& perMonitor = rows[i].fluxPerMonitor;
    if (!perMonitor) {
      continue;
    }
    const double px = panel.pageX(*axisValue(axis, rows[i], i));
    const double py = panel.pageY(perMonitor->value);
    if (perMonitor->sigma) {
      bars.push_back({px, panel.pageY(perMonitor->value - *perMonitor->sigma), px,
                      panel.pageY(perMonitor->value + *perMonitor->sigma)});
    }
    dots.push_back({px, py, px, py});
    const int decimals = perMonitorDecimals(perMonitor->value);
    titles.push_back(
        {{px, py},
         rows[i].file + ": " + formatFixed(perMonitor->value, decimals) + " ± " +
             (perMonitor->sigma ? formatFixed(*perMonitor->sigma, decimals) : std::string("?"))});
  }
  svg.segments(bars, colourStyle("stroke", kMeasurementColour, R"(stroke-width="1.2")"));
  svg.segments(dots,
               colourStyle("stroke", kMeasurementColour,
                           "stroke-width=\"" + svgNumber(2.0 * dotRadius(panel, rows.size())) +
                               R"(" stroke-linecap="round")"));
  // Over the dots, unseen, a target no smaller than the largest dot that names each.
  for (const auto& [point, title] : titles) {
    svg.titledCircle(point.first, point.second, kLargestDot, R"(fill="transparent")", title);
  }
  svg.endGroup();
  return svg.finish();
}
