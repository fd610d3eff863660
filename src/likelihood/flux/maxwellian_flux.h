#pragma once

#include <span>

// The flux of neutrons from a Maxwell-Boltzmann gas of temperature T behind a
// flight path L, as a function of the time of flight t:
//   f(t) = 2 a^2 t^-5 exp(-a / t^2),  a = m L^2 / (2 k T)  (seconds squared),
// normalised so that it integrates to 1 over all t > 0. Its integral from 0 to
// t is G(a / t^2) with G(u) = (1 + u) exp(-u).

// Where the flight times of the channels come from.
struct ChannelTiming {
  double flightPath;  // metres, > 0
  double dwellTime;   // seconds per channel, > 0
  // Channels by which every fitted channel lies later behind time zero than
  // its number says, before any offset: 0 when the first fitted channel is
  // the one after the channel holding time zero at its centre. A time zero
  // elsewhere within that channel, or a fit that starts later, shifts them.
  double channelShift = 0.0;
};

// a = m L^2 / (2 k T) with the program's neutron mass and Boltzmann constant.
// temperature > 0.
double maxwellianTimeScale(double temperature, double flightPath);

// The share of the normalised flux that arrives between the flight times
// early and late (seconds, early < late); flight times before 0 carry
// nothing. Accurate to a few units in the last place also where both ends lie
// far behind the peak and the share is a tiny difference of two nearly equal
// values of G: the difference is formed without subtracting them.
double fluxFractionBetween(double timeScale, double early, double late);

// The fractions of the normalised flux that channels 1 .. n arrive in, n =
// fractions.size(): channel k lies k - timeOffset channels after
// time-of-flight zero and covers the flight times
// [(k - timeOffset - 1/2) dwellTime, (k - timeOffset + 1/2) dwellTime]; its
// fraction goes to fractions[k - 1]. temperature > 0 (kelvin).
//
// perLogTemperature and perTimeOffset, when not empty (then of size n),
// receive the derivatives of each fraction by ln T and by timeOffset.
void channelFluxFractions(double temperature, double timeOffset, ChannelTiming timing,
                          std::span<double> fractions, std::span<double> perLogTemperature = {},
                          std::span<double> perTimeOffset = {});

// The same, and lateDecay (of size n) receives exp(-a / t^2) at each
// channel's late edge t, 0 where nothing has arrived: the exponential the
// fraction took there, for a caller that works further at the edges. Apart
// from the overload above, so that a fit without such a caller does not
// test for it at every channel.
void channelFluxFractions(double temperature, double timeOffset, ChannelTiming timing,
                          std::span<double> fractions, std::span<double> perLogTemperature,
                          std::span<double> perTimeOffset, std::span<double> lateDecay);
