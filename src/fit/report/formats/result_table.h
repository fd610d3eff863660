#pragma once

#include <span>
#include <string>

#include "fit/file_outcome.h"
#include "fit/fit_options.h"

// A table aligned in columns for reading on a terminal: a heading, then one
// line per file (a file without fit shows only its name and, where the notes
// stand, "Fehler: " and the reason), values rounded for reading, "?" for a one-sigma side that the
// curve does not reach (and for both sides of an edge minimum), notes on
// edge minima and undefined grid points at the end of the line. The columns
// follow from the options alone (the slope only with a linear background,
// the offset of time zero only when it is fitted) and have fixed widths,
// so that each line can be printed as soon as its file is done; a value
// wider than its column pushes the rest of its own line to the right. With
// monitor (a run list with monitor counts) the Poisson method's table shows
// the thermal flux per monitor count and its sigma before the notes.
std::string resultTableHeading(const FitOptions& options, bool monitor = false);
std::string resultTableLine(const FileOutcome& outcome, const FitOptions& options,
                            bool monitor = false);
// The heading and every file's line.
std::string formatResultTable(std::span<const FileOutcome> outcomes, const FitOptions& options);
