#pragma once

#include <span>

#include "likelihood/maxwellian_flux.h"

// The flux fractions of channelFluxFractions (maxwellian_flux.h) as counted
// behind a chopper that opens over a time: the recorded flight time is the
// true one plus a start time spread as a triangle of full width at half
// maximum openingTime (seconds, > 0), reaching from -openingTime to
// openingTime, centred on time zero. Same channels, same derivatives by ln T
// and by timeOffset where the spans are not empty.
//
// A channel's share is the triangle's average of the flux fraction over its
// shifted window. Where the window lies well behind the opening's reach it is
// the closed-form fraction plus the triangle's even moments times the
// derivatives of the cumulative flux at its edges, all in closed form, so the
// digits far behind the peak stay; the series stops where the next term
// falls under 1e-10 of the share (or of 1e-3 of the largest share), and
// where it would not within kMostOpeningTerms or its rounding would show,
// the channel is integrated over the start times by a composite
// Gauss-Legendre rule. Accurate to 1e-7 of each fraction, or of the largest
// fraction on the steep rise before a hot peak (tests/likelihood/
// opening_flux_test.cpp holds the table).
void channelFluxFractionsThroughOpening(double temperature, double timeOffset,
                                        ChannelTiming timing, double openingTime,
                                        std::span<double> fractions,
                                        std::span<double> perLogTemperature = {},
                                        std::span<double> perTimeOffset = {});
