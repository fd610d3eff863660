// The closed-form flux fractions against numerical integration of the flux
// itself, from the peak to flight times far behind it, where the fraction is
// a tiny difference of two values of the integral near 1.
#include "likelihood/flux/maxwellian_flux.h"

#include <gtest/gtest.h>

#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <cmath>
#include <vector>

namespace {

constexpr ChannelTiming kDefaultInstrument{.flightPath = 0.30000001192092896,
                                           .dwellTime = 2.5000000000000001e-6};

// 2 a^2 t^-5 exp(-a / t^2), integrated adaptively.
double integratedFlux(double timeScale, double early, double late) {
  const auto flux = [timeScale](double t) {
    return t <= 0.0
               ? 0.0
               : 2.0 * timeScale * timeScale * std::pow(t, -5.0) * std::exp(-timeScale / (t * t));
  };
  return boost::math::quadrature::gauss_kronrod<double, 61>::integrate(flux, std::max(early, 0.0),
                                                                       late, 15, 1e-14);
}

TEST(MaxwellianFlux, FractionsAgreeWithNumericalIntegration) {
  const struct {
    double temperature;
    double earlyChannel;  // edges in dwell times after time zero
    double lateChannel;
  } cases[] = {
      {300.0, 33.5, 34.5},         // the peak
      {300.0, 5.5, 6.5},           // far before it: a tiny fraction
      {300.0, 999.5, 1000.5},      // behind it, where the naive difference loses digits
      {300.0, 99999.5, 100000.5},  // a thousand times further: nearly all digits
      {40.0, 3000.5, 3001.5},      // cold
      {2000.0, 1.5, 2.5},          // hot: the peak in the first channels
      {1e5, 0.5, 1.5},             // the hottest searched
      {1.0, 900.5, 901.5},         // the coldest searched
      {300.0, -0.7, 0.3},          // reaching before time zero, which carries nothing
      {600.0, 10.0, 400.0},        // a wide range
  };
  for (const auto& c : cases) {
    const double a = maxwellianTimeScale(c.temperature, kDefaultInstrument.flightPath);
    const double early = c.earlyChannel * kDefaultInstrument.dwellTime;
    const double late = c.lateChannel * kDefaultInstrument.dwellTime;
    const double expected = integratedFlux(a, early, late);
    const double closedForm = fluxFractionBetween(a, early, late);
    EXPECT_NEAR(closedForm, expected, 1e-11 * expected + 1e-300)
        << c.temperature << " K, channels " << c.earlyChannel << " .. " << c.lateChannel;
  }
}

TEST(MaxwellianFlux, LongFlightTimesKeepTheirDigits) {
  // Far behind the peak G is 1 - u^2/2 + ..., so the textbook difference of
  // G would keep only the digits of u^2 that survive next to 1.
  const double a = maxwellianTimeScale(300.0, kDefaultInstrument.flightPath);
  const double early = 1e6 * kDefaultInstrument.dwellTime;
  const double late = early + kDefaultInstrument.dwellTime;
  const double uEarly = a / (early * early);
  const double uLate = a / (late * late);
  // Leading terms of the series, (u_e^2 - u_l^2)/2 - (u_e^3 - u_l^3)/3, with
  // u_e - u_l formed without subtracting the two.
  const double difference = a * (late - early) * (late + early) / (early * early * late * late);
  const double expected = 0.5 * difference * (uEarly + uLate) -
                          difference * (uEarly * uEarly + uEarly * uLate + uLate * uLate) / 3.0;
  EXPECT_NEAR(fluxFractionBetween(a, early, late), expected, 1e-12 * expected);
  const auto g = [](double u) { return (1.0 + u) * std::exp(-u); };
  // The naive form does lose them: the test would not notice a regression otherwise.
  EXPECT_GT(std::abs(g(uLate) - g(uEarly) - expected), 1e-3 * expected);
}

TEST(MaxwellianFlux, ChannelsTileTheFluxAndMoveWithTheOffset) {
  for (const double offset : {-2.0, 0.0, 0.5, 3.0}) {
    std::vector<double> fractions(200000);
    channelFluxFractions(300.0, offset, kDefaultInstrument, fractions);
    double sum = 0.0;
    for (const double f : fractions) {
      EXPECT_GE(f, 0.0);
      sum += f;
    }
    // What lies before the first channel's early edge or behind the last.
    const double a = maxwellianTimeScale(300.0, kDefaultInstrument.flightPath);
    const double before =
        fluxFractionBetween(a, 0.0, (0.5 - offset) * kDefaultInstrument.dwellTime);
    const double after =
        fluxFractionBetween(a, (200000.5 - offset) * kDefaultInstrument.dwellTime, 1e3);
    EXPECT_NEAR(sum + before + after, 1.0, 1e-12) << offset;
  }
  // A whole-channel offset shifts the fractions by whole channels.
  std::vector<double> unshifted(100);
  std::vector<double> shifted(100);
  channelFluxFractions(450.0, 0.0, kDefaultInstrument, unshifted);
  channelFluxFractions(450.0, 3.0, kDefaultInstrument, shifted);
  for (std::size_t k = 3; k < 100; ++k) {
    EXPECT_DOUBLE_EQ(shifted[k], unshifted[k - 3]) << k;
  }
}

TEST(MaxwellianFlux, DerivativesMatchDifferenceQuotients) {
  constexpr std::size_t kChannels = 600;
  for (const double offset : {-2.0, 0.4, 3.0}) {
    std::vector<double> fractions(kChannels), perLogT(kChannels), perOffset(kChannels);
    channelFluxFractions(250.0, offset, kDefaultInstrument, fractions, perLogT, perOffset);
    constexpr double kStep = 1e-6;
    std::vector<double> hotter(kChannels), colder(kChannels), later(kChannels), earlier(kChannels);
    channelFluxFractions(250.0 * std::exp(kStep), offset, kDefaultInstrument, hotter);
    channelFluxFractions(250.0 * std::exp(-kStep), offset, kDefaultInstrument, colder);
    channelFluxFractions(250.0, offset + kStep, kDefaultInstrument, later);
    channelFluxFractions(250.0, offset - kStep, kDefaultInstrument, earlier);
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

}  // namespace
