#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "fit/file_outcome.h"
#include "fit/fit_options.h"

// Comma-separated values with a header line: every file, fitted or not
// (a file without fit has empty numbers, and its reason both in fehler,
// which is empty for every fitted file, and as its note in hinweis); a
// value that does not exist is an empty field. Before hinweis and fehler
// every line names the instrument the file was read with (flugstrecke_m,
// chopperfrequenz_hz, dwelltime_s) and time zero as its fit used it
// (zeitnull_s, fittedTimeZero; empty without fit). Fields with commas, quotes
// or line ends are quoted; a text field beginning with =, +, -, @, a tab or
// a carriage return gets a leading apostrophe, so that a spreadsheet does
// not run it as a formula. With more
// than one component (--components) the Poisson method adds, before hinweis,
// the columns of each entry of the JSON's "komponenten" with the
// component's number in the order of the model, as the covariance names
// them (temperatur_k_1, sigma_unten_k_1, sigma_oben_k_1, anteil_1,
// anteil_sigma_1, temperatur_k_2, ...), and with epithermal (--epithermal)
// then those of the JSON's "epithermal" with "epithermal_" before
// (epithermal_phi, epithermal_phi_sigma, ..., epithermal_anteil); the
// header does not depend on which files were fitted. The cells of a run
// list's columns that the program does not know close each line, under the
// column's name in lower case, through printableText, as text (a leading =
// gets its apostrophe); a name that a column before it already has gets
// "laufliste_" before it (the list's "hinweis" becomes "laufliste_hinweis").
std::string formatResultCsv(std::span<const FileOutcome> outcomes,
                            FitMethod method = FitMethod::Classic, std::size_t components = 1,
                            bool epithermal = false);

// The pieces of formatResultCsv for a caller that writes each file's line
// as soon as it is known, in the same bytes: the header line and the line
// of one file.
// With monitor (a run list with monitor counts) the Poisson method's CSV
// adds, before hinweis, each flux and its sigma per monitor count (six
// significant digits; empty for a file without its count or a sigma without
// covariance): amplitude_pro_monitor (the largest component's neutrons),
// fluss_pro_monitor (every component's), with more than one component
// amplitude_pro_monitor_K for each, with the epithermal term
// epithermal_phi_pro_monitor, each with its _sigma (for the components
// amplitude_pro_monitor_sigma_K).
// With epithermal the CSV adds the epithermal term's columns before hinweis.
// With otherColumns (the run list's columns the program does not know, as
// addColumnNames gathers them from every row) the CSV ends each line with
// their cells, as text, empty where a file has none.
std::string resultCsvHeader(FitMethod method, std::size_t components = 1, bool epithermal = false,
                            bool monitor = false, std::span<const std::string> otherColumns = {});
std::string resultCsvLine(const FileOutcome& outcome, FitMethod method, std::size_t components = 1,
                          bool epithermal = false, bool monitor = false,
                          std::span<const std::string> otherColumns = {});
