#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fit/file_outcome.h"
#include "fit/fit_options.h"

// The results of a batch run as text for standard output, one entry per file
// in the order given, all in UTF-8. method chooses the columns: those of the
// classic chi-square method, or those of the Poisson method (which add
// the method, amplitude, background, slope and offset of time zero with
// their standard deviations, the deviance per degree of freedom and its
// p-value; slope and offset appear in the table only where fitted).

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

// With --model-choice, after the table: for each fitted file the models
// compared (deviance, degrees of freedom, the drop against the simpler model
// with its likelihood-ratio p-value, AIC) and the model chosen. Empty
// without a model choice.
std::string formatModelChoiceTables(std::span<const FileOutcome> outcomes);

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

// A JSON array with one object per file and the same keys as the CSV header
// (the columns of the components are the entries of "komponenten");
// a value that does not exist is null. The Poisson method adds the names
// of its free parameters ("parameter") and their covariance and correlation
// matrices in that order ("kovarianz", "korrelation"; the temperature in
// kelvin). A fit with the epithermal term adds "epithermal": phi, alpha,
// lambda1_a, lambda2_a, each with its _sigma (null where held or where the
// shape is not determined), anteil (of the beam's counts in the fitted
// channels) and form_bestimmt. A file of a run list with columns the
// program does not know has their cells as texts in an object "laufliste",
// under the columns' names in lower case (names and values through
// printableText), where no key of the results can meet them.
std::string formatResultJson(std::span<const FileOutcome> outcomes,
                             FitMethod method = FitMethod::Classic);

// The JSON object of one file, as formatResultJson writes it in its array:
// every key of the method's columns (null where a value does not exist;
// numbers with the values the table shows), and for the Poisson method
// "parameter", "kovarianz" and "korrelation". Keys in that order, as written.
nlohmann::ordered_json resultRecordJson(const FileOutcome& outcome, FitMethod method);

// The pieces of formatResultCsv and formatResultJson for a caller that
// writes each file's entry as soon as it is known, in the same bytes: the
// CSV's header line and the line of one file; the JSON array's start, its
// separator and end (an array with at least one element), and one file's
// record as it stands inside the array (indented, without separator).
// With monitor (a run list with monitor counts) the Poisson method's CSV
// adds, before hinweis, each flux and its sigma per monitor count (six
// significant digits; empty for a file without its count or a sigma without
// covariance): amplitude_pro_monitor (the largest component's neutrons),
// fluss_pro_monitor (every component's), with more than one component
// amplitude_pro_monitor_K for each, with the epithermal term
// epithermal_phi_pro_monitor, each with its _sigma (for the components
// amplitude_pro_monitor_sigma_K); the JSON record has the keys of its own
// fit wherever the file has a monitor count.
// With epithermal the CSV adds the epithermal term's columns before hinweis.
// With otherColumns (the run list's columns the program does not know, as
// addColumnNames gathers them from every row) the CSV ends each line with
// their cells, as text, empty where a file has none.
std::string resultCsvHeader(FitMethod method, std::size_t components = 1,
                            bool epithermal = false, bool monitor = false,
                            std::span<const std::string> otherColumns = {});
std::string resultCsvLine(const FileOutcome& outcome, FitMethod method,
                          std::size_t components = 1, bool epithermal = false,
                          bool monitor = false, std::span<const std::string> otherColumns = {});
inline constexpr std::string_view kJsonArrayStart = "[\n";
inline constexpr std::string_view kJsonElementSeparator = ",\n";
inline constexpr std::string_view kJsonArrayEnd = "\n]\n";
std::string resultJsonElement(const FileOutcome& outcome, FitMethod method);
