#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "fit/fit_options.h"
#include "fit/fit_result.h"

// The results of a batch run as text for standard output, one entry per file
// in the order given, all in UTF-8. method chooses the columns: those of the
// classic chi-square method, or those of the likelihood method (which add
// the method, amplitude, background, slope and offset of time zero with
// their standard deviations, the deviance per degree of freedom and its
// p-value; slope and offset appear in the table only where fitted).

// What a reader of the results should know besides the numbers, in German
// ("Minimum am unteren Rand; 3 Gitterpunkte ohne Modell"); "" when nothing.
std::string resultNotes(const FileOutcome& outcome);

// Notes (or clauses of a setting) in order, joined by "; "; "" for none.
std::string joinNotes(std::span<const std::string> notes);

// A table aligned in columns for reading on a terminal: one line per fitted
// file (files that failed are reported on the error stream instead), values
// rounded for reading, "?" for a one-sigma side that the curve does not
// reach (and for both sides of an edge minimum), notes on edge minima and
// undefined grid points at the end of the line. Empty when no file was fitted.
std::string formatResultTable(std::span<const FileOutcome> outcomes,
                              FitMethod method = FitMethod::Classic);

// Comma-separated values with a header line: every file, fitted or not
// (column fehler says why not); a value that does not exist is an empty
// field. Fields with commas, quotes or line ends are quoted.
std::string formatResultCsv(std::span<const FileOutcome> outcomes,
                            FitMethod method = FitMethod::Classic);

// A JSON array with one object per file and the same keys as the CSV header;
// a value that does not exist is null. The likelihood method adds the names
// of its free parameters ("parameter") and their covariance and correlation
// matrices in that order ("kovarianz", "korrelation"; the temperature in
// kelvin).
std::string formatResultJson(std::span<const FileOutcome> outcomes,
                             FitMethod method = FitMethod::Classic);

// One object of that array: the record of outcome, keys in the order written.
nlohmann::ordered_json resultRecordJson(const FileOutcome& outcome,
                                        FitMethod method = FitMethod::Classic);
