// The joint fit of several spectra on drawn counts whose truth is known:
// a temperature shared by repeated runs must equal that of their summed
// spectrum (the runs' Fisher informations add up), a shared time offset
// must be sharper than any run's alone, and the likelihood-ratio test must
// accept runs that share the parameter and name the one that does not.
#include "likelihood/fit/joint_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "likelihood/fit/epithermal_description.h"
#include "support/beam_replicas.h"

namespace {

constexpr double kNeutrons = 1e5;
constexpr double kBackgroundCounts = 5.0;

// Runs of one beam at the temperatures given, each drawn with its own seed;
// with offset, time zero lies that many channels late in every run.
std::vector<std::vector<double>> drawRuns(const std::vector<double>& temperatures,
                                          std::uint64_t seed, double offset = 0.0) {
  std::vector<std::vector<double>> runs;
  for (std::size_t r = 0; r < temperatures.size(); ++r) {
    BeamTruth truth = maxwellianBeam({{temperatures[r], kNeutrons}}, kBackgroundCounts);
    truth.values[kTimeOffset] = offset;
    runs.push_back(poissonCounts(expectedBeamCounts(truth), seed + r));
  }
  return runs;
}

std::vector<JointSpectrum> spectraOf(const std::vector<std::vector<double>>& runs,
                                     const LikelihoodSettings& settings = {},
                                     const ChannelTiming& timing = BeamTruth{}.timing) {
  std::vector<JointSpectrum> spectra;
  for (const std::vector<double>& counts : runs) {
    spectra.push_back({{counts, timing}, settings});
  }
  return spectra;
}

TEST(JointFit, SharedTemperatureOfRepeatedRunsIsThatOfTheirSum) {
  for (const std::uint64_t seed : {11u, 12u, 13u}) {
    SCOPED_TRACE(seed);
    const std::vector<std::vector<double>> runs = drawRuns({300.0, 300.0, 300.0, 300.0}, seed * 10);
    std::vector<double> summed(runs.front().size(), 0.0);
    for (const std::vector<double>& run : runs) {
      for (std::size_t k = 0; k < run.size(); ++k) {
        summed[k] += run[k];
      }
    }
    const LikelihoodFit ofSum = fitThermalSpectrum({summed, BeamTruth{}.timing}, {});
    ASSERT_EQ(ofSum.status, LikelihoodStatus::Ok);
    const std::vector<SharedParameter> shared{SharedParameter::Temperature};
    const JointFit joint = fitJointly(spectraOf(runs), shared);
    ASSERT_EQ(joint.status, LikelihoodStatus::Ok);
    ASSERT_EQ(joint.shared.size(), 1u);
    const SharedEstimate& temperature = joint.shared.front();
    const double sigma = ofSum.sigma[kLogTemperature];
    ASSERT_GT(sigma, 0.0);
    EXPECT_NEAR(temperature.value, ofSum.temperature, 0.02 * sigma);
    EXPECT_NEAR(temperature.sigma, sigma, 0.02 * sigma);
    ASSERT_TRUE(temperature.interval.lower && temperature.interval.upper);
    EXPECT_NEAR(*temperature.interval.lower, *ofSum.temperatureInterval.lower, 0.05 * sigma);
    EXPECT_NEAR(*temperature.interval.upper, *ofSum.temperatureInterval.upper, 0.05 * sigma);
    // One temperature, four amplitudes, four backgrounds.
    EXPECT_EQ(joint.degreesOfFreedom, static_cast<std::int64_t>(joint.channels) - 9);
    EXPECT_GT(joint.probability, 1e-3);
  }
}

TEST(JointFit, SharingTestAcceptsSharedRunsAndNamesTheOddOne) {
  const std::vector<SharedParameter> shared{SharedParameter::Temperature};
  int rejected = 0;
  for (const std::uint64_t seed : {21u, 22u, 23u, 24u, 25u}) {
    const JointFit joint =
        fitJointly(spectraOf(drawRuns({300.0, 300.0, 300.0}, seed * 10)), shared);
    ASSERT_EQ(joint.status, LikelihoodStatus::Ok);
    ASSERT_TRUE(joint.test);
    EXPECT_EQ(joint.test->degreesOfFreedom, 2);
    EXPECT_GE(joint.test->drop, 0.0);
    rejected += joint.test->probability < 0.01 ? 1 : 0;
  }
  EXPECT_LE(rejected, 1);

  const JointFit odd = fitJointly(spectraOf(drawRuns({300.0, 300.0, 330.0, 300.0}, 260)), shared);
  ASSERT_EQ(odd.status, LikelihoodStatus::Ok);
  ASSERT_TRUE(odd.test);
  EXPECT_LT(odd.test->probability, 1e-6);
  EXPECT_EQ(odd.test->largestContributor, 2u);
  EXPECT_FALSE(odd.test->parameterOnBound);
  // The drop is the joint deviance over the separate fits' sum.
  double separate = 0.0;
  for (const LikelihoodFit& alone : odd.separate) {
    separate += alone.deviance;
  }
  EXPECT_NEAR(odd.test->drop, odd.minimum.deviance - separate, 1e-6);
}

TEST(JointFit, SharedTimeOffsetIsSharperThanAnyRunsAlone) {
  const LikelihoodSettings settings{.timeOffsetFree = true};
  const std::vector<std::vector<double>> runs = drawRuns({250.0, 300.0, 350.0, 400.0}, 31, 1.5);
  const std::vector<SharedParameter> shared{SharedParameter::TimeOffset};
  const JointFit joint = fitJointly(spectraOf(runs, settings), shared);
  ASSERT_EQ(joint.status, LikelihoodStatus::Ok);
  const SharedEstimate& offset = joint.shared.front();
  ASSERT_GT(offset.sigma, 0.0);
  EXPECT_NEAR(offset.value, 1.5, 3.0 * offset.sigma);
  ASSERT_TRUE(offset.interval.lower && offset.interval.upper);
  EXPECT_LT(*offset.interval.lower, offset.value);
  EXPECT_GT(*offset.interval.upper, offset.value);
  for (const std::vector<double>& run : runs) {
    const LikelihoodFit alone = fitThermalSpectrum({run, BeamTruth{}.timing}, settings);
    ASSERT_EQ(alone.status, LikelihoodStatus::Ok);
    EXPECT_LT(offset.sigma, alone.sigma[kTimeOffset] / 1.5);
  }
  // Each run keeps its own temperature.
  for (std::size_t s = 0; s < runs.size(); ++s) {
    const double temperature =
        std::exp(joint.minimum.values[joint.spectrumParameters[s][kLogTemperature]]);
    EXPECT_NEAR(temperature, 250.0 + 50.0 * static_cast<double>(s), 15.0);
  }
}

constexpr EpithermalShape kModeratorShape{.alpha = 0.05, .cutoff = 0.9, .cutoffWidth = 0.1};
constexpr ChannelTiming kLongFlightPath{.flightPath = 1.0, .dwellTime = 2.5e-6};
const std::vector<double> kCampaignTemperatures{250.0, 300.0, 350.0, 300.0, 250.0, 350.0};

// Six runs with a tenth of their counts epithermal, on a flight path of 1 m
// where the cut-off spans channels: at 1e5 neutrons a run alone leaves
// lambda1 loose, and even the six together rarely fix it.
JointFit sharedShapeCampaign(std::uint64_t seed, double neutrons = kNeutrons) {
  std::vector<std::vector<double>> runs;
  for (std::size_t r = 0; r < kCampaignTemperatures.size(); ++r) {
    BeamTruth truth = maxwellianBeam({{kCampaignTemperatures[r], neutrons}}, kBackgroundCounts);
    truth.timing = kLongFlightPath;
    truth = withEpithermalPart(truth, 0.1, kModeratorShape);
    runs.push_back(poissonCounts(expectedBeamCounts(truth), seed + r));
  }
  const LikelihoodSettings settings{.composition = {.components = 1, .epithermal = true}};
  const std::vector<SharedParameter> shared{SharedParameter::EpithermalShape};
  return fitJointly(spectraOf(runs, settings, kLongFlightPath), shared);
}

// At 1e6 neutrons a run, the runs together fix lambda1, the test sees runs
// that share it, and each run keeps its temperature.
TEST(JointFit, SharedEpithermalShapeIsFixedByTheRunsTogether) {
  const JointFit joint = sharedShapeCampaign(2612 + 2000, 1e6);
  ASSERT_EQ(joint.status, LikelihoodStatus::Ok);
  ASSERT_EQ(joint.shared.size(), 3u);
  const SharedEstimate& cutoff = joint.shared[1];
  EXPECT_EQ(cutoff.verdict, SharedVerdict::Honest);
  ASSERT_GT(cutoff.sigma, 0.0);
  EXPECT_NEAR(cutoff.value, kModeratorShape.cutoff, 3.0 * cutoff.sigma);
  // Closed on both sides, about the shared value, within a few sigma of the truth.
  ASSERT_TRUE(cutoff.interval.lower && cutoff.interval.upper);
  EXPECT_LT(*cutoff.interval.lower, cutoff.value);
  EXPECT_GT(*cutoff.interval.upper, cutoff.value);
  EXPECT_LT(*cutoff.interval.lower, kModeratorShape.cutoff + 3.0 * cutoff.sigma);
  EXPECT_GT(*cutoff.interval.upper, kModeratorShape.cutoff - 3.0 * cutoff.sigma);
  ASSERT_TRUE(joint.test);
  EXPECT_EQ(joint.test->degreesOfFreedom, 15);
  EXPECT_GT(joint.test->probability, 0.01);
  for (std::size_t s = 0; s < kCampaignTemperatures.size(); ++s) {
    const double temperature =
        std::exp(joint.minimum.values[joint.spectrumParameters[s][kLogTemperature]]);
    EXPECT_NEAR(temperature, kCampaignTemperatures[s], 10.0);
  }
}

// Where the deviance of the shape is not regular, no part of the shape may
// keep its sigma: a campaign whose deepest valley lies at lambda1 near 1.75,
// the true one (0.9) about 1 higher; one whose lambda2 lies on its lower
// bound, lambda1 at 1.07 with an interval a fifth as wide as the distance;
// one whose profile of lambda1 flattens beyond its sigma (1.15 +- 0.08).
TEST(JointFit, ShapeSigmaIsWithheldWhereTheDevianceIsNotRegular) {
  const struct {
    std::uint64_t seed;
    SharedVerdict verdict;
  } cases[] = {{2612 + 5000, SharedVerdict::SecondValley},
               {2612, SharedVerdict::OnBound},
               {2612 + 6000, SharedVerdict::NotParabolic}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    const JointFit joint = sharedShapeCampaign(c.seed);
    ASSERT_EQ(joint.status, LikelihoodStatus::Ok);
    if (c.verdict == SharedVerdict::SecondValley) {
      EXPECT_GT(joint.shared[1].value, 1.4);
      EXPECT_LT(joint.otherValleyRise, kSecondValleyDistance);
    }
    for (const SharedEstimate& part : joint.shared) {
      EXPECT_EQ(part.verdict, c.verdict);
    }
  }
}

TEST(JointFit, RefusesWhatItCannotShare) {
  const std::vector<std::vector<double>> runs = drawRuns({300.0, 300.0}, 41);
  // The offset is held in these settings: nothing to share.
  const std::vector<SharedParameter> offset{SharedParameter::TimeOffset};
  EXPECT_NE(fitJointly(spectraOf(runs), offset).status, LikelihoodStatus::Ok);
  const std::vector<SharedParameter> temperature{SharedParameter::Temperature};
  EXPECT_NE(fitJointly(spectraOf({runs.front()}), temperature).status, LikelihoodStatus::Ok);
}

}  // namespace
