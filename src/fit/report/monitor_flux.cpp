#include "fit/report/monitor_flux.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "likelihood/terms/spectrum_model.h"

namespace {

constexpr int kPerMonitorDigits = 6;
constexpr int kMostPerMonitorDecimals = 15;

// The fit of outcome where it has one by the likelihood and a monitor count.
const LikelihoodFit* monitoredFit(const FileOutcome& outcome) {
  return outcome.poisson && outcome.facts.monitor ? &outcome.poisson->result : nullptr;
}

// The sum of the parameters with the given indices, and its sigma from the
// fit's covariance (every pair, so that the correlation of two components'
// amplitudes counts); none for the sigma where a parameter has no row in
// the covariance.
PerMonitor sumOf(const LikelihoodFit& fit, const std::vector<std::size_t>& parameters,
                 double monitor) {
  PerMonitor sum;
  std::vector<std::size_t> rows;
  for (const std::size_t parameter : parameters) {
    sum.value += fit.values[parameter];
    const auto row = std::find(fit.freeParameters.begin(), fit.freeParameters.end(),
                               static_cast<Parameter>(parameter));
    rows.push_back(static_cast<std::size_t>(row - fit.freeParameters.begin()));
  }
  sum.value /= monitor;
  const std::size_t free = fit.freeParameters.size();
  const bool covered =
      fit.covariance.size() == free * free &&
      std::all_of(rows.begin(), rows.end(), [free](std::size_t row) { return row < free; });
  if (covered) {
    double variance = 0.0;
    for (const std::size_t i : rows) {
      for (const std::size_t j : rows) {
        variance += fit.covariance[i * free + j];
      }
    }
    if (variance > 0.0) {
      sum.sigma = std::sqrt(variance) / monitor;
    }
  }
  return sum;
}

}  // namespace

std::optional<PerMonitor> thermalFluxPerMonitor(const FileOutcome& outcome) {
  const LikelihoodFit* fit = monitoredFit(outcome);
  if (fit == nullptr) {
    return std::nullopt;
  }
  std::vector<std::size_t> amplitudes;
  for (std::size_t i = 0; i < fit->composition.components; ++i) {
    amplitudes.push_back(amplitudeParameter(i));
  }
  return sumOf(*fit, amplitudes, *outcome.facts.monitor);
}

std::optional<PerMonitor> componentFluxPerMonitor(const FileOutcome& outcome,
                                                  std::size_t component) {
  const LikelihoodFit* fit = monitoredFit(outcome);
  if (fit == nullptr || component >= fit->composition.components) {
    return std::nullopt;
  }
  return sumOf(*fit, {amplitudeParameter(component)}, *outcome.facts.monitor);
}

std::optional<PerMonitor> epithermalFluxPerMonitor(const FileOutcome& outcome) {
  const LikelihoodFit* fit = monitoredFit(outcome);
  if (fit == nullptr || !fit->composition.epithermal) {
    return std::nullopt;
  }
  PerMonitor phi = sumOf(*fit, {epithermalParameter(fit->composition, EpithermalPart::Phi)},
                         *outcome.facts.monitor);
  // Where phi's own profile says its sigma is not honest, the fit gives none.
  if (fit->epithermal.sigmas[static_cast<std::size_t>(EpithermalPart::Phi)] !=
      EpithermalSigma::Honest) {
    phi.sigma.reset();
  }
  return phi;
}

int perMonitorDecimals(double value) {
  const int magnitude =
      value > 0.0 && std::isfinite(value) ? static_cast<int>(std::floor(std::log10(value))) : 0;
  return std::clamp(kPerMonitorDigits - 1 - magnitude, 0, kMostPerMonitorDecimals);
}
