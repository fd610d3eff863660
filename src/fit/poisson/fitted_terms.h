#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "fit/fit_options.h"
#include "fit/poisson/poisson_result.h"
#include "likelihood/fit/thermal_fit.h"
#include "likelihood/terms/spectrum_model.h"

// The fitted model of one spectrum, evaluated once for the tables, the
// picture, the warnings and Python alike, so that none of them can disagree
// with the deviance the fit minimised.

// The spectrum as the Poisson method fitted it: counts (of its fitted
// channels, as fitPoisson took them), the channels' timing after fit's cut
// and options' detector response. Views counts.
SpectrumData fittedSpectrumData(std::span<const double> counts, const PoissonFit& fit,
                                const FitOptions& options);

// The expected counts of fit (status Ok) on data in each fitted channel,
// every term and option of its model included: the means of its deviance.
std::vector<double> fittedExpectedCounts(const SpectrumData& data, const LikelihoodFit& fit);

enum class FluxTermKind { Maxwellian, Epithermal };

// One flux term of a fitted model, as the picture draws it under the total.
struct FittedTerm {
  std::string name;           // German, for the legend: "Komponente 1, 300.0 K (75.0 %)"
  std::vector<double> means;  // its expected counts in fitted channel k at index k - 1
  FluxTermKind kind = FluxTermKind::Maxwellian;
  // The counts hold it (componentHeld; the epithermal term always): only
  // such a term is drawn as one, the others are only part of the total.
  bool held = true;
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

// The same of the terms of one kind only.
std::vector<double> summedTerms(std::span<const FittedTerm> terms, std::size_t channels,
                                FluxTermKind kind);
