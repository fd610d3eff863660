#include "fit/report/formats/result_table.h"

#include <cstddef>
#include <string_view>
#include <vector>

#include "fit/report/formats/display_width.h"
#include "fit/report/formats/monitor_columns.h"
#include "fit/report/formats/result_column.h"

namespace {

// Before the reason of a file without fit in the table's notes.
constexpr std::string_view kFailureMark = "Fehler: ";
// Between two columns of the table.
constexpr std::string_view kColumnGap = "  ";

// monitor: some file of the run has a monitor count.
bool inTable(const ResultColumn& column, const FitOptions& options, bool monitor) {
  if (column.heading.empty()) {
    return false;
  }
  switch (column.inTable) {
    case InTable::Always:
      break;
    case InTable::WithSlope:
      return options.method == FitMethod::Poisson &&
             options.backgroundShape == BackgroundShape::Linear;
    case InTable::WithTimeOffset:
      return options.method == FitMethod::Poisson && options.timeOffsetFree;
    case InTable::WithDerived:
      return options.derivedInTable;
    case InTable::WithMonitor:
      return options.method == FitMethod::Poisson && monitor;
  }
  return true;
}

// The table's columns; those of a monitor count before the notes, which
// close every row.
std::vector<const ResultColumn*> tableColumns(const FitOptions& options, bool monitor) {
  static const std::vector<ResultColumn> monitorShown = monitorColumns(1, false);
  std::vector<const ResultColumn*> shown;
  for (const ResultColumn& column : methodColumns(options.method)) {
    if (inTable(column, options, monitor)) {
      shown.push_back(&column);
    }
  }
  for (const ResultColumn& column : monitorShown) {
    if (inTable(column, options, monitor)) {
      shown.insert(shown.end() - 1, &column);
    }
  }
  return shown;
}

// One line of the table: each cell padded to its column's width (numbers to
// the right, texts to the left), never cut; no blanks at its end.
std::string tableLine(std::span<const ResultColumn* const> shown,
                      std::span<const std::string> cells) {
  std::string line;
  for (std::size_t c = 0; c < shown.size(); ++c) {
    const std::size_t width = displayWidth(cells[c]);
    const std::string padding(shown[c]->width > width ? shown[c]->width - width : 0, ' ');
    if (c > 0) {
      line += kColumnGap;
    }
    line += shown[c]->kind == CellKind::Number ? padding + cells[c] : cells[c] + padding;
  }
  line.erase(line.find_last_not_of(' ') + 1);
  return line + "\n";
}

}  // namespace

std::string resultTableHeading(const FitOptions& options, bool monitor) {
  const std::vector<const ResultColumn*> shown = tableColumns(options, monitor);
  std::vector<std::string> headings;
  for (const ResultColumn* column : shown) {
    headings.emplace_back(column->heading);
  }
  return tableLine(shown, headings);
}

std::string resultTableLine(const FileOutcome& outcome, const FitOptions& options, bool monitor) {
  const std::vector<const ResultColumn*> shown = tableColumns(options, monitor);
  std::vector<std::string> cells;
  for (const ResultColumn* column : shown) {
    if (!outcome.fitted()) {
      // The name and, where the notes stand, the reason; no number is missing.
      cells.push_back(column->key == "datei" ? cellText(column->value(outcome), "")
                      : column->key == "hinweis"
                          ? std::string(kFailureMark) + cellText(column->value(outcome), "")
                          : std::string());
      continue;
    }
    // A missing number is a one-sigma side the curve does not reach, or a
    // value without a minimum.
    cells.push_back(cellText(column->value(outcome), column->kind == CellKind::Number ? "?" : ""));
  }
  return tableLine(shown, cells);
}

std::string formatResultTable(std::span<const FileOutcome> outcomes, const FitOptions& options) {
  std::string table = resultTableHeading(options);
  for (const FileOutcome& outcome : outcomes) {
    table += resultTableLine(outcome, options);
  }
  return table;
}
