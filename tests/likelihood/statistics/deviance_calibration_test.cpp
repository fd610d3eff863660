// The calibrated p-value: the moments of a channel's deviance against plain
// sums over the Poisson probabilities, and the share of small p-values
// among correct fits at count levels where the chi-square fails, under each
// true model; a wrong model must still be seen.
#include "likelihood/statistics/deviance_calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "likelihood/statistics/goodness_of_fit.h"
#include "likelihood/statistics/poisson_deviance.h"
#include "support/beam_replicas.h"
#include "workspace/number_format.h"

namespace {

TEST(DevianceCalibration, ChannelMomentsAgreeWithPlainSums) {
  // Both sides of the switch to the series at 50, and the few-count end.
  for (const double mean : {0.01, 0.3, 2.0, 7.5, 30.0, 49.9, 50.0, 120.0, 900.0}) {
    double sum = 0.0, squares = 0.0, withCount = 0.0;
    for (int count = 0; count < 2000; ++count) {
      const double probability = std::exp(count * std::log(mean) - mean - std::lgamma(count + 1.0));
      const double d = devianceTerm(count, mean);
      sum += probability * d;
      squares += probability * d * d;
      withCount += probability * d * (count - mean);
    }
    const ChannelDevianceMoments moments = channelDevianceMoments(mean);
    EXPECT_NEAR(moments.mean, sum, 1e-5) << mean;
    EXPECT_NEAR(moments.variance, squares - sum * sum, 5e-5) << mean;
    EXPECT_NEAR(moments.covarianceWithCount, withCount, 1e-5) << mean;
  }
  const ChannelDevianceMoments none = channelDevianceMoments(0.0);
  EXPECT_EQ(none.mean, 0.0);
  EXPECT_EQ(none.variance, 0.0);
}

TEST(DevianceCalibration, ManyCountsGiveTheChiSquare) {
  // Where every channel holds many counts the scaled chi-square is the
  // chi-square of n - p degrees of freedom, which this reproduces.
  const std::vector<double> means(500, 1e6);
  const std::vector<double> ones(500, 1.0);
  const std::vector<SlopeColumn> slopes{{0, ones}};
  for (const double deviance : {400.0, 499.0, 600.0}) {
    EXPECT_NEAR(calibratedDevianceProbability(deviance, means, slopes),
                devianceProbability(deviance, 499), 1e-5)
        << deviance;
  }
  EXPECT_EQ(calibratedDevianceProbability(0.0, means, slopes), 1.0);
  EXPECT_EQ(calibratedDevianceProbability(std::nan(""), means, slopes), 0.0);
}

constexpr int kReplicas = 150;

BeamTruth throughThinDetector(BeamTruth truth) {
  truth.response = {.thin = true, .openingTime = 4.0 * truth.timing.dwellTime};
  return truth;
}

// Correct fits: p < 0.05 in 5 % of them, within what kReplicas allow (three
// standard deviations of the binomial), and p < 0.001 hardly ever.
void expectCalibrated(const std::string& label, const BeamTruth& truth,
                      const LikelihoodSettings& settings, std::uint64_t seed) {
  SCOPED_TRACE(label);
  const ReplicaStudy study = studyReplicas(truth, settings, kReplicas, seed);
  ASSERT_EQ(study.failures, 0U);
  const double below5 = shareBelow(study.probabilities, 0.05);
  const double below01 = shareBelow(study.probabilities, 0.001);
  std::cout << label << ": p < 0.05 " << formatFixed(100.0 * below5, 1) << " % (Chi-Quadrat "
            << formatFixed(100.0 * shareBelow(study.chiSquareProbabilities, 0.05), 1)
            << " %), p < 0.001 " << formatFixed(100.0 * below01, 1) << " %\n";
  const double spread = std::sqrt(0.05 * 0.95 / kReplicas);
  EXPECT_NEAR(below5, 0.05, 3.0 * spread);
  EXPECT_LE(below01, 3.0 / kReplicas);
}

// Spectra fitted together: each one's own parameters move its channels only.
// Columns that cover their spectrum's channels must give what the same
// columns padded with zeros over every channel give.
TEST(DevianceCalibration, ColumnsOfPartOfTheChannelsEqualZeroPaddedOnes) {
  constexpr std::size_t kPerSpectrum = 40;
  std::vector<double> means;
  std::vector<std::vector<double>> padded;  // two per spectrum, then one shared
  for (std::size_t s = 0; s < 3; ++s) {
    for (std::size_t k = 0; k < kPerSpectrum; ++k) {
      means.push_back(0.5 + 3.0 * static_cast<double>(s) + std::exp(-0.1 * static_cast<double>(k)));
    }
  }
  for (std::size_t s = 0; s < 3; ++s) {
    for (const double rate : {0.0, 0.1}) {
      std::vector<double> column(means.size(), 0.0);
      for (std::size_t k = 0; k < kPerSpectrum; ++k) {
        column[s * kPerSpectrum + k] = std::exp(-rate * static_cast<double>(k));
      }
      padded.push_back(std::move(column));
    }
  }
  std::vector<double> shared(means.size());
  for (std::size_t k = 0; k < means.size(); ++k) {
    shared[k] = -0.1 * static_cast<double>(k % kPerSpectrum) *
                std::exp(-0.1 * static_cast<double>(k % kPerSpectrum));
  }
  padded.push_back(shared);
  std::vector<SlopeColumn> full;
  std::vector<SlopeColumn> parts;
  for (std::size_t c = 0; c < padded.size(); ++c) {
    full.push_back({0, padded[c]});
    if (c + 1 == padded.size()) {
      parts.push_back({0, padded[c]});
    } else {
      const std::size_t first = (c / 2) * kPerSpectrum;
      parts.push_back({first, std::span<const double>(padded[c]).subspan(first, kPerSpectrum)});
    }
  }
  for (const double deviance : {60.0, 110.0, 200.0}) {
    const double expected = calibratedDevianceProbability(deviance, means, full);
    EXPECT_GT(expected, 0.0);
    EXPECT_LT(expected, 1.0);
    EXPECT_NEAR(calibratedDevianceProbability(deviance, means, parts), expected, 1e-14) << deviance;
  }
}

TEST(DevianceCalibration, CorrectFitsRarelyGetSmallPValuesAtAnyCountLevel) {
  const ModelComposition two{.components = 2};
  const struct {
    std::string label;
    BeamTruth truth;
    LikelihoodSettings settings;
  } cases[] = {
      // The chi-square can never warn here.
      {"1e3 n, 0.3 bg", maxwellianBeam({{300.0, 1e3}}, 0.3), {}},
      // The chi-square cries wolf in a third of the fits here.
      {"3e3 n, 2 bg", maxwellianBeam({{300.0, 3e3}}, 2.0), {}},
      {"1e5 n, 40 bg, Steigung linear",
       maxwellianBeam({{300.0, 1e5}}, 40.0),
       {.backgroundShape = BackgroundShape::Linear}},
      {"300 K und 80 K, 3e4 n, 2 bg",
       maxwellianBeam({{300.0, 2.25e4}, {80.0, 7.5e3}}, 2.0),
       {.composition = two}},
      {"3e4 n, 1/v, Öffnung 4 Kanäle, 0.3 bg",
       throughThinDetector(maxwellianBeam({{300.0, 3e4}}, 0.3)),
       {}},
  };
  std::uint64_t seed = 3000;
  for (const auto& c : cases) {
    expectCalibrated(c.label, c.truth, c.settings, ++seed);
  }
}

// A moderator's epithermal part, its shape held as --epithermal-shape holds
// it (a test of its own: under the sanitizers the table above already takes
// minutes).
TEST(DevianceCalibration, CorrectFitsWithAnEpithermalPart) {
  constexpr EpithermalShape kModeratorShape{.alpha = 0.05, .cutoff = 0.9, .cutoffWidth = 0.1};
  const BeamTruth truth =
      withEpithermalPart(maxwellianBeam({{300.0, 1e5}}, 10.0), 0.05, kModeratorShape);
  expectCalibrated("1e5 n, 5 % epithermal, Form fest, 10 bg", truth,
                   {.composition = truth.composition, .epithermalShape = kModeratorShape}, 3006);
}

TEST(DevianceCalibration, AWrongModelIsStillSeen) {
  // A quarter of the neutrons in a cold component, fitted as one Maxwellian.
  const ReplicaStudy study =
      studyReplicas(maxwellianBeam({{300.0, 7.5e4}, {80.0, 2.5e4}}, 10.0), {}, 20, 77);
  ASSERT_EQ(study.failures, 0U);
  EXPECT_EQ(shareBelow(study.probabilities, 0.001), 1.0);
}

}  // namespace
