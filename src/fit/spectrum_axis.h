#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "svg/plot_panel.h"

// What the horizontal axis of a spectrum picture shows. The counts per
// channel stay what is drawn; only where a channel lies changes.
enum class SpectrumAxisKind { Channel, Time, Wavelength, Energy };

// The flight time in seconds of channel (fractional, counted as the picture
// counts them) when flight time 0 lies at zeroChannel, dwellTime seconds per
// channel. Every picture's time, wavelength and energy come from it.
double flightTime(double channel, double zeroChannel, double dwellTime);

// The wavelength in Angstrom of a neutron that flew flightPath metres in
// flightTime seconds: lambda = h t / (m L), the detector efficiency's
// conversion. Not a number for a flight time <= 0, which no neutron has.
double neutronWavelength(double flightTime, double flightPath);

// Its kinetic energy in meV, m (L / t)^2 / 2 with the program's neutron
// mass; not a number for a flight time <= 0.
double neutronEnergy(double flightTime, double flightPath);

// The horizontal axis of a spectrum picture and where each channel lies on
// it. Channels, flight time and wavelength are linear in the channel; the
// energy falls as 1/t^2 and spans decades (tens of eV in the first channels,
// a fraction of a meV at the end), so its axis is logarithmic, each channel
// at log10 of its energy, and runs from low to high energies, against the
// channels' order.
struct SpectrumAxis {
  SpectrumAxisKind kind = SpectrumAxisKind::Channel;
  double zeroChannel = 0.0;  // the channel at flight time 0
  double dwellTime = 0.0;    // seconds per channel
  double flightPath = 0.0;   // metres

  // The panel coordinate of channel: the channel itself, its flight time in
  // µs, its wavelength in Angstrom, or log10 of its energy in meV. Not a
  // number where the channel has no wavelength or energy (at or before
  // flight time 0); such channels are not drawn.
  double position(double channel) const;

  // The value at a panel coordinate, in the unit of the axis title.
  double value(double position) const;

  // A round axis over the panel coordinates low .. high with about
  // targetTicks intervals (whole decades on the energy axis), and its ticks.
  AxisScale scale(double low, double high, int targetTicks) const;
  std::vector<AxisTick> ticks(const AxisScale& scale) const;

  // The axis title; channelTitle names the channels, which the pictures
  // count differently.
  std::string title(std::string_view channelTitle) const;

  // The title of counts drawn per channel over this axis: perChannel as it
  // stands over the channels, else with the unit they are not per ("Zählwert
  // pro Kanal (nicht pro Å)"), since over a wavelength or an energy a reader
  // takes a height for a density per unit of the axis.
  std::string perChannelTitle(std::string_view perChannel) const;

  // For captions of the time, wavelength and energy axes (the pictures
  // speak of channels in their own words): the quantity ("Flugzeit") and how
  // far a spectrum reaches whose last channel is channel ("bis 850.0 µs",
  // "ab 0.521 meV": the late channels have the low energies).
  std::string quantity() const;
  std::string reach(double channel) const;
};
