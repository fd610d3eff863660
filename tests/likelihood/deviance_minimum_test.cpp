// The minimiser on a valley that is flat and curved: a cold third component
// that the counts do not hold slides towards low temperatures, its amplitude
// following, each step gaining a fraction of the last. It must call that
// valley settled where restarting gains nothing an interval could see,
// not run out of steps and have the profile drop the point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "likelihood/deviance_minimum.h"
#include "support/beam_replicas.h"

namespace {

TEST(DevianceMinimum, SettlesInAFlatCurvedValleyWhereRestartingGainsNothing) {
  // 300 K and a quarter of the neutrons at 80 K; fitted with three
  // components, the second held at 78 K as a profile interval holds it.
  const BeamTruth truth = maxwellianBeam({{300.0, 7.5e4}, {80.0, 2.5e4}}, 10.0);
  std::mt19937_64 generator(2026);
  std::vector<double> counts;
  for (const double mean : expectedBeamCounts(truth)) {
    counts.push_back(static_cast<double>(std::poisson_distribution<std::int64_t>(mean)(generator)));
  }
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
  const ParameterBounds bounds = parameterBounds(model.parameters());

  const DevianceMinimum settled = minimiseDeviance(model, start, free, bounds);
  ASSERT_TRUE(settled.converged);
  EXPECT_LT(settled.values[logTemperatureParameter(2)], start[logTemperatureParameter(2)]);
  EXPECT_LT(settled.deviance, 946.19);
  const DevianceMinimum again = minimiseDeviance(model, settled.values, free, bounds);
  EXPECT_GT(again.deviance, settled.deviance - 1e-4);
  EXPECT_LE(again.deviance, settled.deviance);
}

}  // namespace
