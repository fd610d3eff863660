#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fit/poisson/fitted_terms.h"
#include "fit/spectrum_axis.h"
#include "likelihood/fit/thermal_fit.h"

// What the picture of one Poisson fit shows.
struct PoissonPlotInput {
  std::string_view title;          // printed on top, e.g. the file name
  std::span<const double> counts;  // every number read, channel 0 first
  std::int32_t channelZero = 0;    // channels 0 .. channelZero lie before time zero
  // The first fitted channel, as the file numbers it; channels before it are
  // not fitted.
  std::int32_t firstFitted = 1;
  // Channels by which time zero lies before the centre of channel zero
  // (TimeZeroPlace::channelShift).
  double timeZeroShift = 0.0;
  // The expected counts of the fit, of file channel firstFitted + i at
  // index i; as many as were fitted.
  std::span<const double> means;
  // The flux terms of the model, each with its expected counts of the fitted
  // channels; what they leave of means is the background.
  std::span<const FittedTerm> fluxTerms;
  // The spectrum's axis; flight time 0 lies at channel channelZero less
  // timeZeroShift plus the fit's offset of time zero.
  SpectrumAxisKind axis = SpectrumAxisKind::Channel;
  double dwellTime = 0.0;   // seconds per channel
  double flightPath = 0.0;  // metres
  // The counts on a logarithmic axis, those of 0 on its floor.
  bool logarithmicCounts = false;
  std::span<const double> curveTemperatures;  // kelvin, increasing
  std::span<const double> curveDeviance;      // profile deviance at each
  const LikelihoodFit* fit = nullptr;         // status Ok
};

// A self-contained SVG picture: on top the raw counts (the channels before
// time zero greyed) with the fitted expected counts and their background
// (and, where the counts hold several flux terms, each of them, named in the
// legend; a lone flux term is the total less the background and is not drawn,
// nor is one the counts do not hold, FittedTerm::held),
// below it the deviance residuals of all fitted channels, at the bottom the
// rise of the profile deviance over temperature with the level 1 and the
// interval. The spectrum stops where the flux has fallen to a thousandth of
// its peak, plus half as many channels again; the residuals go on to the last
// fitted channel, where misfits of the background show.
std::string renderPoissonPlot(const PoissonPlotInput& input);
