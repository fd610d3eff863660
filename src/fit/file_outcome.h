#pragma once

#include <algorithm>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fit/classic/classic_result.h"
#include "fit/poisson/poisson_result.h"

// A cell of a run list's column that the program does not know, carried
// into the results as the list wrote it.
struct ListCell {
  std::string column;  // the header's name in lower case, bytes as read
  std::string value;   // bytes as read, the blanks around it dropped
};

// names with the columns of cells that it lacks appended, in their order:
// the other columns of several rows, of which a file named on the command
// line has none.
inline void addColumnNames(std::span<const ListCell> cells, std::vector<std::string>& names) {
  for (const ListCell& cell : cells) {
    if (std::find(names.begin(), names.end(), cell.column) == names.end()) {
      names.push_back(cell.column);
    }
  }
}

// What a run list tells of a file besides its settings; none: not given.
struct RunFacts {
  std::optional<double> setTemperature;  // kelvin, the temperature the sample was set to
  std::optional<double> monitor;         // counts of the beam monitor during the measurement
  // When it was measured: in the run list's own unit, or, where the list
  // gives dates and times, in hours since timeOrigin.
  std::optional<double> time;
  // The list's earliest date and time as it wrote it ("2026-11-05T08:00");
  // empty where its times are plain numbers.
  std::string timeOrigin;
  // The row's cells in the columns the program does not know, in the
  // header's order; every row of a list has the same columns.
  std::vector<ListCell> otherColumns;
  // The row's empty cells in columns that other rows fill, each taken from
  // the command line's options and said so ("Flugstrecke aus der Vorgabe:
  // 0.3 m"): a missing flight path silently taken would give a wrong
  // temperature with a good fit.
  std::vector<std::string> defaultsTaken;
};

// The instrument a file was read and fitted with.
struct FileInstrument {
  double flightPath;        // metres
  double chopperFrequency;  // hertz
  double dwellTime;         // seconds per channel

  bool operator==(const FileInstrument&) const = default;
};

// The result for one file named on the command line.
struct FileOutcome {
  std::string file;                   // as given
  std::optional<ClassicFit> classic;  // present when the classic method fitted the file
  std::optional<PoissonFit> poisson;  // present when the Poisson method did
  std::string error;                  // without a fit the German reason; empty with one
  // Tables or picture that could not be written, in German; the fit itself stands.
  std::vector<std::string> writeFailures;
  // A remark on how the file was read (CR-only line ends that merged
  // numbers); empty: none. Shown with the notes, or after the reason.
  std::string readingHint;
  // Signs that the fit answers another question than the one asked
  // (fit_warnings.h), in German; the fit stands, but not in a campaign's mean.
  std::vector<std::string> warnings;
  std::vector<std::filesystem::path> tables;     // the tables written in full
  std::optional<std::filesystem::path> picture;  // the picture, when it was written in full
  RunFacts facts;                                // from the run list's row of the file
  // The settings the file was read with; none for an outcome made without them.
  std::optional<FileInstrument> instrument;

  bool fitted() const { return classic.has_value() || poisson.has_value(); }
};

// An outcome without fit: file and the German reason.
inline FileOutcome failedOutcome(const std::string& file, std::string reason) {
  FileOutcome outcome;
  outcome.file = file;
  outcome.error = std::move(reason);
  return outcome;
}
