#pragma once

#include <cstdint>
#include <string>

#include "fit/file_outcome.h"
#include "fit/fit_options.h"
#include "spectrum/spectrum_reading.h"

// The background range used when none is given: the last tenth of the
// channels 1 .. channelCount (at least the last channel), where a thermal
// peak has long died away.
BackgroundRange defaultBackgroundRange(std::int32_t channelCount);

// The classic method for one spectrum whose numbers are at hand (reading:
// channel 0 first, at least two numbers, none negative; name: the file as
// named). Prepares and scans it exactly as entries 2 and 6 of the dialogue
// do with the same answers (the same core functions), then finds the
// minimum of the chi-square curve. With options.tableDirectory writes the
// prepared spectrum with errors, the chi-square curve and the model at the
// fitted temperature through the writers of entries 3, 7 and 8; with
// options.pictureDirectory() the picture. Safe to call from several threads
// at once for different files.
//
// A spectrum that cannot be fitted (a background range or fit end beyond its
// channels, a refused preparation, no finite chi-square) gives an outcome
// without fit and the German reason.
//
// scanThreads is how many threads the chi-square scan uses (0: one per
// core); files fitted side by side want 1 each, so that the cores are not
// shared twice over.
FileOutcome fitClassic(const std::string& name, const SpectrumReading& reading,
                       const FitOptions& options, unsigned scanThreads);
