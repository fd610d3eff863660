#pragma once

#include <optional>

#include "fit/file_outcome.h"

// Time zero as the fit of a file used it, in seconds after the start of the
// file's channel 0: the channel zero at which the fit cut the spectrum (the
// rule floor(kZeroOffsetPeriods / chopperFrequency / dwellTime)) plus the
// offset of time zero in channels (the Poisson method's, fixed or fitted;
// the classic method has none), times the dwell time. None for a file
// without fit or without its instrument settings.
std::optional<double> fittedTimeZero(const FileOutcome& outcome);
