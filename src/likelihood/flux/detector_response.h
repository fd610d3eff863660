#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "likelihood/flux/maxwellian_flux.h"

// What the instrument does to the flux before it is counted; known
// instrument data, not fitted.
//
// The detector counts a neutron of wavelength lambda (Angstrom,
// lambda = h t / (m L) with t its flight time) with the probability
//   epsilon = 1 - (1 - E)^(lambda / 1.798 A),
// E its efficiency at 1.798 A (2200 m/s), or epsilon = lambda / 1.798 A in
// the thin limit (1/v). The chopper opens over a time: the flight time
// recorded is the true one plus a start time spread as a triangle of full
// width at half maximum openingTime, centred on time zero.
struct DetectorResponse {
  double referenceEfficiency = 1.0;  // E, 0 < E <= 1; 1: every neutron counted
  bool thin = false;                 // epsilon = lambda / 1.798 A (E ignored)
  double openingTime = 0.0;          // seconds, >= 0; 0: the chopper opens at once

  bool ideal() const { return !thin && referenceEfficiency >= 1.0 && openingTime <= 0.0; }
};

// The wavelength of reference, Angstrom.
inline constexpr double kReferenceWavelength = 1.798;

// lambda / t: Angstrom per second of flight time behind flightPath (metres),
// h / (m L) with h = 6.62607015e-34 J s and the program's neutron mass.
double wavelengthPerSecond(double flightPath);

// epsilon at flight time t (seconds) behind flightPath (metres).
double detectionProbability(const DetectorResponse& response, double flightPath, double t);
// epsilon at the wavelength lambda (Angstrom).
double detectionProbabilityAt(const DetectorResponse& response, double wavelength);

// As channelFluxFractions (maxwellian_flux.h), the fractions of the
// normalised flux that channels 1 .. n count, with the efficiency and the
// opening of response, and their exact derivatives by ln T and timeOffset
// where the spans are not empty.
//
// Without the opening, a channel's counted share is its closed-form flux
// fraction times the flux-weighted mean of epsilon over the channel
// (Gauss-Legendre nodes within it): the closed form keeps the digits of
// channels far behind the peak, and the mean of epsilon varies slowly there.
// With every neutron counted, the opening is channelFluxFractionsThroughOpening
// (opening_flux.h). With an efficiency, channels behind the opening's reach
// take the moment series over epsilon f (addOpeningMoments), the leading ones
// the average of the counted shares over start times by Gauss-Legendre nodes
// on pieces of each half of the triangle, one dwell time long from the
// centre and a shorter rest. Accurate to 1e-7 of each fraction, or to 1e-7
// of the largest fraction where that is more (on the steep rise before a
// hot peak).
// tests/likelihood/detector_response_test.cpp and
// tests/likelihood/opening_flux_test.cpp hold the tables.
void channelDetectedFractions(double temperature, double timeOffset, ChannelTiming timing,
                              const DetectorResponse& response, std::span<double> fractions,
                              std::span<double> perLogTemperature = {},
                              std::span<double> perTimeOffset = {});

// What the mean of epsilon over each channel needs at one offset of time
// zero, apart from the temperature: the nodes' flight times, their share of
// the flux density's logarithm and epsilon there. A fit varies T far more
// often than the offset, and these hold most of the logarithms and
// exponentials; a caller keeps them between calls for one timing and
// response (the opening needs a set per start time).
class EfficiencyNodes {
 public:
  struct Set {
    double timeOffset;               // channels
    std::vector<double> times;       // seconds; node i of channel k at [nodes * k + i]
    std::vector<double> logPower;    // -5 ln t there
    std::vector<double> efficiency;  // epsilon there
    std::vector<double> rate;        // d epsilon / d t there
  };
  // The set at timeOffset for channels 1 .. channels, made if not kept.
  const Set& at(double timeOffset, ChannelTiming timing, const DetectorResponse& response,
                std::size_t channels);

 private:
  std::vector<Set> sets_;
};

// As above, with the nodes kept in nodes (for the same timing and response
// at every call); the same numbers.
void channelDetectedFractions(double temperature, double timeOffset, ChannelTiming timing,
                              const DetectorResponse& response, EfficiencyNodes& nodes,
                              std::span<double> fractions, std::span<double> perLogTemperature,
                              std::span<double> perTimeOffset);
