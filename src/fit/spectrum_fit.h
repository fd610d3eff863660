#pragma once

#include <cstdint>
#include <string>

#include "fit/fit_options.h"
#include "fit/fit_result.h"
#include "spectrum/spectrum_preparation.h"
#include "spectrum/spectrum_reading.h"
#include "workspace/data_files.h"

// The background range used when none is given: the last tenth of the
// channels 1 .. channelCount (at least the last channel), where a thermal
// peak has long died away.
BackgroundRange defaultBackgroundRange(std::int32_t channelCount);

// Loads one measured spectrum as entry 1 of the dialogue does. With
// options.method Poisson hands the counts to fitCountsByLikelihood
// (fit/poisson_fit.h). With Classic prepares and scans it exactly as entries 2
// and 6 of the dialogue do with the same answers (the same core functions),
// then finds the minimum of the chi-square curve. With options.tableDirectory
// writes the prepared spectrum with errors, the chi-square curve and the
// model at the fitted temperature through the writers of entries 3, 7 and 8;
// with options.plotDirectory the SVG picture. Safe to call from several
// threads at once for different files.
//
// A file that cannot be fitted (missing, too few numbers, a negative count,
// a background range or fit end beyond its channels, no finite chi-square)
// gives an outcome without fit and the German reason.
//
// scanThreads is how many threads the chi-square scan of this one file uses
// (0: one per hardware thread); files fitted side by side want 1 each, so that
// the cores are not shared twice over.
FileOutcome fitSpectrumFile(const std::string& path, const FitOptions& options,
                            unsigned scanThreads = 0);

// The same for numbers already at hand (channel 0 first, as
// readSpectrumNumbers gives them, options.channelCount of them read or the
// reading's end saying why not): everything fitSpectrumFile does after
// reading the file, with name in place of its path (in the outcome, the
// output files and the picture).
FileOutcome fitSpectrumNumbers(const std::string& name, const SpectrumReading& reading,
                               const FitOptions& options, unsigned scanThreads = 0);

// The base name under which the output files of path are written: the file
// name without directory and extension ("examples/t300.asc" gives "t300").
std::string outputStem(const std::string& path);

// The name of the picture of path in the plot directory: "t300.svg".
std::string pictureFileName(const std::string& path);
