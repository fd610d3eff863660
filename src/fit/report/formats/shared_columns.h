#pragma once

#include <optional>
#include <vector>

#include "fit/file_outcome.h"
#include "fit/report/derived_quantities.h"
#include "fit/report/formats/result_column.h"

// The columns that either method's list shares: the file's name, which
// opens it, and those that close it.

// "datei", the name of the file, escaped where it is not plain UTF-8
// (printableText).
ResultColumn fileColumn();

// A method's columns followed by those that close every list: the derived
// quantities (kT, lambda_T, v, 2kT with their sigmas; in the table with
// --derived), the instrument settings and time zero the file was fitted
// with (not in the table), the notes ("hinweis"; for a file without fit its
// reason) and why a file has no fit ("fehler", empty for a fitted file).
std::vector<ResultColumn> withClosingColumns(std::vector<ResultColumn> columns);

// The fitted temperature with its interval, as either method gives it;
// none without a temperature, or with one on an end of the search range.
std::optional<TemperatureInterval> fittedTemperature(const FileOutcome& outcome);
