#pragma once

#include <string>

#include "fit/file_outcome.h"
#include "fit/fit_options.h"
#include "spectrum/spectrum_reading.h"

// One measured spectrum through the method of the options, in two steps:
// reading the file, then fitting the numbers in memory, which a caller that
// has the numbers already can do alone.

// The numbers of the file at path, channel 0 first, as entry 1 of the
// dialogue reads them (options.channelCount + 1 numbers, or all without a
// channel count); or, in problem, the German reason they cannot be read
// (naming the system's reason where it gives one, or the line and word of a
// word that is not a number, "Zeile 500: »12,5« ist keine Zahl", and of a
// number that is not 0 but would read as 0, such as 1e-99999, which is no
// count). Lines starting with # are comments; a table of a few columns on
// every line is refused with a reason naming --column N, and with
// options.countColumn that column's numbers are read (count_columns.h).
// A path that is not a
// regular file or a directory (a FIFO, a device) is refused without opening
// it, since opening or reading it might never end. Safe to call from several
// threads at once.
struct SpectrumFileReading {
  SpectrumReading numbers;
  std::string problem;  // "" when the file was read
  std::string hint;     // CR-only line ends that merged numbers; "" when none
};
SpectrumFileReading readSpectrumFile(const std::string& path, const FitOptions& options);

// Fits the numbers that reading (channel 0 first; spectrumReadingOf makes it
// from counts in memory) holds with options.method,
// as the file name names them in the outcome, its outputs and pictures; see
// fitClassic and fitPoisson. Numbers that cannot be a spectrum (a reading that
// ended early or at something not a number, fewer than 2 numbers, negative
// counts for the classic method) give an outcome without fit and the German
// reason. Either way the outcome records the instrument settings of options.
// scanThreads is for the classic method's scan (0: one per core).
// Safe to call from several threads at once for different names.
FileOutcome fitSpectrumNumbers(const std::string& name, const SpectrumReading& reading,
                               const FitOptions& options, unsigned scanThreads = 0);

// fitSpectrumNumbers of what readSpectrumFile read from path, with path as
// the name; a reading that failed gives an outcome without fit and its
// reason, and the reading's hint goes to the notes or after the reason.
FileOutcome fitSpectrumReading(const std::string& path, const SpectrumFileReading& reading,
                               const FitOptions& options, unsigned scanThreads = 0);

// readSpectrumFile, then fitSpectrumReading.
FileOutcome fitSpectrumFile(const std::string& path, const FitOptions& options,
                            unsigned scanThreads = 0);
