// Fits of several Maxwellian components on counts whose parameters are
// known. Expected counts (not integers) must give back every temperature and
// share; a component that the counts do not hold must be called so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "likelihood/fit/thermal_fit.h"

namespace {

constexpr ChannelTiming kDefaultInstrument{.flightPath = 0.30000001192092896,
                                           .dwellTime = 2.5000000000000001e-6};
constexpr std::size_t kFittedChannels = 962;

struct Component {
  double temperature;
  double neutrons;
};

std::vector<double> expectedCounts(const std::vector<Component>& components, double background) {
  const ModelComposition composition{.components = components.size()};
  const std::vector<double> none(kFittedChannels, 0.0);
  ModelEvaluation model({none, kDefaultInstrument}, composition);
  ParameterValues values(model.parameters().size(), 0.0);
  values[kBackground] = background;
  for (std::size_t i = 0; i < components.size(); ++i) {
    values[amplitudeParameter(i)] = components[i].neutrons;
    values[logTemperatureParameter(i)] = std::log(components[i].temperature);
  }
  model.evaluate(values, {}, false, false);
  return {model.means().begin(), model.means().end()};
}

TEST(ComponentFit, RecoversTheComponentsOfExpectedCounts) {
  const struct {
    std::vector<Component> truth;  // warmest first
    double background;
  } cases[] = {
      {{{300.0, 7.5e4}, {80.0, 2.5e4}}, 10.0},           // a quarter in a cold component
      {{{120.0, 5e4}, {35.0, 5e4}}, 5.0},                // a cold source's pair
      {{{600.0, 2e5}, {300.0, 1e5}}, 20.0},              // a factor of two apart
      {{{900.0, 1e5}, {250.0, 1e5}, {50.0, 5e4}}, 5.0},  // three
  };
  for (const auto& c : cases) {
    const std::vector<double> counts = expectedCounts(c.truth, c.background);
    const LikelihoodSettings settings{.composition = {.components = c.truth.size()}};
    const LikelihoodFit fit = fitThermalSpectrum({counts, kDefaultInstrument}, settings);
    SCOPED_TRACE(testing::Message()
                 << c.truth.front().temperature << " K and " << c.truth.back().temperature << " K");
    ASSERT_EQ(fit.status, LikelihoodStatus::Ok);
    EXPECT_LT(fit.deviance, 1e-5);
    double neutrons = 0.0;
    for (const Component& component : c.truth) {
      neutrons += component.neutrons;
    }
    // The fit numbers its components warmest first, in the list and in the
    // model's parameters alike.
    const std::vector<ComponentFit>& fitted = fit.components;
    ASSERT_EQ(fitted.size(), c.truth.size());
    std::size_t largest = 0;
    for (std::size_t i = 0; i < fitted.size(); ++i) {
      EXPECT_NEAR(fitted[i].temperature, c.truth[i].temperature, 1e-4 * c.truth[i].temperature);
      EXPECT_DOUBLE_EQ(std::exp(fit.values[logTemperatureParameter(i)]), fitted[i].temperature);
      EXPECT_NEAR(fit.values[amplitudeParameter(i)], c.truth[i].neutrons, 1e-4 * neutrons);
      EXPECT_NEAR(fitted[i].share, c.truth[i].neutrons / neutrons, 1e-5);
      EXPECT_TRUE(fitted[i].detectable) << i;
      // The share's sigma and the interval are those of real counts.
      EXPECT_GT(fitted[i].shareSigma, 0.0);
      ASSERT_TRUE(fitted[i].temperatureInterval.lower && fitted[i].temperatureInterval.upper);
      EXPECT_LT(*fitted[i].temperatureInterval.lower, fitted[i].temperature);
      EXPECT_GT(*fitted[i].temperatureInterval.upper, fitted[i].temperature);
      if (fitted[i].share > fitted[largest].share + 1e-9) {
        largest = i;
      }
    }
    // The top-level temperature is the largest share's (the first of equals).
    if (c.truth.front().neutrons != c.truth.back().neutrons) {
      EXPECT_DOUBLE_EQ(fit.temperature, fitted[largest].temperature);
    }
  }
}

TEST(ComponentFit, AComponentTheCountsDoNotHoldIsNotDetectable) {
  // One Maxwellian, fitted with two: either the second's share is consistent
  // with 0 or the two cannot be told apart; and the temperature of the
  // largest share agrees with the one-component fit.
  std::mt19937_64 generator(18);
  const std::vector<double> expected = expectedCounts({{300.0, 5e4}}, 20.0);
  std::vector<double> counts;
  for (const double mean : expected) {
    counts.push_back(std::poisson_distribution<int>(mean)(generator));
  }
  const LikelihoodFit one = fitThermalSpectrum({counts, kDefaultInstrument}, {});
  const LikelihoodFit two =
      fitThermalSpectrum({counts, kDefaultInstrument}, {.composition = {.components = 2}});
  ASSERT_EQ(one.status, LikelihoodStatus::Ok);
  ASSERT_EQ(two.status, LikelihoodStatus::Ok);
  EXPECT_LE(two.deviance, one.deviance + 1e-6);  // never a worse minimum
  const std::size_t undetectable =
      std::count_if(two.components.begin(), two.components.end(),
                    [](const ComponentFit& component) { return !component.detectable; });
  EXPECT_GE(undetectable, 1U);
  EXPECT_NEAR(two.temperature, one.temperature, 3.0 * one.sigma[kLogTemperature]);
}

}  // namespace
