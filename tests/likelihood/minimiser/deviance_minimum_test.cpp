// The minimiser on valleys that are flat and curved, where each step gains
// a fraction of the last: it must settle where restarting gains nothing an
// interval could see, not run out of steps and have the profile drop the
// point.
#include "likelihood/minimiser/deviance_minimum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "support/beam_replicas.h"

namespace {

// A cold third component that the counts do not hold slides towards low
// temperatures, its amplitude following.
TEST(DevianceMinimum, SettlesInAFlatCurvedValleyWhereRestartingGainsNothing) {
  // 300 K and a quarter of the neutrons at 80 K; fitted with three
  // components, the second held at 78 K as a profile interval holds it.
  const BeamTruth truth = maxwellianBeam({{300.0, 7.5e4}, {80.0, 2.5e4}}, 10.0);
  const std::vector<double> counts = poissonCounts(expectedBeamCounts(truth), 2026);
  const ModelComposition three{.components = 3};
  ModelEvaluation model({counts, truth.timing}, three);
  ParameterValues start(model.parameters().size(), 0.0);
  start[kAmplitude] = 75461.8;
  start[kBackground] = 9.94695;
  start[kLogTemperature] = 5.70553;
  start[amplitudeParameter(1)] = 24668.7;
  start[logTemperatureParameter(1)] = 4.36247;
  start[amplitudeParameter(2)] = 295.184;
  start[logTemperatureParameter(2)] = 2.65409;  // 14 K
  ParameterMask free(model.parameters().size(), true);
  free[kSlope] = false;
  free[kTimeOffset] = false;
  free[logTemperatureParameter(1)] = false;

  const DevianceMinimum settled = minimise(model, start, free);
  ASSERT_TRUE(settled.converged());
  EXPECT_LT(settled.values[logTemperatureParameter(2)], start[logTemperatureParameter(2)]);
  EXPECT_LT(settled.deviance, 946.19);
  const DevianceMinimum again = minimise(model, settled.values, free);
  EXPECT_GT(again.deviance, settled.deviance - 1e-4);
  EXPECT_LE(again.deviance, settled.deviance);
}

// The epithermal shape's valley seen from a profile probe: T held one
// standard deviation above its best value, everything else started at the
// fit's minimum. Full Gauss-Newton steps overshoot there, the deviance
// curving more than the model says, and zig-zagged for all 200 steps.
TEST(DevianceMinimum, SettlesWhereFullStepsOvershootAlongTheShapesValley) {
  const BeamTruth truth =
      withEpithermalPart(maxwellianBeam({{300.0, 1e6}}, 10.0), 0.05,
                         EpithermalShape{.alpha = 0.05, .cutoff = 0.9, .cutoffWidth = 0.1});
  const std::vector<double> counts = poissonCounts(expectedBeamCounts(truth), 78);
  ModelEvaluation model({counts, truth.timing}, truth.composition);
  const auto at = [&](EpithermalPart part) { return epithermalParameter(truth.composition, part); };
  ParameterValues start(model.parameters().size(), 0.0);
  start[kAmplitude] = 999315.0;
  start[kBackground] = 9.9006;
  start[kLogTemperature] = 5.70458;  // the fit's 5.70317 and one standard deviation
  start[at(EpithermalPart::Phi)] = 10403.3;
  start[at(EpithermalPart::Alpha)] = 0.0538952;
  start[at(EpithermalPart::Cutoff)] = 0.912498;
  start[at(EpithermalPart::CutoffWidth)] = 0.0556064;
  ParameterMask free(model.parameters().size(), true);
  free[kSlope] = false;
  free[kTimeOffset] = false;
  free[kLogTemperature] = false;

  const DevianceMinimum settled = minimise(model, start, free);
  ASSERT_TRUE(settled.converged());
  const DevianceMinimum again = minimise(model, settled.values, free);
  ASSERT_TRUE(again.converged());
  EXPECT_GT(again.deviance, settled.deviance - 1e-3);
}

}  // namespace
