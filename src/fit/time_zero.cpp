#include "fit/time_zero.h"

#include <cmath>
#include <limits>

#include "likelihood/terms/model_parameters.h"

TimeZeroPlace locateTimeZero(const FitOptions& options, std::int32_t channelCount) {
  if (!options.timeZero) {
    return {computeChannelZero(options.chopperFrequency, options.dwellTime, channelCount), 0.0};
  }
  const double position = *options.timeZero / static_cast<double>(options.dwellTime);
  const double holding = std::floor(position);
  // Checked in double: a channel beyond 32 bits is beyond every file.
  if (!(holding <= static_cast<double>(channelCount))) {
    constexpr auto kLargest = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    const double named = holding < kLargest ? holding : kLargest;
    return {{PreparationRefusal::ChannelZeroBeyondLastChannel, static_cast<std::int32_t>(named)},
            0.0};
  }
  return {{PreparationRefusal::None, static_cast<std::int32_t>(holding)}, holding + 0.5 - position};
}

namespace {

// Channel zero's centre, in channels after the start of the file's channel 0.
constexpr double kChannelCentre = 0.5;

}  // namespace

std::optional<double> fittedTimeZero(const FileOutcome& outcome) {
  if (!outcome.instrument) {
    return std::nullopt;
  }
  const double dwellTime = outcome.instrument->dwellTime;
  if (outcome.classic) {
    return (outcome.classic->channelZero + kChannelCentre) * dwellTime;
  }
  if (outcome.poisson) {
    const PoissonFit& fit = *outcome.poisson;
    return (fit.channelZero + kChannelCentre - fit.timeZeroShift + fit.result.values[kTimeOffset]) *
           dwellTime;
  }
  return std::nullopt;
}
