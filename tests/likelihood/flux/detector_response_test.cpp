// The counted fractions with a detector's efficiency and a chopper's
// opening against adaptive numerical integration of the flux itself: at the
// peak, far behind it, and with an opening wider than a channel.
#include "likelihood/flux/detector_response.h"

#include <gtest/gtest.h>

#include <boost/math/quadrature/gauss.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr ChannelTiming kDefaultInstrument{.flightPath = 0.30000001192092896,
                                           .dwellTime = 2.5000000000000001e-6};

using Quadrature = boost::math::quadrature::gauss_kronrod<double, 31>;

// The counted share of channel k (0-based) by integrating the flux times
// epsilon over the channel, and that over the triangle of start times.
double integratedShare(double temperature, double offset, const DetectorResponse& response,
                       std::size_t k) {
  const double a = maxwellianTimeScale(temperature, kDefaultInstrument.flightPath);
  const double dwell = kDefaultInstrument.dwellTime;
  const auto counted = [&](double t) {
    return t <= 0.0 ? 0.0
                    : 2.0 * a * a * std::pow(t, -5.0) * std::exp(-a / (t * t)) *
                          detectionProbability(response, kDefaultInstrument.flightPath, t);
  };
  const auto window = [&](double start) {
    const double early = std::max((static_cast<double>(k) + 0.5 - offset) * dwell - start, 0.0);
    const double late = (static_cast<double>(k) + 1.5 - offset) * dwell - start;
    return late <= 0.0 ? 0.0 : Quadrature::integrate(counted, early, late, 8, 1e-12);
  };
  const double w = response.openingTime;
  if (w <= 0.0) {
    return window(0.0);
  }
  const auto spread = [&](double s) { return (1.0 - std::abs(s) / w) / w * window(s); };
  // Over the start times a fixed rule of many more points than the
  // program's: the shares change smoothly with the start.
  using Outer = boost::math::quadrature::gauss<double, 30>;
  return Outer::integrate(spread, -w, 0.0) + Outer::integrate(spread, 0.0, w);
}

TEST(DetectorResponse, FractionsAgreeWithNumericalIntegration) {
  const double dwell = kDefaultInstrument.dwellTime;
  const struct {
    std::string label;
    double temperature;
    DetectorResponse response;
    std::vector<std::size_t> channels;
  } cases[] = {
      {"E = 0.1", 300.0, {.referenceEfficiency = 0.1}, {20, 33, 60, 400, 5000}},
      {"1/v", 300.0, {.thin = true}, {20, 33, 60, 400, 5000}},
      {"E = 0.9, cold", 40.0, {.referenceEfficiency = 0.9}, {60, 90, 400, 3000}},
      {"E = 0.5, hot", 2000.0, {.referenceEfficiency = 0.5}, {3, 12, 40, 900}},
      {"opening of 4 channels", 300.0, {.openingTime = 4.0 * dwell}, {10, 33, 60, 5000}},
      {"opening of 0.3 channels, 1/v",
       300.0,
       {.thin = true, .openingTime = 0.3 * dwell},
       {20, 33, 400}},
      {"opening of 6 channels, E = 0.1, hot",
       2000.0,
       {.referenceEfficiency = 0.1, .openingTime = 6.0 * dwell},
       {2, 12, 40, 900}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::size_t n = c.channels.back() + 1;
    std::vector<double> fractions(n);
    channelDetectedFractions(c.temperature, 0.3, kDefaultInstrument, c.response, fractions);
    double largest = 0.0;
    for (const double fraction : fractions) {
      largest = std::max(largest, fraction);
    }
    for (const std::size_t k : c.channels) {
      const double expected = integratedShare(c.temperature, 0.3, c.response, k);
      // On the steep rise before a hot peak the opening's rule is coarser
      // than the fraction, but not than the counts of the spectrum.
      EXPECT_NEAR(fractions[k], expected, std::max(1e-7 * expected, 1e-7 * largest))
          << "channel " << k + 1;
    }
  }
}

TEST(DetectorResponse, DerivativesMatchDifferenceQuotients) {
  constexpr std::size_t kChannels = 400;
  const DetectorResponse responses[] = {
      {.referenceEfficiency = 0.1},
      {.thin = true, .openingTime = 3.0 * kDefaultInstrument.dwellTime},
  };
  for (const DetectorResponse& response : responses) {
    for (const double offset : {-2.0, 0.4, 3.0}) {
      std::vector<double> fractions(kChannels), perLogT(kChannels), perOffset(kChannels);
      channelDetectedFractions(250.0, offset, kDefaultInstrument, response, fractions, perLogT,
                               perOffset);
      constexpr double kStep = 1e-6;
      std::vector<double> hotter(kChannels), colder(kChannels), later(kChannels),
          earlier(kChannels);
      channelDetectedFractions(250.0 * std::exp(kStep), offset, kDefaultInstrument, response,
                               hotter);
      channelDetectedFractions(250.0 * std::exp(-kStep), offset, kDefaultInstrument, response,
                               colder);
      channelDetectedFractions(250.0, offset + kStep, kDefaultInstrument, response, later);
      channelDetectedFractions(250.0, offset - kStep, kDefaultInstrument, response, earlier);
      double largest = 0.0;
      for (const double f : fractions) {
        largest = std::max(largest, f);
      }
      for (std::size_t k = 0; k < kChannels; ++k) {
        EXPECT_NEAR(perLogT[k], (hotter[k] - colder[k]) / (2 * kStep), 1e-6 * largest) << k;
        EXPECT_NEAR(perOffset[k], (later[k] - earlier[k]) / (2 * kStep), 1e-6 * largest) << k;
      }
    }
  }
}

TEST(DetectorResponse, EfficiencyAtTheReferenceWavelength) {
  // 2200 m/s over the flight path: lambda = 1.798 A (to the digits of h / m).
  const double t = kDefaultInstrument.flightPath / 2200.0;
  EXPECT_NEAR(detectionProbability({.referenceEfficiency = 0.1}, 0.30000001192092896, t), 0.1,
              2e-4);
  EXPECT_NEAR(detectionProbability({.thin = true}, 0.30000001192092896, t), 1.0, 2e-3);
  EXPECT_EQ(detectionProbability({}, 0.30000001192092896, t), 1.0);
  // Twice the wavelength: 1 - 0.9^2.
  EXPECT_NEAR(detectionProbability({.referenceEfficiency = 0.1}, 0.30000001192092896, 2.0 * t),
              0.19, 4e-4);
}

}  // namespace
