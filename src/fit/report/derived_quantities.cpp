/*
 * Turns a temperature in kelvin into kT, the thermal wavelength, the neutron velocity and the mean
 * flux energy. It maps a temperature interval onto an interval for each quantity by evaluating the
 * same function at the value and at each end that is present.
 */
#include "fit/report/derived_quantities.h"

#include <cmath>

#include "thermal/thermal_model.h"

namespace {

// The program's Boltzmann constant, half of what the model takes.
constexpr double kBoltzmann = kTwoBoltzmann / 2.0;

}  // namespace

DerivedQuantities derivedQuantities(double temperature) {
  // kT is kept in joules here; both energies are divided by joules per meV only at the end, and
  // the wavelength is divided by metres per angstrom.
  const double energy = kBoltzmann * temperature;  // kT, joules
  return {
      .thermalEnergy = energy / kJoulesPerMillielectronvolt,
      .wavelength = kPlanck / std::sqrt(2.0 * kNeutronMass * energy) / kMetresPerAngstrom,
      .velocity = std::sqrt(2.0 * energy / kNeutronMass),
      .meanFluxEnergy = 2.0 * energy / kJoulesPerMillielectronvolt,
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
    // The pointer to member lets one lambda serve the three rising quantities: the colder end
    // gives the lower bound and the warmer end gives the upper bound.
    return QuantityInterval{value.*member, colder ? std::optional((*colder).*member) : std::nullopt,
                            warmer ? std::optional((*warmer).*member) : std::nullopt};
  };
  // The wavelength falls with T, so its ends are swapped. For 290 K .. 310 K, lambda's lower end
  // is taken at 310 K and its upper end at 290 K.
  return {
      .thermalEnergy = rising(&DerivedQuantities::thermalEnergy),
      .wavelength = {value.wavelength, warmer ? std::optional(warmer->wavelength) : std::nullopt,
                     colder ? std::optional(colder->wavelength) : std::nullopt},
      .velocity = rising(&DerivedQuantities::velocity),
      .meanFluxEnergy = rising(&DerivedQuantities::meanFluxEnergy),
  };
}
