#pragma once

#include <cstddef>
#include <span>

#include "likelihood/flux/maxwellian_flux.h"

// The flux fractions of channelFluxFractions (maxwellian_flux.h) as counted
// behind a chopper that opens over a time: the recorded flight time is the
// true one plus a start time spread as a triangle of full width at half
// maximum openingTime (seconds; 0: none), reaching from -openingTime to
// openingTime, centred on time zero. Same channels, same derivatives by ln T
// and by timeOffset where the spans are not empty.
//
// A channel's share is the triangle's average of the flux fraction over its
// shifted window. Where the window lies at least twice the reach behind time
// zero it is the closed-form fraction plus the triangle's even moments times
// the derivatives of the cumulative flux at its edges, all in closed form,
// so the digits far behind the peak stay; the series stops at the first term
// under 1e-8 of the channel's share (or of 1e-3 of the largest share). Where
// it would not stop within its most terms or its rounding would show (the
// reach itself, the steep rise before a peak seen through a wide opening),
// the opened cumulative flux at the channel's edges is integrated over the
// start times by a composite Gauss-Legendre rule. Accurate to 1e-7 of each
// fraction at and behind the peak, or of the largest fraction before it;
// tests/likelihood/opening_flux_test.cpp holds the table.
void channelFluxFractionsThroughOpening(double temperature, double timeOffset, ChannelTiming timing,
                                        double openingTime, std::span<double> fractions,
                                        std::span<double> perLogTemperature = {},
                                        std::span<double> perTimeOffset = {});

// The detection probability epsilon(t) as the opening's series takes it.
struct CountingLaw {
  double missRate = 0.0;    // 1/s; < 0: epsilon = 1 - exp(missRate t)
  double linearRate = 0.0;  // 1/s; > 0: epsilon = linearRate t (thin)
                            // both 0: every neutron counted
};

// Given the counted shares of channels 1 .. n without the opening in
// fractions (and their derivatives by ln T and timeOffset where the spans
// are not empty), adds what the opening does to them by the moment series,
// from the last channel back as far as the series serves, and returns how
// many leading channels it left unchanged: those the caller integrates over
// the start times. openingTime 0: none, returns 0. lateDecay, when not
// empty, is what channelFluxFractions gave for the same temperature, offset
// and timing (maxwellian_flux.h): the series takes its exponentials.
std::size_t addOpeningMoments(double temperature, double timeOffset, ChannelTiming timing,
                              double openingTime, const CountingLaw& law,
                              std::span<double> fractions, std::span<double> perLogTemperature,
                              std::span<double> perTimeOffset,
                              std::span<const double> lateDecay = {});
