#include "fit/report/derived_quantities.h"

#include <cmath>

#include "thermal/thermal_model.h"

namespace {

// The Planck constant, exact in the SI since 2019, J s.
constexpr double kPlanck = 6.62607015e-34;
// Joules in one meV (the elementary charge, exact since 2019, per 1000).
constexpr double kJoulesPerMilliElectronVolt = 1.602176634e-22;
constexpr double kMetresPerAngstrom = 1e-10;
// The program's Boltzmann constant, half of what the model takes.
constexpr double kBoltzmann = kTwoBoltzmann / 2.0;

}  // namespace

DerivedQuantities derivedQuantities(double temperature) {
  const double energy = kBoltzmann * temperature;  // kT, joules
  return {
      .thermalEnergy = energy / kJoulesPerMilliElectronVolt,
      .wavelength = kPlanck / std::sqrt(2.0 * kNeutronMass * energy) / kMetresPerAngstrom,
      .velocity = std::sqrt(2.0 * energy / kNeutronMass),
      .meanFluxEnergy = 2.0 * energy / kJoulesPerMilliElectronVolt,
  };
}

DerivedIntervals derivedIntervals(const TemperatureInterval& temperature) {
  const DerivedQuantities value = derivedQuantities(temperature.temperature);
  std::optional<DerivedQuantities> colder;
  std::optional<DerivedQuantities> warmer;
  if (temperature.lower) {
    colder = derivedQuantities(*temperature.lower);
  }
  if (temperature.upper) {
    warmer = derivedQuantities(*temperature.upper);
  }
  // A quantity that rises with T: its lower end at the colder end.
  const auto rising = [&](double DerivedQuantities::*member) {
    return QuantityInterval{
        value.*member, colder ? std::optional((*colder).*member) : std::nullopt,
        warmer ? std::optional((*warmer).*member) : std::nullopt};
  };
  return {
      .thermalEnergy = rising(&DerivedQuantities::thermalEnergy),
      .wavelength = {value.wavelength,
                     warmer ? std::optional(warmer->wavelength) : std::nullopt,
                     colder ? std::optional(colder->wavelength) : std::nullopt},
      .velocity = rising(&DerivedQuantities::velocity),
      .meanFluxEnergy = rising(&DerivedQuantities::meanFluxEnergy),
  };
}
