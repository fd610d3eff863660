#pragma once

#include <cstddef>

#include "likelihood/fit/thermal_fit.h"

// Which components of a fit the counts hold. A component they do not hold
// is a term the minimiser kept at no cost: a share consistent with 0, or a
// temperature pushed onto an end of the search range. Its numbers describe
// the search, not the beam: it is neither drawn nor given a temperature.

// Whether kelvin lies on an end of the search range
// (kLowestTemperature .. kHighestTemperature), within kSearchEdgeTolerance in ln T.
bool temperatureOnSearchEdge(double kelvin);

// Whether the counts hold component (an index into fit.components) of fit
// (status Ok): its temperature lies off the ends of the search range and,
// beside other components, its share stands out of 0 by
// kDetectableShareSigmas of its standard deviation. Weaker than
// ComponentFit::detectable, which also asks for a closed interval apart
// from the other components: a held component may still be one the counts
// cannot tell apart.
bool componentHeld(const LikelihoodFit& fit, std::size_t component);
