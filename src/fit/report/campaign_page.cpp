/*
 * Builds the campaign's report page as one HTML string, with its style and sort script inline.
 * renderCampaignPage lays out the page in a fixed order: a count line, the verdict from summary,
 * the overview pictures, the result table, the derived table, the settings and the per-file
 * pictures. The helpers in the anonymous namespace each return one HTML fragment and are reached
 * only through renderCampaignPage. A row's 1-based position in input.rows is its number
 * everywhere, so the ids "datei-N" and "bild-N" and the derived table's "Nr." all refer to the
 * same file. The table's optional columns are chosen once by tableColumns, and both the heading
 * row and every body row use that choice.
 */
#include "fit/report/campaign_page.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fit/classic/classic_plot.h"
#include "fit/flight_time.h"
#include "fit/report/campaign_overview_plot.h"
#include "fit/report/derived_quantities.h"
#include "fit/report/result_notes.h"
#include "svg/svg_document.h"
#include "workspace/number_format.h"

namespace {

// Decimal places that formatFixed uses for each kind of number; kNeutronDecimals of 0 shows the
// neutron count as a whole number.
constexpr int kTemperatureDecimals = 3;
constexpr int kGoodnessDecimals = 4;
constexpr int kBackgroundDecimals = 3;
constexpr int kOffsetDecimals = 3;
constexpr int kMeanDecimals = 3;
constexpr int kProbabilityDecimals = 4;
constexpr int kNeutronDecimals = 0;
// A page with more pictures than this would make the browser load tens of
// megabytes; beyond it the rows link to the pictures' files instead.
constexpr std::size_t kMostPicturesOnPage = 100;
// Below this the probability is only said to be small.
constexpr double kSmallestProbabilityShown = 1e-4;

// Goes into the page's <style> element, so the page needs no stylesheet from elsewhere. The class
// names here (urteil, passt, streut, abseits, fehlgeschlagen, n, datei, hinweis) must match the
// ones written by the functions below. The id ergebnisse is what both these rules and kSortScript
// select.
constexpr std::string_view kStyle = R"(
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; color: #111;
       line-height: 1.45; max-width: 1200px; margin: 1.5rem auto; padding: 0 1rem;
       overflow-wrap: break-word; }
h1 { font-size: 1.6rem; margin-bottom: 0.2rem; }
h2 { font-size: 1.25rem; margin-top: 2.2rem; border-bottom: 1px solid #ccc; padding-bottom: 0.2rem; }
p.zahlen { color: #444; margin-top: 0; }
.urteil { font-size: 1.1rem; padding: 0.6rem 0.9rem; border-left: 5px solid #888; background: #f6f6f6; }
.urteil.passt { border-color: #2e7d32; }
.urteil.streut { border-color: #c62828; }
.urteil p { margin: 0.3rem 0; }
.erklaerung { color: #444; font-size: 0.92rem; }
img { max-width: 100%; height: auto; }
figure { margin: 1rem 0; }
figcaption { color: #444; font-size: 0.92rem; }
.tabelle, figure.uebersicht { overflow-x: auto; }
figure.uebersicht img { min-width: 720px; }
table { border-collapse: collapse; }
th, td { padding: 0.25rem 0.5rem; border-bottom: 1px solid #e2e2e2; text-align: left; vertical-align: top; }
th { background: #f0f0f0; white-space: nowrap; }
#ergebnisse th { cursor: pointer; }
#ergebnisse th[aria-sort=ascending]::after { content: " ▲"; }
#ergebnisse th[aria-sort=descending]::after { content: " ▼"; }
.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
.intervall { color: #555; font-size: 85%; }
td.datei { overflow-wrap: normal; word-break: keep-all; }
td.hinweis { min-width: 10em; }
tr.fehlgeschlagen td { color: #b71c1c; }
td.abseits, li.abseits { color: #b71c1c; font-weight: bold; }
tbody tr:hover { background: #fafae6; }
dl.einstellungen { display: grid; grid-template-columns: fit-content(40%) minmax(0, 1fr);
                  gap: 0.2rem 1.2rem; }
dl.einstellungen dt { font-weight: bold; }
dl.einstellungen dd { margin: 0; }
@media print {
  body { max-width: none; margin: 0; padding: 0; font-size: 9.5pt; }
  a { color: inherit; text-decoration: none; }
  .urteil { background: none; }
  .sortierhinweis { display: none; }
  #ergebnisse th::after { content: none !important; }
  thead { display: table-header-group; }
  tr, figure { break-inside: avoid; }
  h2 { break-after: avoid; }
}
)";

// Sorts the result table by the column whose heading is clicked; a second
// click reverses. Empty and "?" cells go last.
constexpr std::string_view kSortScript = R"(
document.querySelectorAll("#ergebnisse th").forEach(function (th) {
  th.addEventListener("click", function () {
    var body = th.closest("table").tBodies[0], i = th.cellIndex, numeric = th.classList.contains("n");
    var up = th.getAttribute("aria-sort") !== "ascending";
    th.parentNode.querySelectorAll("th").forEach(function (h) { h.removeAttribute("aria-sort"); });
    th.setAttribute("aria-sort", up ? "ascending" : "descending");
    var key = function (row) { var t = row.cells[i].textContent.trim();
      return !numeric ? t : (t === "" || isNaN(t) ? null : Number(t)); };
    Array.from(body.rows).sort(function (a, b) { var x = key(a), y = key(b);
      if (x === null || y === null) return (x === null) - (y === null);
      var c = numeric ? x - y : x.localeCompare(y, "de"); return up ? c : -c;
    }).forEach(function (row) { body.appendChild(row); });
  });
});
)";

// Every text taken from rows and settings goes through this before it enters the HTML.
std::string escaped(std::string_view text) { return escapeXml(text); }

// A file name, escaped, that a narrow column may break after a '/', '-' or
// '_' but never inside a word ("run-12.asc", not "run-1" and "2.asc").
std::string breakableName(std::string_view name) {
  // Escapes first and then inserts <wbr>, so the inserted tags are not escaped themselves;
  // "a/b-c.asc" becomes "a/<wbr>b-<wbr>c.asc".
  std::string html;
  for (const char c : escaped(name)) {
    html += c;
    if (c == '/' || c == '-' || c == '_') {
      html += "<wbr>";
    }
  }
  return html;
}

std::string optionalNumber(const std::optional<double>& value, int decimals) {
  // An absent value gives an empty cell, which the sort script treats as null and sorts last.
  return value ? formatFixed(*value, decimals) : std::string();
}

// The singular is used only for exactly 1, so 0 reads "0 Dateien" and 2 reads "2 Dateien".
std::string countOf(std::size_t count, std::string_view one, std::string_view many) {
  return formatInteger(static_cast<std::int64_t>(count)) + " " +
         std::string(count == 1 ? one : many);
}

// A row counts as fitted when its failure text is empty; failed rows carry their reason there.
bool fitted(const ReportRow& row) { return row.failure.empty(); }

// ---- Summary -------------------------------------------------------------------

std::string probabilityText(double probability) {
  // A probability of 0.00003 reads "p < 0.0001", and 0.2019 reads "p = 0.2019", so a tiny p never
  // shows as 0.0000.
  if (probability < kSmallestProbabilityShown) {
    return "p < " + formatFixed(kSmallestProbabilityShown, kProbabilityDecimals);
  }
  return "p = " + formatFixed(probability, kProbabilityDecimals);
}

// How many fits the mean leaves out as doubted, and why; "" when none.
std::string leftOutText(std::span<const ReportRow> rows) {
  // The three counters are independent: doubtedRows comes from doubted(), and a row with both
  // flags counts under each reason, so the reason counts need not add up to doubtedRows.
  std::size_t poorFits = 0;
  std::size_t warned = 0;
  std::size_t doubtedRows = 0;
  for (const ReportRow& row : rows) {
    poorFits += row.poorFit ? 1 : 0;
    warned += row.warned ? 1 : 0;
    doubtedRows += doubted(row) ? 1 : 0;
  }
  // Nothing is said unless doubted() accepts at least one row, whatever the flags count.
  if (doubtedRows == 0) {
    return {};
  }
  std::vector<std::string> reasons;
  if (poorFits > 0) {
    reasons.push_back(countOf(poorFits, "Datei", "Dateien") + " mit „Modell passt schlecht“");
  }
  if (warned > 0) {
    reasons.push_back(countOf(warned, "Datei", "Dateien") + " mit einer Warnung");
  }
  return "<p class=\"zweifel\">Nicht im Mittel und in der Übersicht markiert: " +
         countOf(doubtedRows, "Datei", "Dateien") + " (" + joinNotes(reasons) +
         "). Die Gründe stehen in der Spalte Hinweis.</p>\n";
}

// Decimals of a deviation from the set temperature in sigmas.
constexpr int kPullDecimals = 2;

// "χ² der Temperaturen um das Mittel: 3.20 bei 2 Freiheitsgraden, χ²/FG = 1.60, p = 0.2019."
std::string chiSquareText(const TemperatureAgreement& agreement) {
  // Dereferences chiSquarePerDegree and probability without a check, so a caller must only pass an
  // agreement that has both. degreesOfFreedom is cast for countOf, which picks "Freiheitsgrad"
  // only for 1.
  return "χ² der Temperaturen um das Mittel: " + formatFixed(agreement.chiSquare, 2) + " bei " +
         countOf(static_cast<std::size_t>(agreement.degreesOfFreedom), "Freiheitsgrad",
                 "Freiheitsgraden") +
         ", χ²/FG = " + formatFixed(*agreement.chiSquarePerDegree, 2) + ", " +
         probabilityText(*agreement.probability) + ".";
}

std::string meanText(const TemperatureAgreement& agreement) {
  // Gives, for example, "T = 12.345 ± 0.067 K": the mean and its sigma, both at kMeanDecimals.
  return "T = " + formatFixed(agreement.mean, kMeanDecimals) + " ± " +
         formatFixed(agreement.meanSigma, kMeanDecimals) + " K";
}

// One set temperature's files: their mean where they agree, else that they
// differ; nothing for a single file, whose deviation says it all.
std::string setGroupText(const TemperatureGroup& group) {
  // The label uses the trimmed format of the set temperature, or says the group has none.
  const TemperatureAgreement& agreement = group.agreement;
  const std::string set =
      group.setTemperature
          ? "T_soll = " + formatFixedTrimmed(*group.setTemperature, kMeanDecimals) + " K"
          : std::string("ohne Solltemperatur");
  // A group whose agreement has no probability adds nothing to the summary. This check also keeps
  // the later chiSquareText call from dereferencing an empty optional.
  if (!agreement.probability) {
    return {};
  }
  // meanHolds decides between the mean line and the scatter line; both end with the chi-square
  // text.
  if (group.meanHolds()) {
    return "<li>" + set + ": gewichtetes Mittel " + meanText(agreement) + " aus " +
           countOf(static_cast<std::size_t>(agreement.measurements), "Datei", "Dateien") +
           "; sie stimmen im Rahmen ihrer Fehler überein. " + chiSquareText(agreement) + "</li>\n";
  }
  return "<li>" + set + ": die " +
         countOf(static_cast<std::size_t>(agreement.measurements), "Datei", "Dateien") +
         " streuen mehr, als ihre Fehler erlauben; kein Mittel. " + chiSquareText(agreement) +
         "</li>\n";
}

// A series of set temperatures: each file's deviation from its set
// temperature, in kelvin and in sigmas of the interval's side towards it,
// those beyond kSetTemperatureSigmas marked; then each set temperature's
// mean where its files agree.
std::string setTemperatureSummary(std::span<const ReportRow> rows,
                                  std::span<const TemperatureGroup> groups) {
  // The box lists every row that has both a measured and a set temperature, followed by the
  // per-set means; rows missing either value are skipped.
  std::string html =
      "<div class=\"urteil\">\n<p>Gemessene gegen eingestellte Temperatur (Spalte soll_k der "
      "Laufliste): die Abweichung T − T_soll jeder Datei, in K und in σ der Seite ihres "
      "Intervalls zum Sollwert; mehr als " +
      formatFixedTrimmed(kSetTemperatureSigmas, 1) +
      " σ sind markiert. Gemittelt wird nur über Dateien derselben Solltemperatur.</p>\n"
      "<ul class=\"abweichungen\">\n";
  for (const ReportRow& row : rows) {
    if (!row.temperature || !row.setTemperature) {
      continue;
    }
    // For example, T = 301.2 and T_soll = 300 give a deviation of 1.200 K, written with its sign.
    const double deviation = *row.temperature - *row.setTemperature;
    const bool far = farFromSetTemperature(row);
    html += std::string(far ? "<li class=\"abseits\">" : "<li>") + escaped(row.file) +
            ": T = " + formatFixed(*row.temperature, kMeanDecimals) +
            " K, T_soll = " + formatFixedTrimmed(*row.setTemperature, kMeanDecimals) +
            " K, T − T_soll = " + formatFixed(deviation, kMeanDecimals) + " K";
    // Without a pull the line says that sigma is unknown instead of giving a value in sigmas.
    const std::optional<double> pull = setTemperaturePull(row);
    html += pull ? " = " + formatFixed(*pull, kPullDecimals) + " σ" : std::string(", σ unbekannt");
    if (far) {
      html += " <strong>(mehr als " + formatFixedTrimmed(kSetTemperatureSigmas, 1) +
              " σ vom Sollwert)</strong>";
    }
    // Doubted rows are still listed, with their notes, so the reader sees why they stay out of any
    // mean.
    if (doubted(row)) {
      html += " (bezweifelt: " + escaped(row.notes) + ")";
    }
    html += "</li>\n";
  }
  html += "</ul>\n";
  std::string means;
  for (const TemperatureGroup& group : groups) {
    means += setGroupText(group);
  }
  // The list of means appears only when at least one group yields text.
  if (!means.empty()) {
    html += "<ul class=\"gruppen\">\n" + means + "</ul>\n";
  }
  return html + "</div>\n";
}

// The cases are checked in order: no fitted row gives the failure box; any group with a set
// temperature gives the per-set summary; otherwise the first group's agreement decides the
// verdict.
std::string summary(const CampaignPageInput& input) {
  const auto fittedRows =
      static_cast<std::size_t>(std::count_if(input.rows.begin(), input.rows.end(), fitted));
  if (fittedRows == 0) {
    return "<div class=\"urteil streut\"><p>Keine der " +
           countOf(input.rows.size(), "Datei", "Dateien") +
           " konnte ausgewertet werden. Die Gründe stehen in der Tabelle.</p></div>\n";
  }
  const bool anySet =
      std::any_of(input.groups.begin(), input.groups.end(),
                  [](const TemperatureGroup& g) { return g.setTemperature.has_value(); });
  if (anySet) {
    return setTemperatureSummary(input.rows, input.groups) + leftOutText(input.rows);
  }
  // Only the front group is read here. When there are no groups, a default-constructed agreement
  // stands in for it.
  const TemperatureAgreement agreement =
      input.groups.empty() ? TemperatureAgreement{} : input.groups.front().agreement;
  // With no measurement in the agreement, the message depends on whether doubted rows took the
  // temperatures away or no file had both sigmas.
  if (agreement.measurements == 0) {
    const bool anyDoubted = std::any_of(input.rows.begin(), input.rows.end(), doubted);
    return std::string("<div class=\"urteil\"><p>") +
           (anyDoubted ? "Keine Temperatur bleibt für ein Mittel."
                       : "Keine Datei hat eine Temperatur mit Fehlern auf beiden Seiten, es gibt "
                         "daher kein Mittel.") +
           "</p></div>\n" + leftOutText(input.rows);
  }
  std::string html;
  // When campaignMean gives nothing, the scatter box is shown; it still prints chiSquareText for
  // this agreement.
  if (!campaignMean(input.groups)) {
    // Files that disagree measured different temperatures: their mean
    // would be a number no sample had.
    html +=
        "<div class=\"urteil streut\">\n<p><strong>Die Dateien streuen mehr, als ihre Fehler "
        "erlauben: sie messen verschiedene Temperaturen, ein gemeinsames Mittel gibt es "
        "nicht.</strong> " +
        chiSquareText(agreement) +
        "</p>\n<p>Eine Laufliste (--runs) mit der Spalte soll_k mittelt je "
        "Solltemperatur.</p>\n</div>\n";
  } else {
    // verdictClass stays empty for the single-measurement case, so the box gets only the plain
    // urteil style with its grey border.
    std::string verdictClass;
    std::string verdict;
    if (agreement.probability) {
      verdictClass = "passt";
      verdict = "<p><strong>Die Dateien stimmen im Rahmen ihrer Fehler überein.</strong> " +
                chiSquareText(agreement) + "</p>\n";
    } else {
      verdict =
          "<p>Nur eine Datei hat eine Temperatur mit Fehlern auf beiden Seiten: es gibt "
          "nichts zu vergleichen.</p>\n";
    }
    html += "<div class=\"urteil " + verdictClass + "\">\n<p>Gewichtetes Mittel: <strong>" +
            meanText(agreement) + "</strong> aus " +
            countOf(static_cast<std::size_t>(agreement.measurements), "Datei", "Dateien") +
            ".</p>\n" + verdict + "</div>\n";
  }

  // Counts fitted, undoubted rows lacking either sigma; these are named as left out of the mean.
  // Doubted rows are instead reported by leftOutText.
  const auto withoutSigma = static_cast<std::size_t>(
      std::count_if(input.rows.begin(), input.rows.end(), [](const ReportRow& row) {
        return fitted(row) && !doubted(row) && !(row.sigmaBelow && row.sigmaAbove);
      }));
  html +=
      "<p class=\"erklaerung\">Jede Temperatur ist mit 1/σ² gewichtet, σ der Mittelwert von "
      "−σ und +σ; σ des Mittels ist 1/√(Σ 1/σ²). Die Dateien gelten als übereinstimmend, "
      "wenn die Wahrscheinlichkeit p eines so großen χ² bei einer gemeinsamen Temperatur "
      "mindestens " +
      formatFixed(kAgreementProbability, 2) + " beträgt; nur dann wird gemittelt.";
  if (withoutSigma > 0) {
    html += " Nicht im Mittel: " + countOf(withoutSigma, "Datei", "Dateien") +
            " ohne Fehler auf beiden Seiten (etwa ein Minimum am Rand des Gitters).";
  }
  html += "</p>\n" + leftOutText(input.rows);
  return html;
}

// ---- Table ---------------------------------------------------------------------

// A setting of the rows as the table shows it: its heading and its value in
// a row, in the heading's unit; none where the row does not know it.
struct SettingColumn {
  // Heading text written as is, unescaped, so it must be valid HTML.
  std::string_view heading;
  // A plain function pointer; the captureless lambdas below convert to it, which lets
  // kSettingColumns be constexpr.
  std::optional<double> (*value)(const ReportRow& row);
};

// The instrument's settings and time zero, each a column of the table only
// where the files differ in it: the settings of the run name the common ones.
constexpr SettingColumn kSettingColumns[] = {
    {"L [m]",
     [](const ReportRow& row) {
       // Rows without instrument data give no value and are ignored by rowsDiffer.
       return row.instrument ? std::optional(row.instrument->flightPath) : std::nullopt;
     }},
    {"f [Hz]",
     [](const ReportRow& row) {
       return row.instrument ? std::optional(row.instrument->chopperFrequency) : std::nullopt;
     }},
    {"Δt [µs]",
     [](const ReportRow& row) {
       // The dwell time is scaled by kMicrosecondsPerSecond to match the µs heading.
       return row.instrument ? std::optional(row.instrument->dwellTime * kMicrosecondsPerSecond)
                             : std::nullopt;
     }},
    {"t₀ [µs]",
     [](const ReportRow& row) {
       // Time zero is scaled to µs in the same way.
       return row.timeZero ? std::optional(*row.timeZero * kMicrosecondsPerSecond) : std::nullopt;
     }},
};
// As the settings are typed, and time zero to the nanosecond.
constexpr int kSettingDecimals = 3;

// rowsDiffer compares these same texts, so values equal at 3 decimals, such as 1.5001 and 1.5002,
// count as one setting and get no column.
std::string settingText(double value) { return formatFixedTrimmed(value, kSettingDecimals); }

// Computed once per table by tableColumns; table writes the headings and tableRow writes the cells
// from the same flags and lists, so the two stay in step.
struct TableColumns {
  bool offset;                                 // some row has a time-zero offset
  bool monitor;                                // some row has a flux per monitor count
  bool setTemperature;                         // some row has a set temperature
  std::string goodnessOfFitLabel;              // of the first row that has one
  std::vector<const SettingColumn*> settings;  // those in which the rows differ
  std::vector<std::string> otherColumns;       // the run list's others, in the order they appear
};

// The rows show more than one value of setting (as the table writes it).
bool rowsDiffer(std::span<const ReportRow> rows, const SettingColumn& setting) {
  // Rows without the setting are skipped, so one known value alone, or none, never makes a column.
  std::optional<std::string> first;
  for (const ReportRow& row : rows) {
    if (const auto value = setting.value(row)) {
      const std::string text = settingText(*value);
      if (first && *first != text) {
        return true;
      }
      first = text;
    }
  }
  return false;
}

TableColumns tableColumns(std::span<const ReportRow> rows) {
  // "Güte" is the goodness-of-fit heading when no row brings its own label.
  TableColumns columns{false, false, false, "Güte", {}, {}};
  // Settings are kept in kSettingColumns order; the pointers refer to the static array and stay
  // valid.
  for (const SettingColumn& setting : kSettingColumns) {
    if (rowsDiffer(rows, setting)) {
      columns.settings.push_back(&setting);
    }
  }
  columns.offset = std::any_of(rows.begin(), rows.end(),
                               [](const ReportRow& row) { return row.timeZeroOffset.has_value(); });
  columns.monitor = std::any_of(rows.begin(), rows.end(), [](const ReportRow& row) {
    return row.fluxPerMonitor.has_value();
  });
  columns.setTemperature = std::any_of(rows.begin(), rows.end(), [](const ReportRow& row) {
    return row.setTemperature.has_value();
  });
  // Gathers the extra column names across all rows, so every row gets a cell for each of them,
  // empty where it lacks one.
  for (const ReportRow& row : rows) {
    addColumnNames(row.otherColumns, columns.otherColumns);
  }
  const auto labelled = std::find_if(rows.begin(), rows.end(), [](const ReportRow& row) {
    return !row.goodnessOfFitLabel.empty();
  });
  if (labelled != rows.end()) {
    columns.goodnessOfFitLabel = labelled->goodnessOfFitLabel;
  }
  return columns;
}

// Class n right-aligns the cell with tabular digits; the sort script reads th.n, not this class,
// to sort numerically.
std::string numberCell(const std::string& text) { return "<td class=\"n\">" + text + "</td>"; }

// A number of a fitted row: "?" where the fit gives none, as in the terminal table.
std::string fittedNumber(const ReportRow& row, const std::optional<double>& value, int decimals) {
  // A failed row gets an empty cell; a fitted row without the value gets "?", which isNaN turns
  // into null in the sort script, so it sorts last.
  return numberCell(fitted(row) ? (value ? formatFixed(*value, decimals) : "?") : "");
}

// number is the row's 1-based position; its id "datei-N" is the target of the figure's "zur
// Tabelle" link.
std::string tableRow(const ReportRow& row, std::size_t number, const TableColumns& columns,
                     bool picturesOnPage) {
  const std::string id = formatInteger(static_cast<std::int64_t>(number));
  std::string html = fitted(row) ? "<tr id=\"datei-" + id + "\">"
                                 : "<tr id=\"datei-" + id + "\" class=\"fehlgeschlagen\">";
  html += numberCell(id);
  html += "<td class=\"datei\">";
  if (row.picture.empty()) {
    html += breakableName(row.file);
  } else {
    // The link goes to the figure "#bild-N" when pictures are on the page, otherwise to the
    // picture file, percent-encoded and then escaped.
    const std::string target =
        picturesOnPage ? "#bild-" + id : escaped(urlPathSegment(row.picture));
    html += "<a href=\"" + target + "\">" + breakableName(row.file) + "</a>";
  }
  html += "</td>";
  html += fittedNumber(row, row.temperature, kTemperatureDecimals);
  html += fittedNumber(row, row.sigmaBelow, kTemperatureDecimals);
  html += fittedNumber(row, row.sigmaAbove, kTemperatureDecimals);
  // Both set-temperature cells are written whenever the column exists, even if empty, to match the
  // two headings.
  if (columns.setTemperature) {
    html += numberCell(row.setTemperature ? formatFixedTrimmed(*row.setTemperature, kMeanDecimals)
                                          : std::string());
    const std::string pull = optionalNumber(setTemperaturePull(row), kPullDecimals);
    // The number stays the cell's text, so that the column still sorts.
    html += farFromSetTemperature(row) ? "<td class=\"n abseits\" title=\"mehr als " +
                                             formatFixedTrimmed(kSetTemperatureSigmas, 1) +
                                             " σ vom Sollwert\">" + pull + "</td>"
                                       : numberCell(pull);
  }
  html += fittedNumber(row, row.goodnessOfFit, kGoodnessDecimals);
  // Unlike fittedNumber, these cells do not check fitted(row), so a failed row still shows any
  // value it has.
  html += numberCell(optionalNumber(row.probability, kProbabilityDecimals));
  html += numberCell(optionalNumber(row.neutrons, kNeutronDecimals));
  html += numberCell(optionalNumber(row.background, kBackgroundDecimals));
  html += numberCell(optionalNumber(row.backgroundSigma, kBackgroundDecimals));
  if (columns.offset) {
    html += numberCell(optionalNumber(row.timeZeroOffset, kOffsetDecimals));
    html += numberCell(optionalNumber(row.timeZeroOffsetSigma, kOffsetDecimals));
  }
  if (columns.monitor) {
    // The number of decimals depends on each value's own size through perMonitorDecimals.
    const auto perMonitor = [](const std::optional<double>& value) {
      return numberCell(value ? formatFixed(*value, perMonitorDecimals(*value)) : std::string());
    };
    html +=
        perMonitor(row.fluxPerMonitor ? std::optional(row.fluxPerMonitor->value) : std::nullopt);
    // The sigma is optional inside fluxPerMonitor, so a flux without a sigma gets an empty second
    // cell.
    html += perMonitor(row.fluxPerMonitor ? row.fluxPerMonitor->sigma : std::nullopt);
  }
  for (const SettingColumn* setting : columns.settings) {
    const std::optional<double> value = setting->value(row);
    html += numberCell(value ? settingText(*value) : std::string());
  }
  // A cell is matched by exact column name; if a row has the name twice, find_if takes the first.
  for (const std::string& name : columns.otherColumns) {
    const auto cell = std::find_if(row.otherColumns.begin(), row.otherColumns.end(),
                                   [&name](const ListCell& other) { return other.column == name; });
    html +=
        "<td>" + (cell == row.otherColumns.end() ? std::string() : escaped(cell->value)) + "</td>";
  }
  // A failed row's note is replaced by its failure reason.
  std::string note = fitted(row) ? row.notes : "nicht ausgewertet: " + row.failure;
  html += "<td class=\"hinweis\">" + escaped(note) + "</td></tr>\n";
  return html;
}

// The heading order must match tableRow's cells: Nr, file, T, −σ, +σ, the optional set columns,
// goodness, p, neutrons, background and ±, offset, monitor, settings, other columns, note.
std::string table(std::span<const ReportRow> rows, bool picturesOnPage) {
  const TableColumns columns = tableColumns(rows);
  std::string html =
      "<div class=\"tabelle\"><table id=\"ergebnisse\">\n<thead><tr>"
      "<th class=\"n\">Nr.</th><th>Datei</th><th class=\"n\">T [K]</th>"
      "<th class=\"n\">−σ [K]</th><th class=\"n\">+σ [K]</th>" +
      std::string(columns.setTemperature
                      ? "<th class=\"n\">T_soll [K]</th><th class=\"n\">(T − T_soll)/σ</th>"
                      : "") +
      "<th class=\"n\">" + escaped(columns.goodnessOfFitLabel) +
      "</th><th class=\"n\">p</th><th class=\"n\">Neutronen</th>"
      "<th class=\"n\">Untergrund</th><th class=\"n\">±</th>";
  if (columns.offset) {
    html += "<th class=\"n\">δt₀ [Kanäle]</th><th class=\"n\">±</th>";
  }
  if (columns.monitor) {
    html += "<th class=\"n\">Fluss/Monitor</th><th class=\"n\">±</th>";
  }
  for (const SettingColumn* setting : columns.settings) {
    html += "<th class=\"n\">" + std::string(setting->heading) + "</th>";
  }
  for (const std::string& name : columns.otherColumns) {
    html += "<th>" + escaped(name) + "</th>";
  }
  html += "<th>Hinweis</th></tr></thead>\n<tbody>\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    html += tableRow(rows[i], i + 1, columns, picturesOnPage);
  }
  html += "</tbody>\n</table></div>\n";
  return html;
}

// A quantity with its interval, as the CSV's sigmas give it: the value,
// then how far each end lies below and above ("?" for an end not known).
std::string intervalCell(const QuantityInterval& quantity, int decimals) {
  // The sign makes each side a positive distance when the end lies on its own side. For value
  // 25.85, lower 25.70 and upper 26.00 at 2 decimals, the cell reads "25.85 −0.15 +0.15".
  const auto side = [&](const std::optional<double>& end, double sign) {
    return end ? formatFixed(sign * (*end - quantity.value), decimals) : std::string("?");
  };
  return numberCell(formatFixed(quantity.value, decimals) + " <span class=\"intervall\">−" +
                    side(quantity.lower, -1.0) + " +" + side(quantity.upper, 1.0) + "</span>");
}

// The numbers people quote at each fitted temperature, each with the image
// of its interval, in a table of their own: beside the fit's columns they
// would push the notes out of a wide window.
std::string derivedTable(std::span<const ReportRow> rows) {
  // This table's id is abgeleitet; the sort script selects only #ergebnisse headings, so it does
  // not sort this one.
  std::string html =
      "<div class=\"tabelle\"><table id=\"abgeleitet\">\n<thead><tr>"
      "<th class=\"n\">Nr.</th><th>Datei</th><th class=\"n\">kT [meV]</th>"
      "<th class=\"n\">λ<sub>T</sub> [Å]</th><th class=\"n\">v [m/s]</th>"
      "<th class=\"n\">2kT [meV]</th></tr></thead>\n<tbody>\n";
  // Nr is the position among all rows, so the numbers skip excluded rows and match the main table.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ReportRow& row = rows[i];
    // Rows that failed, have no temperature or have one not above zero are left out; !(x > 0.0)
    // also rejects NaN.
    if (!fitted(row) || !row.temperature || !(*row.temperature > 0.0)) {
      continue;
    }
    // An interval end is T minus sigmaBelow or T plus sigmaAbove, passed as unknown when its sigma
    // is missing or the end is not above zero. For example, T = 2 with sigmaBelow = 3 gives −1,
    // which becomes unknown.
    const auto end = [&](const std::optional<double>& sigma, double sign) -> std::optional<double> {
      if (!sigma) {
        return std::nullopt;
      }
      const double temperature = *row.temperature + sign * *sigma;
      return temperature > 0.0 ? std::optional<double>(temperature) : std::nullopt;
    };
    const DerivedIntervals derived =
        derivedIntervals({*row.temperature, end(row.sigmaBelow, -1.0), end(row.sigmaAbove, 1.0)});
    html += "<tr>" + numberCell(formatInteger(static_cast<std::int64_t>(i + 1))) +
            "<td class=\"datei\">" + breakableName(row.file) + "</td>" +
            intervalCell(derived.thermalEnergy, kDerivedEnergyDecimals) +
            intervalCell(derived.wavelength, kDerivedWavelengthDecimals) +
            intervalCell(derived.velocity, kDerivedVelocityDecimals) +
            intervalCell(derived.meanFluxEnergy, kDerivedEnergyDecimals) + "</tr>\n";
  }
  return html + "</tbody>\n</table></div>\n";
}

// ---- Settings and pictures ----------------------------------------------------

std::string settingsList(std::span<const ReportSetting> settings) {
  // Settings appear in the given order, names and values escaped.
  std::string html = "<dl class=\"einstellungen\">\n";
  for (const ReportSetting& setting : settings) {
    html += "<dt>" + escaped(setting.name) + "</dt><dd>" + escaped(setting.value) + "</dd>\n";
  }
  return html + "</dl>\n";
}

std::string pictures(std::span<const ReportRow> rows) {
  // With its size known before it loads, a picture far down the page is
  // fetched only when the reader scrolls near it, not all thousand at once.
  const std::string pictureSize =
      "width=\"" + formatInteger(static_cast<std::int64_t>(kClassicPlotWidth)) + "\" height=\"" +
      formatInteger(static_cast<std::int64_t>(kClassicPlotHeight)) + "\"";
  std::string html;
  // Rows without a picture are skipped, but the numbering stays i+1, so "bild-N" pairs with
  // "datei-N".
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ReportRow& row = rows[i];
    if (row.picture.empty()) {
      continue;
    }
    const std::string id = formatInteger(static_cast<std::int64_t>(i + 1));
    const std::string link = escaped(urlPathSegment(row.picture));
    html += "<figure class=\"bild\" id=\"bild-" + id + "\"><figcaption>" + id + ": " +
            escaped(row.file) + " (<a href=\"" + link +
            "\">Bild allein öffnen</a>, <a href=\"#datei-" + id +
            "\">zur Tabelle</a>)</figcaption>\n<img src=\"" + link + "\" alt=\"Fit von " +
            escaped(row.file) + "\" " + pictureSize + " loading=\"lazy\"></figure>\n";
  }
  return html;
}

}  // namespace

// Works byte by byte, so each byte of a multi-byte UTF-8 character becomes its own %XX. '/' is
// encoded too, which keeps the name a single segment.
std::string urlPathSegment(std::string_view name) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      encoded += c;
    } else {
      encoded += '%';
      // The high nibble, then the low one, as uppercase hex digits.
      encoded += kHexDigits[byte >> 4U];
      encoded += kHexDigits[byte & 0x0FU];
    }
  }
  return encoded;
}

// Pieces are appended in page order; the sort script comes last.
std::string renderCampaignPage(const CampaignPageInput& input) {
  const std::size_t files = input.rows.size();
  const auto fittedRows =
      static_cast<std::size_t>(std::count_if(input.rows.begin(), input.rows.end(), fitted));
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>tofspek-fit: " +
      countOf(files, "Spektrum", "Spektren") + "</title>\n<style>" + std::string(kStyle) +
      "</style>\n</head>\n<body>\n<h1>Temperaturen der Messkampagne</h1>\n<p class=\"zahlen\">" +
      countOf(files, "Datei", "Dateien") + ", davon " +
      formatInteger(static_cast<std::int64_t>(fittedRows)) + " ausgewertet";
  // The count of files that could not be evaluated is added only when some file failed.
  if (fittedRows < files) {
    html += " und " + formatInteger(static_cast<std::int64_t>(files - fittedRows)) +
            " nicht auswertbar";
  }
  html += ".</p>\n";
  html += summary(input);
  // Each overview figure appears only when its name is non-empty; it is given only when the SVG
  // was written.
  if (!input.overviewPicture.empty()) {
    html += "<figure class=\"uebersicht\"><img src=\"" +
            escaped(urlPathSegment(input.overviewPicture)) +
            "\" alt=\"Temperaturen aller Dateien mit Fehlerbalken und gewichtetem Mittel\">"
            "</figure>\n";
  }
  if (!input.monitorPicture.empty()) {
    html += "<figure class=\"uebersicht\"><img src=\"" +
            escaped(urlPathSegment(input.monitorPicture)) +
            "\" alt=\"Thermischer Fluss pro Monitorzählung aller Dateien mit Fehlerbalken\">"
            "</figure>\n";
  }
  html +=
      "<h2>Ergebnisse je Datei</h2>\n<p class=\"erklaerung sortierhinweis\">In der "
      "Reihenfolge des Aufrufs; ein Klick auf eine Überschrift sortiert nach dieser Spalte, "
      "auf „Nr.“ zurück in die Reihenfolge. Der Dateiname führt zum Bild der Datei";
  // Exactly kMostPicturesOnPage files still puts the pictures on the page; one more moves them
  // off.
  html += files <= kMostPicturesOnPage
              ? " weiter unten.</p>\n"
              : " (bei mehr als " + formatInteger(kMostPicturesOnPage) +
                    " Dateien stehen die Bilder nicht auf dieser Seite).</p>\n";
  const bool anyPicture = std::any_of(input.rows.begin(), input.rows.end(),
                                      [](const ReportRow& row) { return !row.picture.empty(); });
  // Both the table links and the picture section depend on this flag, so "#bild-N" anchors are
  // only used when the figures exist.
  const bool picturesOnPage = anyPicture && files <= kMostPicturesOnPage;
  html += table(input.rows, picturesOnPage);
  // The derived section needs at least one fitted row; its table can still be empty if no fitted
  // temperature is above zero.
  if (fittedRows > 0) {
    html +=
        "<h2>Abgeleitete Größen</h2>\n<p class=\"erklaerung\">Bei jeder gefitteten Temperatur: "
        "kT, die thermische Wellenlänge λ<sub>T</sub> = h/√(2mkT), die Geschwindigkeit "
        "√(2kT/m) und die mittlere Energie des Flussspektrums 2kT, jede mit dem Bild des "
        "Intervalls der Temperatur (−unten +oben).</p>\n" +
        derivedTable(input.rows);
  }
  html += "<h2>Einstellungen</h2>\n" + settingsList(input.settings);
  if (picturesOnPage) {
    html += "<h2>Bilder der einzelnen Dateien</h2>\n" + pictures(input.rows);
  }
  // Placed at the end of the body, so the table already exists when the script's querySelectorAll
  // runs.
  html += "<script>" + std::string(kSortScript) + "</script>\n</body>\n</html>\n";
  return html;
}
