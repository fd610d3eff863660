#include "fit/fit_time_zero.h"

#include "likelihood/model_parameters.h"

std::optional<double> fittedTimeZero(const FileOutcome& outcome) {
  if (!outcome.instrument) {
    return std::nullopt;
  }
  const double dwellTime = outcome.instrument->dwellTime;
  if (outcome.classic) {
    return outcome.classic->channelZero * dwellTime;
  }
  if (outcome.poisson) {
    const PoissonFit& fit = *outcome.poisson;
    return (fit.channelZero + fit.result.values[kTimeOffset]) * dwellTime;
  }
  return std::nullopt;
}
