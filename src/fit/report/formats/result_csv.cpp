#include "fit/report/formats/result_csv.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "fit/report/formats/component_columns.h"
#include "fit/report/formats/epithermal_columns.h"
#include "fit/report/formats/monitor_columns.h"
#include "fit/report/formats/result_column.h"
#include "workspace/text_encoding.h"

namespace {

// A text field that a spreadsheet would take for a formula (or, after a tab
// or line end, for the start of one) gets a leading apostrophe, which it
// shows as text. Numbers are never text fields, so a negative one stays.
std::string csvTextField(std::string_view text) {
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
    std::string neutral = "'";
    neutral += text;
    return neutral;
  }
  return std::string(text);
}

std::string csvField(std::string_view text) {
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

// The CSV's columns: with more than one component the Poisson method's
// per-component columns, the epithermal term's, and with monitor counts the
// amplitude per count, stand before hinweis and fehler, which close the
// results' columns; only the run list's own columns follow them.
std::vector<ResultColumn> csvColumns(FitMethod method, std::size_t components, bool epithermal,
                                     bool monitor) {
  std::vector<ResultColumn> shown = methodColumns(method);
  if (method == FitMethod::Poisson && components > 1) {
    const std::vector<ResultColumn> added = componentColumns(components);
    shown.insert(shown.end() - 2, added.begin(), added.end());
  }
  if (method == FitMethod::Poisson && epithermal) {
    const std::vector<ResultColumn> added = epithermalColumns();
    shown.insert(shown.end() - 2, added.begin(), added.end());
  }
  if (method == FitMethod::Poisson && monitor) {
    const std::vector<ResultColumn> added = monitorColumns(components, epithermal);
    shown.insert(shown.end() - 2, added.begin(), added.end());
  }
  return shown;
}

// The run list's other columns as the CSV's header names them: each under
// its own name, unless a column before it has that name ("hinweis" in the
// list): then with "laufliste_" before it, as often as it takes to be new.
std::vector<std::string> otherColumnKeys(const std::vector<ResultColumn>& shown,
                                         std::span<const std::string> otherColumns) {
  std::vector<std::string> keys;
  for (const ResultColumn& column : shown) {
    keys.emplace_back(column.key);
  }
  for (const std::string& name : otherColumns) {
    std::string key = printableText(name);
    while (std::find(keys.begin(), keys.end(), key) != keys.end()) {
      key = "laufliste_" + key;
    }
    keys.push_back(std::move(key));
  }
  keys.erase(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(shown.size()));
  return keys;
}

}  // namespace

std::string resultCsvHeader(FitMethod method, std::size_t components, bool epithermal, bool monitor,
                            std::span<const std::string> otherColumns) {
  const std::vector<ResultColumn> shown = csvColumns(method, components, epithermal, monitor);
  std::string header;
  for (const ResultColumn& column : shown) {
    if (!header.empty()) {
      header += ',';
    }
    header += column.key;
  }
  for (const std::string& key : otherColumnKeys(shown, otherColumns)) {
    header += ',' + csvField(csvTextField(key));
  }
  return header + "\n";
}

std::string resultCsvLine(const FileOutcome& outcome, FitMethod method, std::size_t components,
                          bool epithermal, bool monitor,
                          std::span<const std::string> otherColumns) {
  std::string line;
  bool first = true;
  for (const ResultColumn& column : csvColumns(method, components, epithermal, monitor)) {
    if (!first) {
      line += ',';
    }
    first = false;
    const std::string text = cellText(column.value(outcome), "");
    line += csvField(column.kind == CellKind::Text ? csvTextField(text) : text);
  }
  // A file named on the command line has none of the list's cells.
  const std::vector<ListCell>& cells = outcome.facts.otherColumns;
  for (const std::string& name : otherColumns) {
    const auto cell = std::find_if(cells.begin(), cells.end(),
                                   [&name](const ListCell& other) { return other.column == name; });
    line += ',' + (cell == cells.end() ? std::string()
                                       : csvField(csvTextField(printableText(cell->value))));
  }
  return line + "\n";
}

std::string formatResultCsv(std::span<const FileOutcome> outcomes, FitMethod method,
                            std::size_t components, bool epithermal) {
  std::vector<std::string> otherColumns;
  for (const FileOutcome& outcome : outcomes) {
    addColumnNames(outcome.facts.otherColumns, otherColumns);
  }
  std::string csv = resultCsvHeader(method, components, epithermal, false, otherColumns);
  for (const FileOutcome& outcome : outcomes) {
    csv += resultCsvLine(outcome, method, components, epithermal, false, otherColumns);
  }
  return csv;
}
