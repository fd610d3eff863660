#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fit/file_outcome.h"
#include "fit/fit_options.h"
#include "fit/report/monitor_flux.h"

// The campaign page is built from these rows and settings alone, so that it
// does not depend on how a fit method stores its results.

// One file of the campaign as its table row and overview point show it.
struct ReportRow {
  std::string file;                       // as named on the command line, through printableText
  std::optional<double> temperature;      // kelvin; none: no temperature found
  std::optional<double> sigmaBelow;       // kelvin below temperature; none: not known
  std::optional<double> sigmaAbove;       // kelvin above temperature; none: not known
  std::optional<double> goodnessOfFit;    // e.g. chi-square per degree of freedom
  std::string goodnessOfFitLabel;         // its column heading, e.g. "χ²/FG"
  std::optional<double> probability;      // of a deviance as large; none: not computed
  std::optional<double> neutrons;         // of the whole flux (every amplitude); none: normalised
  std::optional<double> background;       // counts per channel
  std::optional<double> backgroundSigma;  // its spread or uncertainty
  std::optional<double> timeZeroOffset;   // channels; none: not fitted
  std::optional<double> timeZeroOffsetSigma;  // channels
  std::string notes;                          // German, "" when there is nothing to say
  bool poorFit = false;  // the model does not fit ("Modell passt schlecht"): not in the mean
  bool warned = false;   // the fit carries a warning (fit_warnings.h): not in the mean
  std::string failure;   // German reason the file was not fitted; "" when it was
  std::string picture;   // the file's picture, a name in the report directory; "" none
  std::optional<double> setTemperature;  // kelvin, from the run list (soll_k); none: not given
  std::optional<double> time;            // from the run list (zeit); none: not given
  // The thermal flux per monitor count (monitor_flux.h); none without a monitor count.
  std::optional<PerMonitor> fluxPerMonitor;
  std::string timeOrigin;  // when time counts hours since a date and time: it, as written
  // The run list's cells in columns the program does not know, in the
  // header's order, names and values through printableText.
  std::vector<ListCell> otherColumns;
  // The instrument the file was read with; none for an outcome made without it.
  std::optional<FileInstrument> instrument;
  std::optional<double> timeZero;  // seconds after the start of channel 0, as fitted; none: no fit
};

// One line of the settings the run used: a German name and its value.
struct ReportSetting {
  std::string name;
  std::string value;
};

// The row's temperature is doubted, whatever its sigmas: the campaign's mean
// leaves it out.
inline bool doubted(const ReportRow& row) { return row.poorFit || row.warned; }

// The row of one outcome. Its picture is the file name of the picture the
// fit wrote (outcome.picture), wherever that lies; bringing it into the
// report directory is for the caller.
ReportRow reportRow(const FileOutcome& outcome);

// The method, instrument, grid and options of the run, in German.
std::vector<ReportSetting> reportSettings(const FitOptions& options);

// What made a run, for the reader of its results.
struct RunProvenance {
  std::string program;      // name and version, "tofspek-fit 1.0.0"
  std::string date;         // when the run started, "2026-12-12 22:58:03" (local time)
  std::string commandLine;  // the whole command line, as a shell would take it again
};

// The program, the date and the command line as settings of the page.
std::vector<ReportSetting> provenanceSettings(const RunProvenance& run);
