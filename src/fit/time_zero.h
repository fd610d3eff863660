#pragma once

#include <cstdint>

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
