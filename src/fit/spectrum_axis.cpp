/*
 * Maps the channels of a spectrum to positions on a picture's horizontal axis and supplies its
 * titles and captions. Every kind starts from flightTime; wavelength and energy convert that time,
 * and energy is placed at log10 of its value, so positions are logarithmic there while value()
 * undoes it. scale and ticks choose a decade axis for energy and a round linear one otherwise, so
 * callers work in positions and get values back only through value. Channels at or before time
 * zero give NaN for wavelength and energy.
 */
#include "fit/spectrum_axis.h"

#include <cmath>
#include <limits>

#include "fit/flight_time.h"
#include "likelihood/flux/detector_response.h"
#include "thermal/thermal_model.h"
#include "workspace/number_format.h"

namespace {

// A spectrum's energies span some five decades; more only from a channel
// next to time zero.
constexpr int kMostEnergyDecades = 8;
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

}  // namespace

double flightTime(double channel, double zeroChannel, double dwellTime) {
  return (channel - zeroChannel) * dwellTime;
}

double neutronWavelength(double flightTime, double flightPath) {
  // A time of 0, below 0 or NaN fails the test and gives NaN.
  return flightTime > 0.0 ? wavelengthPerSecond(flightPath) * flightTime : kNotANumber;
}

double neutronEnergy(double flightTime, double flightPath) {
  // Negated so that a NaN time also gives NaN.
  if (!(flightTime > 0.0)) {
    return kNotANumber;
  }
  const double speed = flightPath / flightTime;
  // m v^2 / 2 in joules, converted to meV; L = 4 m over t = 2 ms gives v = 2000 m/s.
  return 0.5 * kNeutronMass * speed * speed / kJoulesPerMillielectronvolt;
}

double SpectrumAxis::position(double channel) const {
  // Computed for every kind, though the channel axis does not use it.
  const double time = flightTime(channel, zeroChannel, dwellTime);
  switch (kind) {
    case SpectrumAxisKind::Channel:
      return channel;
    case SpectrumAxisKind::Time:
      return time * kMicrosecondsPerSecond;
    case SpectrumAxisKind::Wavelength:
      return neutronWavelength(time, flightPath);
    case SpectrumAxisKind::Energy:
      // log10 of NaN stays NaN, so a channel before time zero gets no position.
      return std::log10(neutronEnergy(time, flightPath));
  }
  // Reached only for a value outside the enumerators.
  return kNotANumber;
}

double SpectrumAxis::value(double position) const {
  // Inverts the energy position: 0.5 gives 10^0.5 ≈ 3.162 meV.
  return kind == SpectrumAxisKind::Energy ? std::pow(10.0, position) : position;
}

AxisScale SpectrumAxis::scale(double low, double high, int targetTicks) const {
  if (kind == SpectrumAxisKind::Energy) {
    // The decade axis takes energies, not positions, and spans at most kMostEnergyDecades decades.
    return decadeAxis(value(low), value(high), kMostEnergyDecades);
  }
  return roundAxis(low, high, targetTicks);
}

std::vector<AxisTick> SpectrumAxis::ticks(const AxisScale& scale) const {
  return kind == SpectrumAxisKind::Energy ? decadeTicks(scale) : linearTicks(scale);
}

std::string SpectrumAxis::perChannelTitle(std::string_view perChannel) const {
  switch (kind) {
    case SpectrumAxisKind::Channel:
      break;
    case SpectrumAxisKind::Time:
      return std::string(perChannel) + " (nicht pro µs)";
    case SpectrumAxisKind::Wavelength:
      return std::string(perChannel) + " (nicht pro Å)";
    case SpectrumAxisKind::Energy:
      return std::string(perChannel) + " (nicht pro meV)";
  }
  return std::string(perChannel);
}

std::string SpectrumAxis::title(std::string_view channelTitle) const {
  switch (kind) {
    case SpectrumAxisKind::Channel:
      return std::string(channelTitle);
    case SpectrumAxisKind::Time:
      return "Flugzeit (µs)";
    case SpectrumAxisKind::Wavelength:
      return "Wellenlänge (Å)";
    case SpectrumAxisKind::Energy:
      return "Energie (meV, logarithmisch)";
  }
  return std::string(channelTitle);
}

std::string SpectrumAxis::quantity() const {
  switch (kind) {
    case SpectrumAxisKind::Channel:
      return "Kanal";
    case SpectrumAxisKind::Time:
      return "Flugzeit";
    case SpectrumAxisKind::Wavelength:
      return "Wellenlänge";
    case SpectrumAxisKind::Energy:
      return "Energie";
  }
  return {};
}

std::string SpectrumAxis::reach(double channel) const {
  const double end = value(position(channel));
  switch (kind) {
    case SpectrumAxisKind::Channel:
      // The channel axis states the channel rounded; the other axes state the value at its
      // position. With time zero at channel 0 and 1 µs per channel, channel 850 gives "bis 850.0
      // µs".
      return "bis " + formatInteger(std::llround(channel));
    case SpectrumAxisKind::Time:
      return "bis " + formatFixed(end, 1) + " µs";
    case SpectrumAxisKind::Wavelength:
      return "bis " + formatFixed(end, 3) + " Å";
    case SpectrumAxisKind::Energy:
      // "ab", since the last channel has the lowest energy.
      return "ab " + formatFixed(end, 3) + " meV";
  }
  return {};
}
