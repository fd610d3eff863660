#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "fit/file_outcome.h"
#include "fit/fit_options.h"
#include "fit/report/formats/result_cell.h"

// One column of the results as every format lists it, and the columns of
// each method. The formats differ in which columns they show and how they
// write a cell, never in a column's value.

// A column's value for a file, absent where none exists.
using ColumnValue = std::function<std::optional<CellValue>(const FileOutcome&)>;

// When a column with a heading is in the table: always, or only when the
// options fit what it shows.
enum class InTable { Always, WithSlope, WithTimeOffset, WithDerived, WithMonitor };

// One column of every format: its machine key (CSV header, JSON key), its
// heading in the terminal table (empty: not in the table) and its width
// there, and its value for a file, absent where none exists.
struct ResultColumn {
  std::string_view key;
  std::string_view heading;
  CellKind kind;
  ColumnValue value;
  // Characters the table gives it, so that rows can be printed before the
  // others are known: wide enough for the values of real spectra; a longer
  // one pushes the rest of its own row to the right.
  std::size_t width = 0;
  InTable inTable = InTable::Always;
};

// The columns of method in the order every format lists them: the file's
// name first, the notes and why a file has no fit ("hinweis", "fehler")
// last. They live as long as the program.
const std::vector<ResultColumn>& methodColumns(FitMethod method);
