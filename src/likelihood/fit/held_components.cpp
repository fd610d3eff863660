/*
 * Decides whether the counts hold a component: its temperature off the search range's ends in ln
 * T, and its share clear of zero unless the fit has only one component.
 */
#include "likelihood/fit/held_components.h"

#include <cmath>

bool temperatureOnSearchEdge(double kelvin) {
  const double logTemperature = std::log(kelvin);
  // Compared in ln T, so the tolerance is a ratio of temperatures, the same at either end of the
  // range.
  return logTemperature - std::log(kLowestTemperature) < kSearchEdgeTolerance ||
         std::log(kHighestTemperature) - logTemperature < kSearchEdgeTolerance;
}

bool componentHeld(const LikelihoodFit& fit, std::size_t component) {
  const ComponentFit& held = fit.components[component];
  const bool shareStandsOut =
      held.shareSigma > 0.0 && held.share >= kDetectableShareSigmas * held.shareSigma;
  return !temperatureOnSearchEdge(held.temperature) &&
         (fit.components.size() == 1 || shareStandsOut);
}
