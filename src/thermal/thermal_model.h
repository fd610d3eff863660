#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Neutron mass in kilograms. The model takes it with a negative sign, which
// makes the exponent of the Maxwell-Boltzmann factor negative.
inline constexpr double kNeutronMass = 1.6749286e-27;
// Twice the Boltzmann constant (2 x 1.380658e-23) in joules per kelvin.
inline constexpr double kTwoBoltzmann = 2.761316e-23;
// The Planck constant in joule seconds and the joules of one meV (the
// elementary charge per 1000), both exact in the SI since 2019: the
// wavelengths and energies tofspek-fit derives from flight times and
// temperatures.
inline constexpr double kPlanck = 6.62607015e-34;
inline constexpr double kJoulesPerMillielectronvolt = 1.602176634e-22;
inline constexpr double kMetresPerAngstrom = 1e-10;

// Where the time of flight of a channel comes from.
struct InstrumentSettings {
  float flightPath;  // metres
  float dwellTime;   // seconds per time channel
};

// Why a model could not be normalised; Ok when it could.
enum class ModelStatus {
  Ok,
  NonPositiveTemperature,  // T <= 0 or not a number
  NonPositiveDwellTime,    // dwell time <= 0 or not a number: no channel has a flight time
  AllZero,                 // every stored value is 0 (underflow), so the sum is 0
  NonFiniteSum,            // a value or the sum is infinite or not a number
};

// The time-of-flight spectrum of neutrons with a Maxwell-Boltzmann velocity
// distribution of temperature T, normalised to a sum of 1 over channels
// 1 .. channels. For each channel i in increasing order:
//   t = double(i) * double(dwellTime)                     (seconds)
//   a = (L * L * (-kNeutronMass)) / ((kTwoBoltzmann * T) * (t * t)), all in double
//   model[i] = float(exp(a) * pow(t, -5.0))
// and the stored float is added to a double sum; then every model[i] becomes
// float(double(model[i]) / sum). Values that fall below the smallest float are
// stored as 0 without comment (the early channels).
//
// model must hold at least channels + 1 entries; model[0] is never touched.
// channels <= 0 is an empty spectrum: nothing is written and the result is Ok.
// Otherwise the result is Ok only if model[1 .. channels] holds the normalised
// values; for any other status nothing has been divided and model[1 .. channels]
// holds unspecified values.
//
// Computed by the fast evaluation on the widest vector unit of the machine
// (thermal/scan_engine.h); bit for bit the values of the reference below.
ModelStatus computeThermalModel(std::span<float> model, std::int32_t channels, float temperature,
                                InstrumentSettings instrument);

// The same contract evaluated straightforwardly, channel by channel, exactly
// as written above. It defines the values: every faster implementation must
// give the same float for every channel and the same status.
ModelStatus computeThermalModelReference(std::span<float> model, std::int32_t channels,
                                         float temperature, InstrumentSettings instrument);

// Ok when a model's sum (the double sum of its stored values) can normalise
// it; otherwise why not: AllZero for 0, NonFiniteSum for infinity or a NAN.
ModelStatus modelSumStatus(double sum);

// Step 2 of the model: Ok and every model[1 .. last] = float(double(model[i]) / sum)
// when sum is finite and not 0; otherwise the status that says why, and model
// unchanged. sum is the double sum of the stored values in channel order.
ModelStatus normaliseModel(std::span<float> model, std::size_t last, double sum);
