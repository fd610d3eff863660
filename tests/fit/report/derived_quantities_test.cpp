#include "fit/report/derived_quantities.h"

#include <gtest/gtest.h>

namespace {

// Computed by hand with k = 1.380658e-23 J/K and m = 1.6749286e-27 kg (the
// program's), h = 6.62607015e-34 J s and 1 meV = 1.602176634e-22 J:
//   300 K: kT = 4.141974e-21 J = 25.8522 meV;
//          2 m kT = 1.387488e-47 kg J, its root 3.724901e-24, h over it 1.77885e-10 m;
//          2 kT / m = 4.945834e6 m²/s², its root 2223.93 m/s; 2 kT = 51.7043 meV.
//   20 K (a cold source): kT = 2.761316e-22 J = 1.72348 meV;
//          2 m kT = 9.249916e-49, root 9.617648e-25, lambda_T = 6.88945 Å;
//          2 kT / m = 3.297236e5, root 574.215 m/s; 2 kT = 3.44696 meV.
TEST(DerivedQuantities, HandComputedValues) {
  const struct {
    double temperature;
    DerivedQuantities expected;
  } cases[] = {
      {300.0, {25.8522, 1.77885, 2223.93, 51.7043}},
      {20.0, {1.72348, 6.88945, 574.215, 3.44696}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.temperature);
    const DerivedQuantities got = derivedQuantities(c.temperature);
    // Six digits, as the hand computation carries them.
    EXPECT_NEAR(got.thermalEnergy, c.expected.thermalEnergy, 1e-5 * c.expected.thermalEnergy);
    EXPECT_NEAR(got.wavelength, c.expected.wavelength, 1e-5 * c.expected.wavelength);
    EXPECT_NEAR(got.velocity, c.expected.velocity, 1e-5 * c.expected.velocity);
    EXPECT_NEAR(got.meanFluxEnergy, c.expected.meanFluxEnergy, 1e-5 * c.expected.meanFluxEnergy);
  }
}

TEST(DerivedQuantities, TheIntervalIsTheImageOfTheTemperatures) {
  const DerivedQuantities cold = derivedQuantities(290.0);
  const DerivedQuantities warm = derivedQuantities(320.0);
  const DerivedIntervals both = derivedIntervals({300.0, 290.0, 320.0});
  EXPECT_EQ(both.thermalEnergy.lower, cold.thermalEnergy);
  EXPECT_EQ(both.thermalEnergy.upper, warm.thermalEnergy);
  EXPECT_EQ(both.velocity.lower, cold.velocity);
  EXPECT_EQ(both.velocity.upper, warm.velocity);
  EXPECT_EQ(both.meanFluxEnergy.lower, cold.meanFluxEnergy);
  EXPECT_EQ(both.meanFluxEnergy.upper, warm.meanFluxEnergy);
  // The wavelength falls as T rises: its ends swap.
  EXPECT_EQ(both.wavelength.lower, warm.wavelength);
  EXPECT_EQ(both.wavelength.upper, cold.wavelength);
  EXPECT_LT(*both.wavelength.lower, both.wavelength.value);
  EXPECT_EQ(both.wavelength.value, derivedQuantities(300.0).wavelength);

  // An interval open above: no upper end of kT, no lower end of lambda_T.
  const DerivedIntervals open = derivedIntervals({300.0, 290.0, std::nullopt});
  EXPECT_EQ(open.thermalEnergy.lower, cold.thermalEnergy);
  EXPECT_FALSE(open.thermalEnergy.upper);
  EXPECT_FALSE(open.wavelength.lower);
  EXPECT_EQ(open.wavelength.upper, cold.wavelength);
}

}  // namespace
