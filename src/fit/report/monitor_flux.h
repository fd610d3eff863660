#pragma once

#include <cstddef>
#include <optional>

#include "fit/file_outcome.h"

// The fitted flux of a file divided by its beam monitor's counts (the run
// list's monitor column): what stays constant over a beamtime while the
// source and the moderator do, however long each run was counted.

// A flux per monitor count with its standard deviation; none where the fit
// has no covariance.
struct PerMonitor {
  double value = 0.0;
  std::optional<double> sigma;
};

// The neutrons of every Maxwellian component together (the thermal flux),
// their sigma from the covariance of the amplitudes, correlations included;
// none without a Poisson fit or a monitor count.
std::optional<PerMonitor> thermalFluxPerMonitor(const FileOutcome& outcome);

// The neutrons of component (from 0, in the fit's order); none also where
// the fit has no such component.
std::optional<PerMonitor> componentFluxPerMonitor(const FileOutcome& outcome,
                                                  std::size_t component);

// The epithermal term's phi, with a sigma only where the fit gives phi one
// (EpithermalSigma::Honest); none also without the term.
std::optional<PerMonitor> epithermalFluxPerMonitor(const FileOutcome& outcome);

// The decimals that show value with six significant digits: a flux per
// monitor count has the size of the ratio of two counts, whatever it is.
int perMonitorDecimals(double value);
