// The flux fractions through a chopper's opening against adaptive numerical
// integration over the start times of the closed-form fraction of the
// shifted window: cold to hot, openings from a fraction of a channel to many
// channels, channels straddling time zero and channels far behind the peak,
// every channel of each spectrum; the same with a detector's efficiency.
#include "likelihood/flux/opening_flux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "likelihood/flux/detector_response.h"

namespace {

constexpr double kFlightPath = 0.30000001192092896;
constexpr double kDwell = 2.5000000000000001e-6;

struct Spectrum {
  std::string label;
  double temperature;
  double timeOffset;       // channels
  double openingChannels;  // the triangle's reach in dwell times
  double channelShift;     // channels; large: flight times far behind the peak
  std::size_t channels;
};

const Spectrum kSpectra[] = {
    {"300 K, opening of 0.3 channels", 300.0, 0.3, 0.3, 0.0, 600},
    {"300 K, opening of 5 channels", 300.0, 0.3, 5.0, 0.0, 600},
    {"600 K, opening of 3 channels, straddling time zero", 600.0, 2.3, 3.0, 0.0, 400},
    {"20 K, opening of 2 channels, straddling time zero", 20.0, 2.3, 2.0, 0.0, 1200},
    {"20 K, opening of 15 channels", 20.0, 0.6, 15.0, 0.0, 1200},
    {"2000 K, opening of 0.5 channels, straddling time zero", 2000.0, 2.3, 0.5, 0.0, 300},
    {"3000 K, opening of 2.6 channels: two whole channels and a rest", 3000.0, 1.1, 2.6, 0.0, 300},
    {"2000 K, opening of 12 channels: wider than the peak", 2000.0, 0.3, 12.0, 0.0, 300},
    {"80 K, opening of 10 channels, 20000 channels behind", 80.0, 0.3, 10.0, 20000.0, 200},
    {"1000 K, opening of 1.5 channels, 3000 channels behind", 1000.0, -0.4, 1.5, 3000.0, 200},
};

ChannelTiming timingOf(const Spectrum& spectrum) {
  return {.flightPath = kFlightPath, .dwellTime = kDwell, .channelShift = spectrum.channelShift};
}

// Channel k (0-based) of a spectrum: its flight-time window [early, late],
// the opening's reach and the flux's time scale, and the pieces of start
// times over which its share is smooth: between the triangle's corner and
// the start times that bring an edge of the window to time zero.
struct ChannelCase {
  double timeScale, early, late, reach;
  std::vector<double> cuts;
};

ChannelCase channelCase(const Spectrum& spectrum, std::size_t k) {
  const double lag = spectrum.timeOffset - spectrum.channelShift;
  ChannelCase c{.timeScale = maxwellianTimeScale(spectrum.temperature, kFlightPath),
                .early = (static_cast<double>(k) + 0.5 - lag) * kDwell,
                .late = (static_cast<double>(k) + 1.5 - lag) * kDwell,
                .reach = spectrum.openingChannels * kDwell,
                .cuts = {}};
  c.cuts = {-c.reach, 0.0, c.reach};
  for (const double edge : {c.early, c.late}) {
    if (std::abs(edge) < c.reach) {
      c.cuts.push_back(edge);
    }
  }
  std::sort(c.cuts.begin(), c.cuts.end());
  return c;
}

// Channel k's share: the triangle's average over start times s of the
// fraction between the window's edges moved by -s, integrated apart on each
// piece.
double integratedShare(const Spectrum& spectrum, std::size_t k) {
  const ChannelCase c = channelCase(spectrum, k);
  const auto spread = [&](double s) {
    return (c.reach - std::abs(s)) / (c.reach * c.reach) *
           fluxFractionBetween(c.timeScale, c.early - s, c.late - s);
  };
  double share = 0.0;
  for (std::size_t i = 0; i + 1 < c.cuts.size(); ++i) {
    share += boost::math::quadrature::gauss_kronrod<double, 61>::integrate(spread, c.cuts[i],
                                                                           c.cuts[i + 1], 4, 1e-12);
  }
  return share;
}

// 1e-7 of each share at and behind the peak; before it, on the steep rise,
// 1e-7 of the largest share.
double tolerance(const std::vector<double>& expected, std::size_t k) {
  const auto peak = std::max_element(expected.begin(), expected.end());
  const auto index = static_cast<std::size_t>(peak - expected.begin());
  return 1e-7 * (k < index ? *peak : expected[k]);
}

TEST(OpeningFlux, FractionsAgreeWithIntegrationOverStartTimes) {
  for (const Spectrum& spectrum : kSpectra) {
    SCOPED_TRACE(spectrum.label);
    std::vector<double> fractions(spectrum.channels);
    channelFluxFractionsThroughOpening(spectrum.temperature, spectrum.timeOffset,
                                       timingOf(spectrum), spectrum.openingChannels * kDwell,
                                       fractions);
    std::vector<double> expected(spectrum.channels);
    for (std::size_t k = 0; k < spectrum.channels; ++k) {
      expected[k] = integratedShare(spectrum, k);
    }
    for (std::size_t k = 0; k < spectrum.channels; ++k) {
      EXPECT_NEAR(fractions[k], expected[k], tolerance(expected, k)) << "channel " << k + 1;
    }
  }
}

// The derivatives by ln T and by the offset that fractionsAt(T, offset,
// fractions, perLogTemperature, perTimeOffset) gives, against central
// differences of its values (empty spans: values only).
template <typename Fractions>
void expectDifferenceQuotients(const Fractions& fractionsAt, double t, double offset,
                               std::size_t n) {
  std::vector<double> fractions(n), perLogT(n), perOffset(n);
  fractionsAt(t, offset, fractions, perLogT, perOffset);
  constexpr double kStep = 1e-5;
  std::vector<double> hotter(n), colder(n), later(n), earlier(n);
  fractionsAt(t * std::exp(kStep), offset, hotter, {}, {});
  fractionsAt(t * std::exp(-kStep), offset, colder, {}, {});
  fractionsAt(t, offset + kStep, later, {}, {});
  fractionsAt(t, offset - kStep, earlier, {}, {});
  const double largest = *std::max_element(fractions.begin(), fractions.end());
  for (std::size_t k = 0; k < n; ++k) {
    EXPECT_NEAR(perLogT[k], (hotter[k] - colder[k]) / (2 * kStep), 1e-6 * largest) << k;
    EXPECT_NEAR(perOffset[k], (later[k] - earlier[k]) / (2 * kStep), 1e-6 * largest) << k;
  }
}

TEST(OpeningFlux, DerivativesMatchDifferenceQuotients) {
  for (const Spectrum& spectrum : kSpectra) {
    SCOPED_TRACE(spectrum.label);
    const ChannelTiming timing = timingOf(spectrum);
    const double reach = spectrum.openingChannels * kDwell;
    expectDifferenceQuotients(
        [&](double t, double offset, std::span<double> fractions, std::span<double> perLogT,
            std::span<double> perOffset) {
          channelFluxFractionsThroughOpening(t, offset, timing, reach, fractions, perLogT,
                                             perOffset);
        },
        spectrum.temperature, spectrum.timeOffset, spectrum.channels);
  }
}

// With an efficiency: the flux times epsilon integrated over the shifted
// window inside the integral over start times, both by rules of many more
// points than the program's on each piece.
double countedShare(const Spectrum& spectrum, const DetectorResponse& response, std::size_t k) {
  const ChannelCase c = channelCase(spectrum, k);
  using Rule = boost::math::quadrature::gauss<double, 30>;
  const double a = c.timeScale;
  const auto counted = [&](double t) {
    return t <= 0.0 ? 0.0
                    : 2.0 * a * a * std::pow(t, -5.0) * std::exp(-a / (t * t)) *
                          detectionProbability(response, kFlightPath, t);
  };
  const auto spread = [&](double s) {
    const double from = std::max(c.early - s, 0.0);
    const double to = c.late - s;
    const double window = to <= 0.0 ? 0.0 : Rule::integrate(counted, from, to);
    return (c.reach - std::abs(s)) / (c.reach * c.reach) * window;
  };
  double share = 0.0;
  for (std::size_t i = 0; i + 1 < c.cuts.size(); ++i) {
    share += Rule::integrate(spread, c.cuts[i], c.cuts[i + 1]);
  }
  return share;
}

const struct {
  std::string label;
  double referenceEfficiency;
  bool thin;
} kDetectors[] = {{"E = 0.1", 0.1, false}, {"1/v", 1.0, true}};

DetectorResponse responseOf(const auto& detector, const Spectrum& spectrum) {
  return {.referenceEfficiency = detector.referenceEfficiency,
          .thin = detector.thin,
          .openingTime = spectrum.openingChannels * kDwell};
}

TEST(OpeningFlux, CountedFractionsAgreeWithIntegrationOverStartTimes) {
  for (const auto& detector : kDetectors) {
    for (const Spectrum& spectrum : kSpectra) {
      SCOPED_TRACE(detector.label + ", " + spectrum.label);
      const DetectorResponse response = responseOf(detector, spectrum);
      std::vector<double> fractions(spectrum.channels);
      channelDetectedFractions(spectrum.temperature, spectrum.timeOffset, timingOf(spectrum),
                               response, fractions);
      // Every channel where the series takes over from the start times,
      // every tenth behind.
      const auto peak = std::max_element(fractions.begin(), fractions.end());
      const auto peakIndex = static_cast<std::size_t>(peak - fractions.begin());
      for (std::size_t k = 0; k < spectrum.channels; ++k) {
        if (k >= 150 && k % 10 != 0) {
          continue;
        }
        const double expected = countedShare(spectrum, response, k);
        EXPECT_NEAR(fractions[k], expected, 1e-7 * (k < peakIndex ? *peak : expected))
            << "channel " << k + 1;
      }
    }
  }
}

TEST(OpeningFlux, CountedDerivativesMatchDifferenceQuotients) {
  for (const auto& detector : kDetectors) {
    for (const Spectrum& spectrum : kSpectra) {
      SCOPED_TRACE(detector.label + ", " + spectrum.label);
      const DetectorResponse response = responseOf(detector, spectrum);
      const ChannelTiming timing = timingOf(spectrum);
      expectDifferenceQuotients(
          [&](double t, double offset, std::span<double> fractions, std::span<double> perLogT,
              std::span<double> perOffset) {
            channelDetectedFractions(t, offset, timing, response, fractions, perLogT, perOffset);
          },
          spectrum.temperature, spectrum.timeOffset, spectrum.channels);
    }
  }
}

}  // namespace
