// The sum of terms against difference quotients of its own deviance: every
// term must add its slope to the column of every parameter it reads, also
// where several terms read the same one (the offset of time zero).
#include "likelihood/terms/spectrum_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "likelihood/statistics/poisson_deviance.h"

namespace {

constexpr ChannelTiming kDefaultInstrument{.flightPath = 0.30000001192092896,
                                           .dwellTime = 2.5000000000000001e-6};
constexpr std::size_t kChannels = 400;

TEST(SpectrumModel, GradientMatchesDifferenceQuotientsOfTheDeviance) {
  const ModelComposition compositions[] = {{.components = 1},
                                           {.components = 2},
                                           {.components = 3},
                                           {.components = 1, .epithermal = true},
                                           {.components = 2, .epithermal = true}};
  for (const ModelComposition& composition : compositions) {
    const std::size_t components = composition.components;
    SCOPED_TRACE(components + (composition.epithermal ? 10 : 0));
    const std::vector<ParameterDescription> parameters = modelParameters(composition);
    ParameterValues values(parameters.size(), 0.0);
    values[kBackground] = 30.0;
    values[kSlope] = -0.02;
    values[kTimeOffset] = 0.7;
    const double temperatures[] = {300.0, 70.0, 1500.0};
    const double neutrons[] = {5e4, 2e4, 1e4};
    for (std::size_t i = 0; i < components; ++i) {
      values[amplitudeParameter(i)] = neutrons[i];
      values[logTemperatureParameter(i)] = std::log(temperatures[i]);
    }
    if (composition.epithermal) {
      values[epithermalParameter(composition, EpithermalPart::Phi)] = 2e3;
      values[epithermalParameter(composition, EpithermalPart::Alpha)] = 0.05;
      values[epithermalParameter(composition, EpithermalPart::Cutoff)] = 0.9;
      values[epithermalParameter(composition, EpithermalPart::CutoffWidth)] = 0.1;
    }
    // Counts off the model, so that the gradient is far from 0.
    std::vector<double> counts(kChannels);
    for (std::size_t k = 0; k < kChannels; ++k) {
      counts[k] = static_cast<double>((k * 37) % 60);
    }
    ModelEvaluation model({counts, kDefaultInstrument}, composition);
    const ParameterMask all(parameters.size(), true);
    model.evaluate(values, all, true);
    ASSERT_TRUE(model.feasible());
    const std::vector<double> gradient = model.gradient();
    ASSERT_EQ(gradient.size(), parameters.size());
    for (std::size_t p = 0; p < parameters.size(); ++p) {
      // Large enough that the rounding of a deviance of some 1e5 stays small.
      const double step = 1e-4 * std::max(std::abs(values[p]), 1.0);
      ParameterValues above = values;
      ParameterValues below = values;
      above[p] += step;
      below[p] -= step;
      model.evaluate(above, all, false);
      const double devianceAbove = model.deviance();
      model.evaluate(below, all, false);
      const double quotient = (devianceAbove - model.deviance()) / (2.0 * step);
      EXPECT_NEAR(gradient[p], quotient, 1e-5 * std::abs(quotient) + 1e-6) << parameters[p].name;
    }
  }
}

TEST(SpectrumModel, ComponentsAddUp) {
  // Two components of the same temperature are one of their summed neutrons.
  const std::vector<double> counts(kChannels, 5.0);
  ModelEvaluation one({counts, kDefaultInstrument});
  ModelEvaluation two({counts, kDefaultInstrument}, {.components = 2});
  ParameterValues single{3e4, 12.0, 0.01, std::log(250.0), -1.5};
  ParameterValues split = single;
  split[kAmplitude] = 1e4;
  split.resize(modelParameters({.components = 2}).size());
  split[amplitudeParameter(1)] = 2e4;
  split[logTemperatureParameter(1)] = std::log(250.0);
  one.evaluate(single, {}, false);
  two.evaluate(split, {}, false);
  for (std::size_t k = 0; k < kChannels; ++k) {
    EXPECT_NEAR(one.means()[k], two.means()[k], 1e-12 * one.means()[k]) << k;
  }
}

}  // namespace
