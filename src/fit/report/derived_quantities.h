#pragma once

#include <optional>

// The numbers people quote for a thermal neutron spectrum of temperature T,
// with the program's neutron mass and Boltzmann constant (thermal/thermal_model.h):
//   kT in meV,
//   the thermal wavelength lambda_T = h / sqrt(2 m kT) in angstrom,
//   the velocity sqrt(2 kT / m) in m/s,
//   the mean energy of the flux spectrum, 2 kT, in meV.
struct DerivedQuantities {
  double thermalEnergy;   // kT, meV
  double wavelength;      // lambda_T, angstrom
  double velocity;        // m/s
  double meanFluxEnergy;  // 2 kT, meV
};

// Decimals with which every output shows them: a thousandth of a meV, a
// ten-thousandth of an angstrom, a tenth of a metre per second.
inline constexpr int kDerivedEnergyDecimals = 3;
inline constexpr int kDerivedWavelengthDecimals = 4;
inline constexpr int kDerivedVelocityDecimals = 1;

// For temperature > 0 (kelvin); every member is then finite and positive.
DerivedQuantities derivedQuantities(double temperature);

// A temperature and the sides of its interval (kelvin, each absent where
// the interval does not reach it).
struct TemperatureInterval {
  double temperature;
  std::optional<double> lower;
  std::optional<double> upper;
};

// A quantity with the ends of its interval, each absent where it is not known.
struct QuantityInterval {
  double value;
  std::optional<double> lower;
  std::optional<double> upper;
};

// Each quantity at the temperature and at the ends of its interval, as the
// interval's image: every map rises with T except lambda_T, which falls, so
// lambda_T's lower end comes from the temperature's upper end and the other
// way round; an end is absent where the temperature's end it comes from is.
struct DerivedIntervals {
  QuantityInterval thermalEnergy;
  QuantityInterval wavelength;
  QuantityInterval velocity;
  QuantityInterval meanFluxEnergy;
};

// temperature.temperature > 0, its ends > 0 where present.
DerivedIntervals derivedIntervals(const TemperatureInterval& temperature);
