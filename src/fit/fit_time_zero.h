#pragma once

#include <optional>

#include "fit/file_outcome.h"

// Time zero as the fit of a file used it, in seconds after the start of the
// file's channel 0, so that --time-zero with this value fits the file again
// alike. Both methods put time zero at the centre of channel zero (the rule
// floor(kZeroOffsetPeriods / chopperFrequency / dwellTime), or the channel
// holding --time-zero); the Poisson method moves it by the given time zero's
// place within that channel and by its offset in channels, fixed or
// fitted. None for a file without fit or without its instrument settings.
std::optional<double> fittedTimeZero(const FileOutcome& outcome);
