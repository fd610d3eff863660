// The fit on counts whose parameters are known. Counts equal to the expected
// values (not integers, which the deviance does not mind) must give back
// every parameter; the statistical behaviour on Poisson counts is checked in
// the batch tool's tests.
#include "likelihood/fit/thermal_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "likelihood/statistics/poisson_deviance.h"

namespace {

constexpr ChannelTiming kDefaultInstrument{.flightPath = 0.30000001192092896,
                                           .dwellTime = 2.5000000000000001e-6};
constexpr std::size_t kFittedChannels = 962;  // 1024 channels less the 62 before time zero

struct Truth {
  double temperature;
  double neutrons;
  double background;
  double slope = 0.0;
  double timeOffset = 0.0;
};

std::vector<double> expectedCounts(const Truth& truth, std::size_t channels = kFittedChannels) {
  std::vector<double> fractions(channels);
  channelFluxFractions(truth.temperature, truth.timeOffset, kDefaultInstrument, fractions);
  const double centre = slopeCentre(channels);
  std::vector<double> counts(channels);
  for (std::size_t k = 0; k < channels; ++k) {
    counts[k] = truth.background + truth.slope * (static_cast<double>(k + 1) - centre) +
                truth.neutrons * fractions[k];
  }
  return counts;
}

TEST(ThermalFit, RecoversTheParametersOfExpectedCounts) {
  const struct {
    Truth truth;
    LikelihoodSettings settings;
  } cases[] = {
      {{300.0, 1e5, 40.0}, {}},
      {{40.0, 3e4, 2.0}, {}},     // cold: found without a grid
      {{2000.0, 3e4, 2.0}, {}},   // hot: the peak in the first channels
      {{150.0, 3e3, 400.0}, {}},  // weak flux on a high background
      {{450.0, 3e5, 20.0, -0.005}, {.backgroundShape = BackgroundShape::Linear}},
      {{300.0, 1e5, 40.0, 0.0, -2.0}, {.timeOffsetFree = true}},
      {{300.0, 1e5, 40.0, 0.0, 3.0}, {.timeOffsetFree = true}},
      {{600.0, 1e5, 40.0, 0.01, 0.5},
       {.backgroundShape = BackgroundShape::Linear, .timeOffsetFree = true}},
      {{300.0, 1e5, 40.0, 0.0, 1.5}, {.timeOffset = 1.5}},  // a fixed, known offset
  };
  for (const auto& c : cases) {
    const std::vector<double> counts = expectedCounts(c.truth);
    const LikelihoodFit fit = fitThermalSpectrum({counts, kDefaultInstrument}, c.settings);
    SCOPED_TRACE(testing::Message() << c.truth.temperature << " K, offset " << c.truth.timeOffset);
    ASSERT_EQ(fit.status, LikelihoodStatus::Ok);
    EXPECT_NEAR(fit.temperature, c.truth.temperature, 1e-5 * c.truth.temperature);
    EXPECT_NEAR(fit.values[kAmplitude], c.truth.neutrons, 1e-5 * c.truth.neutrons);
    EXPECT_NEAR(fit.values[kBackground], c.truth.background, 1e-5 * c.truth.background);
    EXPECT_NEAR(fit.values[kSlope], c.truth.slope, 1e-7);
    EXPECT_NEAR(fit.values[kTimeOffset], c.truth.timeOffset, 1e-5);
    EXPECT_LT(fit.deviance, 1e-6);
    EXPECT_NEAR(fit.probability, 1.0, 1e-9);
    // On expected counts the profile is close to a parabola: the interval
    // and the covariance tell the same standard deviation.
    ASSERT_TRUE(fit.temperatureInterval.lower && fit.temperatureInterval.upper);
    const double sigmaT = fit.sigma[kLogTemperature];
    EXPECT_NEAR(fit.temperature - *fit.temperatureInterval.lower, sigmaT, 0.05 * sigmaT);
    EXPECT_NEAR(*fit.temperatureInterval.upper - fit.temperature, sigmaT, 0.05 * sigmaT);
    if (c.settings.timeOffsetFree) {
      ASSERT_TRUE(fit.timeOffsetInterval.lower && fit.timeOffsetInterval.upper);
      const double sigmaOffset = fit.sigma[kTimeOffset];
      EXPECT_NEAR(fit.values[kTimeOffset] - *fit.timeOffsetInterval.lower, sigmaOffset,
                  0.05 * sigmaOffset);
      EXPECT_NEAR(*fit.timeOffsetInterval.upper - fit.values[kTimeOffset], sigmaOffset,
                  0.05 * sigmaOffset);
    }
  }
}

TEST(ThermalFit, TheIntervalIsWhereTheProfileHasRisenByOne) {
  const std::vector<double> counts = expectedCounts({250.0, 2e4, 30.0, 0.0, 1.0});
  const SpectrumData data{counts, kDefaultInstrument};
  const LikelihoodFit fit = fitThermalSpectrum(data, {.timeOffsetFree = true});
  ASSERT_EQ(fit.status, LikelihoodStatus::Ok);
  const std::vector<double> ends{*fit.temperatureInterval.lower, fit.temperature,
                                 *fit.temperatureInterval.upper};
  const std::vector<double> curve = profileDevianceCurve(data, fit, ends);
  // The ends are found to a thousandth of a standard deviation, where the
  // profile rises by 2 per standard deviation.
  EXPECT_NEAR(curve[0], fit.deviance + 1.0, 2.5e-3);
  EXPECT_NEAR(curve[1], fit.deviance, 1e-7);
  EXPECT_NEAR(curve[2], fit.deviance + 1.0, 2.5e-3);
  // Amplitude, temperature and offset are strongly tied on such a spectrum.
  ASSERT_EQ(fit.freeParameters.size(), 4U);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(parameterCorrelation(fit, i, i), 1.0, 1e-12);
    for (std::size_t j = 0; j < 4; ++j) {
      EXPECT_DOUBLE_EQ(parameterCorrelation(fit, i, j), parameterCorrelation(fit, j, i));
      EXPECT_LE(std::abs(parameterCorrelation(fit, i, j)), 1.0 + 1e-12);
    }
  }
  EXPECT_GT(std::abs(parameterCorrelation(fit, 2, 3)), 0.5);  // temperature and offset
}

TEST(ThermalFit, SpectraWithoutAnAnswerSaySo) {
  std::mt19937_64 generator(7);
  std::poisson_distribution<int> flat(50.0);
  std::vector<double> background(kFittedChannels);
  for (double& count : background) {
    count = flat(generator);
  }
  const std::vector<double> zeros(kFittedChannels, 0.0);
  const std::vector<double> fewChannels = expectedCounts({300.0, 1e4, 2.0}, 3);
  // Colder than the search reaches: the flux peaks far behind the last channel.
  const std::vector<double> tooCold = expectedCounts({0.2, 1e6, 2.0});
  const struct {
    const std::vector<double>* counts;
    LikelihoodStatus expected;
  } cases[] = {
      {&background, LikelihoodStatus::NoSignal},
      {&zeros, LikelihoodStatus::NoSignal},
      {&fewChannels, LikelihoodStatus::TooFewChannels},
      {&tooCold, LikelihoodStatus::TemperatureOutsideSearch},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fitThermalSpectrum({*c.counts, kDefaultInstrument}, {}).status, c.expected);
  }
}

}  // namespace
