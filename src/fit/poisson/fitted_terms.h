#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "likelihood/spectrum_model.h"
#include "likelihood/thermal_fit.h"

// One flux term of a fitted model, as the picture draws it under the total.
struct FittedTerm {
  std::string name;           // German, for the legend: "Komponente 1, 300.0 K (75.0 %)"
  std::vector<double> means;  // its expected counts in fitted channel k at index k - 1
};

// The flux terms of fit (status Ok) on data, in the order of the legend:
// each Maxwellian component, warmest first, then the epithermal term. The background is what they
// leave of the total. A term's counts are the model's with every other
// linear parameter at 0: each term vanishes with the linear parameters
// that scale it, and only with those.
std::vector<FittedTerm> fittedFluxTerms(const SpectrumData& data, const LikelihoodFit& fit);

// The sum of the terms in each fitted channel: the whole flux, and what
// leaves the background when taken from the total. channels: how many.
std::vector<double> summedTerms(std::span<const FittedTerm> terms, std::size_t channels);
