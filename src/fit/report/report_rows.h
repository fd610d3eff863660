#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fit/file_outcome.h"
#include "fit/fit_options.h"

// The campaign page is built from these rows and settings alone, so that it
// does not depend on how a fit method stores its results.

// One file of the campaign as its table row and overview point show it.
struct ReportRow {
  std::string file;                           // as named on the command line, through printableText
  std::optional<double> temperature;          // kelvin; none: no temperature found
  std::optional<double> sigmaBelow;           // kelvin below temperature; none: not known
  std::optional<double> sigmaAbove;           // kelvin above temperature; none: not known
  std::optional<double> goodnessOfFit;        // e.g. chi-square per degree of freedom
  std::string goodnessOfFitLabel;             // its column heading, e.g. "χ²/FG"
  std::optional<double> probability;          // of a deviance as large; none: not computed
  std::optional<double> neutrons;             // of the whole flux (the amplitude); none: normalised
  std::optional<double> background;           // counts per channel
  std::optional<double> backgroundSigma;      // its spread or uncertainty
  std::optional<double> timeZeroOffset;       // channels; none: not fitted
  std::optional<double> timeZeroOffsetSigma;  // channels
  std::string notes;                          // German, "" when there is nothing to say
  std::string failure;  // German reason the file was not fitted; "" when it was
  std::string picture;  // the file's picture, a name in the report directory; "" none
};

// One line of the settings the run used: a German name and its value.
struct ReportSetting {
  std::string name;
  std::string value;
};

// The row of one outcome. Its picture is the file name of the picture the
// fit wrote (outcome.picture), wherever that lies; bringing it into the
// report directory is for the caller.
ReportRow reportRow(const FileOutcome& outcome);

// The method, instrument, grid and options of the run, in German.
std::vector<ReportSetting> reportSettings(const FitOptions& options);
