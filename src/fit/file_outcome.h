#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fit/classic/classic_result.h"
#include "fit/poisson/poisson_result.h"

// The instrument a file was read and fitted with.
struct FileInstrument {
  double flightPath;        // metres
  double chopperFrequency;  // hertz
  double dwellTime;         // seconds per channel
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
  std::vector<std::filesystem::path> tables;    // the tables written in full
  std::optional<std::filesystem::path> picture;  // the picture, when it was written in full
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
