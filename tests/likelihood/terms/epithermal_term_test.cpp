// The epithermal term's channel shares against adaptive integration over
// flight time, written out independently of the program's rule: near time
// zero, at the cut-off, far behind it, on long flight paths, through coarse
// channels and through an opening wider than a channel; and the term's
// kept shares against those made afresh.
#include "likelihood/terms/epithermal_term.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/quadrature/gauss.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <cmath>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "thermal/thermal_model.h"

namespace {

constexpr ChannelTiming kDefaultInstrument{.flightPath = 0.30000001192092896,
                                           .dwellTime = 2.5000000000000001e-6};

using Quadrature = boost::math::quadrature::gauss_kronrod<double, 61>;

// The counts per unit phi of channel k (0-based), integrating the spectrum
// per unit time h / (m L) Delta lambda^-(1 + 2 alpha) epsilon over the
// channel's flight times, and that over the triangle of start times.
double integratedShare(const EpithermalShape& shape, double offset, ChannelTiming timing,
                       const DetectorResponse& response, std::size_t k) {
  const double perSecond = 6.62607015e-34 / (kNeutronMass * timing.flightPath) * 1e10;
  const double shortestTime = kShortestEpithermalWavelength / perSecond;
  const auto density = [&](double t) {
    const double lambda = perSecond * t;
    return perSecond / (1.0 + std::exp((lambda - shape.cutoff) / shape.cutoffWidth)) *
           std::pow(lambda, -(1.0 + 2.0 * shape.alpha)) *
           detectionProbability(response, timing.flightPath, t);
  };
  const auto window = [&](double start) {
    const double early =
        std::max((static_cast<double>(k) + 0.5 - offset) * timing.dwellTime - start, shortestTime);
    const double late = (static_cast<double>(k) + 1.5 - offset) * timing.dwellTime - start;
    return late <= early ? 0.0 : Quadrature::integrate(density, early, late, 10, 1e-13);
  };
  const double w = response.openingTime;
  if (w <= 0.0) {
    return window(0.0);
  }
  // Over the start times by a fixed rule on each piece between the start
  // times where the shortest wavelength meets an end of the window: the
  // share has a kink there.
  const auto spread = [&](double s) { return (1.0 - std::abs(s) / w) / w * window(s); };
  using Outer = boost::math::quadrature::gauss<double, 30>;
  const double early = (static_cast<double>(k) + 0.5 - offset) * timing.dwellTime;
  std::vector<double> cuts{-w, 0.0, w, early - shortestTime,
                           early + timing.dwellTime - shortestTime};
  std::sort(cuts.begin(), cuts.end());
  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const double from = std::max(cuts[i], -w);
    const double to = std::min(cuts[i + 1], w);
    if (to > from) {
      sum += Outer::integrate(spread, from, to);
    }
  }
  return sum;
}

TEST(EpithermalTerm, SharesAgreeWithAdaptiveIntegration) {
  const double dwell = kDefaultInstrument.dwellTime;
  const EpithermalShape typical = kTypicalEpithermalShape;
  const EpithermalShape steepAndSharp{.alpha = 0.4, .cutoff = 2.5, .cutoffWidth = 0.02};
  const struct {
    std::string label;
    EpithermalShape shape;
    double offset;
    ChannelTiming timing;
    DetectorResponse response;
    std::vector<std::size_t> channels;
  } cases[] = {
      // Channel 1 begins at 0.017 A; channel 28 holds lambda1.
      {"typical", typical, 0.3, kDefaultInstrument, {}, {0, 1, 10, 27, 40, 90}},
      // Time zero three channels late: the first windows reach before it.
      {"channels before time zero", typical, 3.4, kDefaultInstrument, {}, {3, 4, 30}},
      // Far behind the cut-off Delta falls by e^-10 per A.
      {"long flight times",
       {.alpha = 0.05, .cutoff = 5.0, .cutoffWidth = 1.0},
       0.0,
       kDefaultInstrument,
       {},
       {100, 600, 3000}},
      {"narrow cut-off, steep", steepAndSharp, 0.0, kDefaultInstrument, {}, {40, 74, 75, 76, 90}},
      {"E = 0.1", typical, 0.3, kDefaultInstrument, {.referenceEfficiency = 0.1}, {0, 27, 60}},
      {"1/v, 20 m flight path",
       typical,
       0.3,
       {.flightPath = 20.0, .dwellTime = 2e-5},
       {.thin = true},
       {3, 5, 80, 400}},
      // 0.66 A per channel: many panels within one channel.
      {"coarse channels",
       steepAndSharp,
       0.0,
       {.flightPath = 0.3, .dwellTime = 5e-5},
       {},
       {0, 1, 3, 10}},
      {"opening of 4 channels",
       typical,
       0.3,
       kDefaultInstrument,
       {.openingTime = 4.0 * dwell},
       {0, 1, 5, 27}},
      {"opening of 0.3 channels, 1/v",
       typical,
       0.3,
       kDefaultInstrument,
       {.thin = true, .openingTime = 0.3 * dwell},
       {0, 27, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::size_t n = c.channels.back() + 1;
    std::vector<double> shares(n);
    channelEpithermalShares(c.shape, c.offset, c.timing, c.response, shares);
    const double largest = *std::max_element(shares.begin(), shares.end());
    for (const std::size_t k : c.channels) {
      const double expected = integratedShare(c.shape, c.offset, c.timing, c.response, k);
      EXPECT_GT(expected, 0.0) << "channel " << k + 1;
      EXPECT_NEAR(shares[k], expected, std::max(1e-10 * expected, 1e-12 * largest))
          << "channel " << k + 1;
    }
  }
}

TEST(EpithermalTerm, DerivativesMatchDifferenceQuotients) {
  constexpr std::size_t kChannels = 200;
  const DetectorResponse responses[] = {
      {},
      {.thin = true, .openingTime = 3.0 * kDefaultInstrument.dwellTime},
  };
  const EpithermalShape base = kTypicalEpithermalShape;
  for (const DetectorResponse& response : responses) {
    for (const double offset : {-2.0, 0.4, 3.0}) {
      std::vector<double> shares(kChannels), perAlpha(kChannels), perCutoff(kChannels),
          perWidth(kChannels), perOffset(kChannels);
      channelEpithermalShares(base, offset, kDefaultInstrument, response, shares,
                              {perAlpha, perCutoff, perWidth, perOffset});
      const double largest = *std::max_element(shares.begin(), shares.end());
      constexpr double kStep = 1e-6;
      const auto difference = [&](EpithermalShape up, EpithermalShape down, double offsetUp,
                                  double offsetDown) {
        std::vector<double> above(kChannels), below(kChannels);
        channelEpithermalShares(up, offsetUp, kDefaultInstrument, response, above);
        channelEpithermalShares(down, offsetDown, kDefaultInstrument, response, below);
        std::vector<double> quotient(kChannels);
        for (std::size_t k = 0; k < kChannels; ++k) {
          quotient[k] = (above[k] - below[k]) / (2.0 * kStep);
        }
        return quotient;
      };
      EpithermalShape up = base, down = base;
      up.alpha += kStep;
      down.alpha -= kStep;
      const std::vector<double> byAlpha = difference(up, down, offset, offset);
      up = base, down = base;
      up.cutoff += kStep;
      down.cutoff -= kStep;
      const std::vector<double> byCutoff = difference(up, down, offset, offset);
      up = base, down = base;
      up.cutoffWidth += kStep;
      down.cutoffWidth -= kStep;
      const std::vector<double> byWidth = difference(up, down, offset, offset);
      const std::vector<double> byOffset = difference(base, base, offset + kStep, offset - kStep);
      for (std::size_t k = 0; k < kChannels; ++k) {
        EXPECT_NEAR(perAlpha[k], byAlpha[k], 1e-6 * largest) << k;
        EXPECT_NEAR(perCutoff[k], byCutoff[k], 1e-5 * largest) << k;
        EXPECT_NEAR(perWidth[k], byWidth[k], 1e-5 * largest) << k;
        EXPECT_NEAR(perOffset[k], byOffset[k], 1e-6 * largest) << k;
      }
    }
  }
}

// A multi-start returns to shapes it profiled before, and the term hands
// back the shares it kept of them. Whatever it keeps must be exactly what it
// would make: the shape and the offset each tell shares apart, a shape
// pushed out by newer ones is made again, and kept shares (made without
// derivatives) do not stand in where derivatives are asked for.
TEST(EpithermalTerm, KeptSharesAreThoseOfTheirShapeAndOffset) {
  constexpr std::size_t kChannels = 120;
  const DetectorResponse response{.thin = true};
  const auto cutAt = [](double cutoff) {
    EpithermalShape shape = kTypicalEpithermalShape;
    shape.cutoff = cutoff;
    return shape;
  };
  const EpithermalShape steep{.alpha = 0.3, .cutoff = 0.9, .cutoffWidth = 0.05};
  const struct {
    EpithermalShape shape;
    double offset;
    bool derivatives;
  } visits[] = {
      {cutAt(0.6), 0.0, false}, {cutAt(0.9), 0.0, false}, {cutAt(0.6), 0.0, false},
      {cutAt(0.6), 1.5, false}, {cutAt(1.4), 0.0, false}, {cutAt(2.0), 0.0, false},
      {steep, 0.0, false},      {cutAt(0.9), 0.0, false}, {cutAt(2.0), 0.0, false},
      {steep, 0.0, true},       {cutAt(0.6), 1.5, false}, {cutAt(1.4), 0.0, false},
      {steep, 0.0, false},
  };
  EpithermalTerm term(kChannels, kDefaultInstrument, response,
                      {.phi = 0, .alpha = 1, .cutoff = 2, .cutoffWidth = 3, .timeOffset = 4});
  constexpr double kPhi = 2.0;
  for (std::size_t v = 0; v < std::size(visits); ++v) {
    SCOPED_TRACE(v);
    const auto& visit = visits[v];
    std::vector<double> shares(kChannels), perAlpha(kChannels), perCutoff(kChannels),
        perWidth(kChannels);
    channelEpithermalShares(visit.shape, visit.offset, kDefaultInstrument, response, shares,
                            {perAlpha, perCutoff, perWidth, {}});
    std::vector<double> counts(kChannels, 0.0), phiSlope(kChannels), alphaSlope(kChannels),
        cutoffSlope(kChannels), widthSlope(kChannels);
    std::vector<std::span<double>> slopes(5);
    if (visit.derivatives) {
      slopes = {phiSlope, alphaSlope, cutoffSlope, widthSlope, {}};
    }
    const std::vector<double> values{kPhi, visit.shape.alpha, visit.shape.cutoff,
                                     visit.shape.cutoffWidth, visit.offset};
    term.add(values, counts, slopes);
    for (std::size_t k = 0; k < kChannels; ++k) {
      ASSERT_EQ(term.shares()[k], shares[k]) << "channel " << k + 1;
      ASSERT_EQ(counts[k], kPhi * shares[k]) << "channel " << k + 1;
      if (visit.derivatives) {
        ASSERT_EQ(alphaSlope[k], kPhi * perAlpha[k]) << "channel " << k + 1;
        ASSERT_EQ(cutoffSlope[k], kPhi * perCutoff[k]) << "channel " << k + 1;
        ASSERT_EQ(widthSlope[k], kPhi * perWidth[k]) << "channel " << k + 1;
      }
    }
  }
}

}  // namespace
