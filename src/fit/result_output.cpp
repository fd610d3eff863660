/*
 * Renders the outcomes of a batch run as a terminal table, CSV or JSON from one shared column
 * list, so the three formats carry the same values in the same order. Each Column pairs a machine
 * key, a table heading, a kind and a getter that returns nothing where no value exists. ofFit and
 * ofMinimum wrap getters so that a failed file or a fit without a minimum yields nothing in the
 * same way. The formats differ mainly in how they write a missing value: "?" or blank in the
 * table, an empty field in CSV, null in JSON.
 */
#include "fit/result_output.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "fit/minimum_text.h"
#include "workspace/number_format.h"

namespace {

constexpr int kTemperatureDecimals = 3;
constexpr int kChiSquareDecimals = 3;
constexpr int kPerDegreeDecimals = 4;
// As the preparation prints the background ("%f").
constexpr int kBackgroundDecimals = 6;

// Kind decides alignment and placeholder in the table, and whether JSON writes the value bare or
// quoted.
enum class Kind { Text, Number };

// One column of every format: its machine key (CSV header, JSON key), its
// heading in the terminal table (empty: not in the table), and its value for
// a file, absent where none exists.
struct Column {
  std::string_view key;
  std::string_view heading;
  Kind kind;
  std::function<std::optional<std::string>(const FileOutcome&)> value;
};

// Infinite and NaN values count as missing, so JSON never receives a bare nan, which JSON does not
// allow.
std::optional<std::string> fixed(double value, int decimals) {
  if (!std::isfinite(value)) {
    return std::nullopt;
  }
  return formatFixed(value, decimals);
}

// A value that exists only for a fitted file.
template <typename Get>
std::function<std::optional<std::string>(const FileOutcome&)> ofFit(Get get) {
  // get is captured by value, since the returned function outlives this call.
  return [get](const FileOutcome& outcome) -> std::optional<std::string> {
    if (!outcome.fit) {
      return std::nullopt;
    }
    return get(*outcome.fit);
  };
}

// A value that exists only where the fit found a minimum.
template <typename Get>
std::function<std::optional<std::string>(const FileOutcome&)> ofMinimum(Get get) {
  // Nested in ofFit, so a failed file and a fit without a minimum both give nothing.
  return ofFit([get](const SpectrumFit& fit) -> std::optional<std::string> {
    if (fit.minimum.place == MinimumPlace::None) {
      return std::nullopt;
    }
    return get(fit);
  });
}

// Machine value of the minimum column; None falls through to "keines", as does any value outside
// the enumerators.
std::string_view placeKey(MinimumPlace place) {
  switch (place) {
    case MinimumPlace::Interior:
      return "innen";
    case MinimumPlace::LowerEdge:
      return "unterer_rand";
    case MinimumPlace::UpperEdge:
      return "oberer_rand";
    case MinimumPlace::None:
      break;
  }
  return "keines";
}

}  // namespace

// Collects parts in a fixed order (place of the minimum, a one-sided rise, grid points without
// model, incomplete output files) and joins them with "; ". An edge minimum with 3 undefined grid
// points gives its place note, "; ", then "3 Gitterpunkte ohne Modell".
std::string resultNotes(const FileOutcome& outcome) {
  std::vector<std::string> parts;
  if (outcome.fit) {
    const SpectrumFit& fit = *outcome.fit;
    if (const std::string_view place = minimumPlaceNote(fit.minimum.place); !place.empty()) {
      parts.emplace_back(place);
    }
    // Only an interior minimum gets this; an edge minimum already has its place note.
    if (fit.minimum.place == MinimumPlace::Interior &&
        (!fit.minimum.lower.reached || !fit.minimum.upper.reached)) {
      parts.emplace_back("chi² steigt nicht auf beiden Seiten um 1");
    }
    if (fit.undefinedGridPoints > 0) {
      parts.push_back(formatInteger(fit.undefinedGridPoints) + " Gitterpunkte ohne Modell");
    }
  }
  // Checked outside the fit branch, so a failed file can carry this note too.
  if (!outcome.writeFailures.empty()) {
    parts.emplace_back("Ausgabedateien unvollständig");
  }
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) {
      joined += "; ";
    }
    joined += part;
  }
  return joined;
}

namespace {

const std::vector<Column>& columns() {
  // Built once on first use and returned by reference, so the Column pointers kept by
  // formatResultTable stay valid. The order here is the column order of every format; an empty
  // heading keeps a column out of the table only.
  static const std::vector<Column> all = {
      {"datei", "Datei", Kind::Text, [](const FileOutcome& o) { return o.file; }},
      {"temperatur_k", "T [K]", Kind::Number, ofMinimum([](const SpectrumFit& f) {
         return fixed(f.minimum.temperature, kTemperatureDecimals);
       })},
      {"sigma_unten_k", "-sigma [K]", Kind::Number, ofMinimum([](const SpectrumFit& f) {
         return f.minimum.lower.reached ? fixed(sigmaBelow(f.minimum), kTemperatureDecimals)
                                        : std::nullopt;
       })},
      {"sigma_oben_k", "+sigma [K]", Kind::Number, ofMinimum([](const SpectrumFit& f) {
         return f.minimum.upper.reached ? fixed(sigmaAbove(f.minimum), kTemperatureDecimals)
                                        : std::nullopt;
       })},
      {"chi2", "chi²", Kind::Number, ofMinimum([](const SpectrumFit& f) {
         return fixed(f.minimum.minimumChiSquare, kChiSquareDecimals);
       })},
      {"freiheitsgrade", "FG", Kind::Number, ofFit([](const SpectrumFit& f) {
         // Degrees of freedom exist for every fitted file, with or without a minimum.
         return std::optional(formatInteger(f.degreesOfFreedom));
       })},
      {"chi2_pro_fg", "chi²/FG", Kind::Number, ofMinimum([](const SpectrumFit& f) {
         // Even with a minimum, chi² per degree may be absent.
         return f.chiSquarePerDegree ? fixed(*f.chiSquarePerDegree, kPerDegreeDecimals)
                                     : std::nullopt;
       })},
      {"untergrund", "Untergrund", Kind::Number,
       ofFit([](const SpectrumFit& f) { return fixed(f.backgroundMean, kBackgroundDecimals); })},
      {"untergrund_streuung", "+-", Kind::Number,
       ofFit([](const SpectrumFit& f) { return fixed(f.backgroundSigma, kBackgroundDecimals); })},
      {"kanal0", "Kanal0", Kind::Number,
       ofFit([](const SpectrumFit& f) { return std::optional(formatInteger(f.channelZero)); })},
      {"minimum", "", Kind::Text, ofFit([](const SpectrumFit& f) {
         return std::optional(std::string(placeKey(f.minimum.place)));
       })},
      {"gitter_temperatur_k", "", Kind::Number, ofMinimum([](const SpectrumFit& f) {
         return fixed(f.minimum.bestTemperature, kTemperatureDecimals);
       })},
      {"chi2_gitter", "", Kind::Number, ofMinimum([](const SpectrumFit& f) {
         return fixed(f.minimum.bestChiSquare, kChiSquareDecimals);
       })},
      {"kanaele", "", Kind::Number,
       ofFit([](const SpectrumFit& f) { return std::optional(formatInteger(f.channelCount)); })},
      {"untergrund_von", "", Kind::Number,
       ofFit([](const SpectrumFit& f) { return std::optional(formatInteger(f.background.lo)); })},
      {"untergrund_bis", "", Kind::Number,
       ofFit([](const SpectrumFit& f) { return std::optional(formatInteger(f.background.hi)); })},
      {"fit_kanaele", "", Kind::Number,
       ofFit([](const SpectrumFit& f) { return std::optional(formatInteger(f.fitEndChannel)); })},
      {"gitterpunkte_ohne_modell", "", Kind::Number, ofFit([](const SpectrumFit& f) {
         return std::optional(formatInteger(f.undefinedGridPoints));
       })},
      {"hinweis", "Hinweis", Kind::Text,
       [](const FileOutcome& o) -> std::optional<std::string> {
         std::string text = resultNotes(o);
         return text.empty() ? std::nullopt : std::optional(text);
       }},
      {"fehler", "", Kind::Text,
       [](const FileOutcome& o) -> std::optional<std::string> {
         // Holds the error only for a failed file.
         return o.fit ? std::nullopt : std::optional(o.error);
       }},
  };
  return all;
}

// Characters a terminal shows for UTF-8 text: every byte that does not
// continue a sequence.
std::size_t displayWidth(std::string_view text) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "χ²" has four bytes but
  // width 2.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
  }));
}

std::string csvField(std::string_view text) {
  // Quotes only when needed, doubling inner quotes: a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    return std::string(text);
  }
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c;
    if (c == '"') {
      quoted += '"';
    }
  }
  return quoted + "\"";
}

std::string jsonString(std::string_view text) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20U) {
      quoted += "\\u00";
      quoted += kHexDigits[byte >> 4U];
      quoted += kHexDigits[byte & 0x0FU];
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace

std::string formatResultTable(std::span<const FileOutcome> outcomes) {
  // Only columns with a heading appear in the table.
  std::vector<const Column*> shown;
  for (const Column& column : columns()) {
    if (!column.heading.empty()) {
      shown.push_back(&column);
    }
  }
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> headings;
  for (const Column* column : shown) {
    headings.emplace_back(column->heading);
  }
  // The heading row is row 0, so headings count towards the widths.
  rows.push_back(headings);
  for (const FileOutcome& outcome : outcomes) {
    // Failed files are left out of the table.
    if (!outcome.fit) {
      continue;
    }
    std::vector<std::string> cells;
    for (const Column* column : shown) {
      // A missing number is a one-sigma side the curve does not reach, or a
      // value without a minimum.
      cells.push_back(column->value(outcome).value_or(column->kind == Kind::Number ? "?" : ""));
    }
    rows.push_back(cells);
  }
  // Only the heading row: no file was fitted, so the table is empty.
  if (rows.size() == 1) {
    return {};
  }

  std::vector<std::size_t> widths(shown.size(), 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      // Display width, not byte count, so multi-byte characters do not widen a column.
      widths[c] = std::max(widths[c], displayWidth(row[c]));
    }
  }
  std::string table;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      // Every width is the column's maximum, so padding is never negative. Numbers are padded on
      // the left and so right-aligned, text on the right.
      const std::string padding(widths[c] - displayWidth(row[c]), ' ');
      if (c > 0) {
        line += "  ";
      }
      line += shown[c]->kind == Kind::Number ? padding + row[c] : row[c] + padding;
    }
    // Removes the padding that text columns leave at the end of a line.
    line.erase(line.find_last_not_of(' ') + 1);
    table += line + "\n";
  }
  return table;
}

std::string formatResultCsv(std::span<const FileOutcome> outcomes) {
  std::string csv;
  // The header lists every column, including those with no table heading.
  for (const Column& column : columns()) {
    if (!csv.empty()) {
      csv += ',';
    }
    csv += column.key;
  }
  csv += "\n";
  for (const FileOutcome& outcome : outcomes) {
    std::string line;
    bool first = true;
    for (const Column& column : columns()) {
      if (!first) {
        line += ',';
      }
      first = false;
      // Unlike the table, CSV has a line for every outcome, failed ones included.
      line += csvField(column.value(outcome).value_or(""));
    }
    csv += line + "\n";
  }
  return csv;
}

std::string formatResultJson(std::span<const FileOutcome> outcomes) {
  std::string json = "[";
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    // Separators go before each element, so no trailing comma arises.
    json += i == 0 ? "\n  {" : ",\n  {";
    bool first = true;
    for (const Column& column : columns()) {
      json += first ? "\n    " : ",\n    ";
      first = false;
      json += jsonString(column.key) + ": ";
      const auto value = column.value(outcomes[i]);
      if (!value) {
        json += "null";
      } else if (column.kind == Kind::Number) {
        // Numbers are written unquoted; they come only from fixed and formatInteger.
        json += *value;
      } else {
        json += jsonString(*value);
      }
    }
    json += "\n  }";
  }
  // No outcomes give "[]".
  json += outcomes.empty() ? "]\n" : "\n]\n";
  return json;
}
