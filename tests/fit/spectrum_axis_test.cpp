// Where a channel lies on each axis of a spectrum picture.
#include "fit/spectrum_axis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(SpectrumAxis, WavelengthAndEnergyOfKnownNeutrons) {
  // The textbook values of thermal neutrons: 2200 m/s is 1.798 Å and
  // 25.30 meV; 1 Å is 3956 m/s and 81.80 meV (E = 81.8 meV Å² / λ²).
  const struct {
    double flightPath;  // metres
    double flightTime;  // seconds
    double wavelength;  // Angstrom
    double energy;      // meV
  } cases[] = {
      {2.2, 1e-3, 1.798, 25.30},
      {3.956, 1e-3, 1.000, 81.80},
      // The first channel behind time zero with the defaults, 120 km/s.
      {0.3, 2.5e-6, 0.03297, 75269.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flightPath);
    EXPECT_NEAR(neutronWavelength(c.flightTime, c.flightPath), c.wavelength, 5e-4 * c.wavelength);
    EXPECT_NEAR(neutronEnergy(c.flightTime, c.flightPath), c.energy, 5e-4 * c.energy);
  }
  // A neutron flies forwards: nothing arrives at or before time zero.
  for (const double time : {0.0, -1e-6}) {
    EXPECT_TRUE(std::isnan(neutronWavelength(time, 1.0)));
    EXPECT_TRUE(std::isnan(neutronEnergy(time, 1.0)));
  }
}

TEST(SpectrumAxis, EachAxisPlacesAChannelByItsFlightTime) {
  // Time zero at channel 62.5, 10 µs per channel over 2.2 m: channel 162.5
  // flew 1 ms, 2200 m/s.
  SpectrumAxis axis{
      .kind = SpectrumAxisKind::Channel, .zeroChannel = 62.5, .dwellTime = 1e-5, .flightPath = 2.2};
  EXPECT_DOUBLE_EQ(flightTime(162.5, 62.5, 1e-5), 1e-3);
  const struct {
    SpectrumAxisKind kind;
    double position;  // of channel 162.5
    const char* title;
    const char* reach;  // when channel 162.5 is the last one shown
  } cases[] = {
      {SpectrumAxisKind::Channel, 162.5, "Kanal (wie gelesen)", "bis 163"},
      {SpectrumAxisKind::Time, 1000.0, "Flugzeit (µs)", "bis 1000.0 µs"},
      {SpectrumAxisKind::Wavelength, 1.798196, "Wellenlänge (Å)", "bis 1.798 Å"},
      {SpectrumAxisKind::Energy, std::log10(25.298879), "Energie (meV, logarithmisch)",
       "ab 25.299 meV"},
  };
  for (const auto& c : cases) {
    axis.kind = c.kind;
    SCOPED_TRACE(c.title);
    EXPECT_NEAR(axis.position(162.5), c.position, 1e-6);
    EXPECT_EQ(axis.title("Kanal (wie gelesen)"), c.title);
    EXPECT_EQ(axis.reach(162.5), c.reach);
  }
  // Before time zero a channel has a time, but no wavelength or energy.
  axis.kind = SpectrumAxisKind::Time;
  EXPECT_DOUBLE_EQ(axis.position(52.5), -100.0);
  for (const SpectrumAxisKind kind : {SpectrumAxisKind::Wavelength, SpectrumAxisKind::Energy}) {
    axis.kind = kind;
    EXPECT_TRUE(std::isnan(axis.position(62.5)));
    EXPECT_TRUE(std::isnan(axis.position(52.5)));
  }
}

TEST(SpectrumAxis, EnergyTicksAreDecadesAndTheOthersRoundSteps) {
  const SpectrumAxis energy{.kind = SpectrumAxisKind::Energy,
                            .zeroChannel = 62.0,
                            .dwellTime = 2.5e-6,
                            .flightPath = 0.3};
  // From the end of a spectrum at 0.52 meV to its first channel at 75 eV.
  const AxisScale scale = energy.scale(std::log10(0.52), std::log10(75269.0), 10);
  std::vector<std::string> labels;
  for (const AxisTick& tick : energy.ticks(scale)) {
    labels.push_back(tick.label);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"0.1", "1", "10", "100", "1000", "10000", "10⁵"}));

  const SpectrumAxis wavelength{.kind = SpectrumAxisKind::Wavelength,
                                .zeroChannel = 62.0,
                                .dwellTime = 2.5e-6,
                                .flightPath = 0.3};
  const AxisScale linear = wavelength.scale(0.033, 3.6, 10);
  EXPECT_EQ(linear.low, 0.0);
  EXPECT_EQ(linear.step, 0.5);
  EXPECT_EQ(wavelength.ticks(linear).back().label, "4.0");
}

}  // namespace
