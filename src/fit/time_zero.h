#pragma once

#include <cstdint>
#include <optional>

#include "fit/file_outcome.h"
#include "fit/fit_options.h"
#include "spectrum/spectrum_preparation.h"

// Where flight time zero lies in a file of channelCount channels after
// channel 0. Channel j of the file spans the times j to j + 1 dwell times
// after the start of channel 0.
struct TimeZeroPlace {
  // With refusal None the channel holding time zero: it and every channel
  // before it are cut. Refused as computeChannelZero refuses; a given time
  // zero only as ChannelZeroBeyondLastChannel.
  ChannelZero channelZero;
  // Channels by which time zero lies before the centre of that channel, in
  // (-1/2, 1/2]; 0 under the rule, which puts it at the centre (the classic
  // model's channels have no width, so it can take no other place).
  double channelShift = 0.0;
};

// options.timeZero when given (finite, >= 0), otherwise the rule of the
// preparation, computeChannelZero.
TimeZeroPlace locateTimeZero(const FitOptions& options, std::int32_t channelCount);

// Time zero as the fit of a file used it, in seconds after the start of the
// file's channel 0, so that --time-zero with this value fits the file again
// alike. Both methods put time zero at the centre of channel zero (the rule
// floor(kZeroOffsetPeriods / chopperFrequency / dwellTime), or the channel
// holding --time-zero); the Poisson method moves it by the given time zero's
// place within that channel and by its offset in channels, fixed or
// fitted. None for a file without fit or without its instrument settings.
std::optional<double> fittedTimeZero(const FileOutcome& outcome);
