#include "fit/fit_time_zero.h"

#include "likelihood/model_parameters.h"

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
    return (fit.channelZero + kChannelCentre - fit.timeZeroShift +
            fit.result.values[kTimeOffset]) *
           dwellTime;
  }
  return std::nullopt;
}
