// Fits with the epithermal term on counts whose parameters are known: a
// published-like moderator shape must come back, a held shape must stay, a
// weak epithermal part must be called not determined and its temperature
// still get its profile interval, and no part gets a sigma its profile
// does not bear out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "likelihood/flux/detector_response.h"
#include "likelihood/minimiser/deviance_minimum.h"
#include "support/beam_replicas.h"

namespace {

// 300 K beside an epithermal part of a shape like those facilities publish
// (slightly steeper than 1/E, cut off at 0.9 Angstrom over 0.1 Angstrom).
constexpr EpithermalShape kModeratorShape{.alpha = 0.05, .cutoff = 0.9, .cutoffWidth = 0.1};
constexpr double kTemperature = 300.0;

// A beam of neutrons at 300 K whose epithermal part has the given share of
// the beam's counts in the fitted channels, as the detector counts them.
BeamTruth epithermalBeam(double neutrons, double epithermalShare, double background,
                         const DetectorResponse& response = {}) {
  BeamTruth truth = maxwellianBeam({{kTemperature, neutrons}}, background);
  truth.response = response;
  return withEpithermalPart(truth, epithermalShare, kModeratorShape);
}

ParameterValues shapeOf(const ParameterValues& values, const ModelComposition& composition) {
  ParameterValues shape;
  for (const EpithermalPart part :
       {EpithermalPart::Alpha, EpithermalPart::Cutoff, EpithermalPart::CutoffWidth}) {
    shape.push_back(values[epithermalParameter(composition, part)]);
  }
  return shape;
}

TEST(EpithermalFit, RecoversAModeratorShapeFromExpectedCounts) {
  // Expected counts (not integers) of 1e6 neutrons, 5 % of them epithermal:
  // enough for the shape to be determined on the default 0.3 m, where the
  // cut-off spans a few channels only.
  // Ideal, a second valley of lambda1 lies less than 2 sigma above the
  // truth's even without noise: no part's sigma stands.
  const struct {
    const char* label;
    DetectorResponse response;
    LikelihoodSettings settings;
    EpithermalSigma sigmas;
  } cases[] = {
      {"ideal", {}, {}, EpithermalSigma::SecondValley},
      {"1/v, linear, t0 free",
       {.thin = true},
       {.backgroundShape = BackgroundShape::Linear, .timeOffsetFree = true},
       EpithermalSigma::Honest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const BeamTruth truth = epithermalBeam(1e6, 0.05, 10.0, c.response);
    const std::vector<double> counts = expectedBeamCounts(truth);
    LikelihoodSettings settings = c.settings;
    settings.composition = truth.composition;
    const LikelihoodFit fit = fitThermalSpectrum({counts, truth.timing, truth.response}, settings);
    ASSERT_EQ(fit.status, LikelihoodStatus::Ok);
    EXPECT_LT(fit.deviance, 1e-4);
    EXPECT_NEAR(fit.temperature, kTemperature, 1e-4 * kTemperature);
    EXPECT_NEAR(fit.epithermal.share, 0.05, 1e-5);
    const ParameterValues shape = shapeOf(fit.values, fit.composition);
    const ParameterValues trueShape = shapeOf(truth.values, truth.composition);
    for (std::size_t i = 0; i < shape.size(); ++i) {
      EXPECT_NEAR(shape[i], trueShape[i], 1e-3) << i;
    }
    EXPECT_TRUE(fit.epithermal.shapeDetermined);
    ASSERT_TRUE(fit.temperatureInterval.lower && fit.temperatureInterval.upper);
    EXPECT_LT(*fit.temperatureInterval.lower, fit.temperature);
    EXPECT_GT(*fit.temperatureInterval.upper, fit.temperature);
    const std::size_t cutoff = epithermalParameter(fit.composition, EpithermalPart::Cutoff);
    EXPECT_TRUE(fit.free[cutoff]);
    EXPECT_GT(fit.sigma[cutoff], 0.0);
    for (std::size_t part = 0; part < kEpithermalParts; ++part) {
      EXPECT_EQ(fit.epithermal.sigmas[part], c.sigmas) << part;
    }
  }
}

// The deviance with ln T held at logTemperature and every other free
// parameter minimised from fit's minimum with lambda1 started at every
// cut-off of a fine grid: the straightforward profile that follows every
// valley of the shape.
double lowestDevianceAt(const SpectrumData& data, const LikelihoodFit& fit, double logTemperature) {
  ModelEvaluation model(data, fit.composition);
  ParameterMask others = fit.free;
  others[kLogTemperature] = false;
  const std::size_t cutoff = epithermalParameter(fit.composition, EpithermalPart::Cutoff);
  double lowest = std::numeric_limits<double>::infinity();
  for (int step = 0; step <= 17; ++step) {
    ParameterValues start = fit.values;
    start[kLogTemperature] = logTemperature;
    start[cutoff] = 0.5 + 0.1 * step;
    const DevianceMinimum minimum =
        minimise(model, linearStart(model, data.counts, start, fit.values[kBackground]), others);
    if (minimum.converged()) {
      lowest = std::min(lowest, minimum.deviance);
    }
  }
  return lowest;
}

// Spectra of 1e6 neutrons, 5 % of them epithermal, whose shape the counts do
// not fix (a cut-off narrower than a channel, beyond the range its starts
// cover, or with a second valley along lambda1). The
// temperature still has its interval, and its ends lie where the profile
// that follows every valley of the shape has risen by 1: a probe that
// stays in the valley it walks from ends too far out, one that misses the
// lower valley too far in (the intervals were withheld, and before that
// missed 300 K).
TEST(EpithermalFit, AShapeTheCountsDoNotFixLeavesTheTemperatureItsProfileInterval) {
  const BeamTruth truth = epithermalBeam(1e6, 0.05, 10.0);
  const std::vector<double> expected = expectedBeamCounts(truth);
  for (const std::uint64_t seed : {2, 24, 15}) {
    SCOPED_TRACE(seed);
    const std::vector<double> counts = poissonCounts(expected, seed);
    const SpectrumData data{counts, truth.timing};
    const LikelihoodFit fit = fitThermalSpectrum(data, {.composition = truth.composition});
    ASSERT_EQ(fit.status, LikelihoodStatus::Ok);
    EXPECT_FALSE(fit.epithermal.shapeDetermined);
    for (const EpithermalPart part : kEpithermalShapeParts) {
      EXPECT_EQ(fit.epithermal.sigmas[static_cast<std::size_t>(part)],
                EpithermalSigma::ShapeNotDetermined);
    }
    ASSERT_TRUE(fit.temperatureInterval.lower && fit.temperatureInterval.upper);
    for (const double end : {*fit.temperatureInterval.lower, *fit.temperatureInterval.upper}) {
      EXPECT_NEAR(lowestDevianceAt(data, fit, std::log(end)) - fit.deviance, 1.0, 0.01) << end;
    }
  }
}

// A polyethylene moderator's beam at 1 m, fitted from the third channel
// behind time zero: an epithermal part, cut off near 0.7 Angstrom, that
// makes half the counts at strength 1 (a Maxwellian fitted alone then runs
// off to the hot end of the search range, and the fit used to give up
// there), from a tenth to five times that.
BeamTruth polyethyleneBeam(double strength) {
  BeamTruth truth = maxwellianBeam({{380.0, 1e6}}, 10.0);
  truth.timing.flightPath = 1.0;
  truth.timing.channelShift = 2.0;
  truth.channels -= 2;
  truth = withEpithermalPart(truth, 0.5,
                             EpithermalShape{.alpha = 0.1, .cutoff = 0.7, .cutoffWidth = 0.1});
  truth.values[epithermalParameter(truth.composition, EpithermalPart::Phi)] *= strength;
  return truth;
}

// The counts of replica of the spectra drawn one after another from a
// generator seeded with seed, as the coverage study draws them.
std::vector<double> replicaCounts(const BeamTruth& truth, std::uint64_t seed, int replica) {
  const std::vector<double> expected = expectedBeamCounts(truth);
  std::mt19937_64 generator(seed);
  for (int skipped = 0; skipped < replica; ++skipped) {
    poissonCounts(expected, generator);
  }
  return poissonCounts(expected, generator);
}

TEST(EpithermalFit, AStrongEpithermalPartLeavesTheMaxwellianItsFit) {
  for (const double strength : {0.1, 1.0, 5.0}) {
    SCOPED_TRACE(strength);
    const BeamTruth truth = polyethyleneBeam(strength);
    const std::vector<double> counts = expectedBeamCounts(truth);
    const LikelihoodFit fit =
        fitThermalSpectrum({counts, truth.timing}, {.composition = truth.composition});
    ASSERT_EQ(fit.status, LikelihoodStatus::Ok);
    EXPECT_LT(fit.deviance, 1e-4);
    EXPECT_NEAR(fit.temperature, 380.0, 1e-4 * 380.0);
    EXPECT_TRUE(fit.epithermal.shapeDetermined);
    ASSERT_TRUE(fit.temperatureInterval.lower && fit.temperatureInterval.upper);
    EXPECT_LT(*fit.temperatureInterval.lower, 380.0);
    EXPECT_GT(*fit.temperatureInterval.upper, 380.0);
    if (strength >= 1.0) {
      // Behind 1 m the cut-off spans many channels: every part's profile is
      // the covariance's parabola, and its sigma stands.
      for (std::size_t part = 0; part < kEpithermalParts; ++part) {
        EXPECT_EQ(fit.epithermal.sigmas[part], EpithermalSigma::Honest) << part;
      }
    }
  }
}

// A spectrum like those above whose shape the counts do fix, but whose
// profile of T lost its way along the cut-off: the upper end was not found
// at all, where probes stayed in the valley they walked from or zig-zagged
// until they ran out of steps. The interval must close about the truth.
TEST(EpithermalFit, TheProfileOfTFollowsTheShapeIntoItsLowerValley) {
  const BeamTruth truth = epithermalBeam(1e6, 0.05, 10.0);
  const std::vector<double> counts = poissonCounts(expectedBeamCounts(truth), 78);
  const LikelihoodFit fit =
      fitThermalSpectrum({counts, truth.timing}, {.composition = truth.composition});
  ASSERT_EQ(fit.status, LikelihoodStatus::Ok);
  EXPECT_TRUE(fit.epithermal.shapeDetermined);
  ASSERT_TRUE(fit.temperatureInterval.lower && fit.temperatureInterval.upper);
  EXPECT_LT(*fit.temperatureInterval.lower, kTemperature);
  EXPECT_GT(*fit.temperatureInterval.upper, kTemperature);
}

// Counts of 1e5 neutrons, 5 % of them epithermal: too few on 0.3 m for the
// shape, enough for phi once the shape is given.
class WeakEpithermalPart : public testing::Test {
 protected:
  const BeamTruth truth_ = epithermalBeam(1e5, 0.05, 10.0);
  const std::vector<double> counts_ = poissonCounts(expectedBeamCounts(truth_), 1818);
  const SpectrumData data_{counts_, truth_.timing};
};

TEST_F(WeakEpithermalPart, LeavesTheShapeOpenButTheTemperatureItsInterval) {
  const LikelihoodFit fit = fitThermalSpectrum(data_, {.composition = truth_.composition});
  ASSERT_EQ(fit.status, LikelihoodStatus::Ok);
  EXPECT_FALSE(fit.epithermal.shapeDetermined);
  ASSERT_TRUE(fit.temperatureInterval.lower && fit.temperatureInterval.upper);
  EXPECT_LT(*fit.temperatureInterval.lower, fit.temperature);
  EXPECT_GT(*fit.temperatureInterval.upper, fit.temperature);
  // The deviance still has its minimum: never above the fit without the
  // term, nor above a fit with the shape held at any cut-off it starts from.
  const LikelihoodFit without = fitThermalSpectrum(data_, {});
  ASSERT_EQ(without.status, LikelihoodStatus::Ok);
  EXPECT_LE(fit.deviance, without.deviance + 1e-6);
  for (const double cutoff : {0.6, 0.9, 1.4, 2.0}) {
    const LikelihoodFit held = fitThermalSpectrum(
        data_,
        {.composition = truth_.composition,
         .epithermalShape = EpithermalShape{.alpha = kTypicalEpithermalShape.alpha,
                                            .cutoff = cutoff,
                                            .cutoffWidth = kTypicalEpithermalShape.cutoffWidth}});
    ASSERT_EQ(held.status, LikelihoodStatus::Ok) << cutoff;
    EXPECT_LE(fit.deviance, held.deviance + 1e-6) << cutoff;
  }
  // The curve the picture draws is the profile the interval comes from: above
  // the error level outside the interval, below it inside.
  std::vector<double> temperatures;
  for (int step = 0; step <= 40; ++step) {
    temperatures.push_back(fit.temperature * (0.8 + 0.01 * step));
  }
  const std::vector<double> curve = profileDevianceCurve(data_, fit, temperatures);
  for (std::size_t i = 0; i < temperatures.size(); ++i) {
    const bool inside = temperatures[i] > *fit.temperatureInterval.lower &&
                        temperatures[i] < *fit.temperatureInterval.upper;
    EXPECT_EQ(curve[i] - fit.deviance < 1.0, inside)
        << temperatures[i] << " K: " << curve[i] - fit.deviance;
  }
}

// Drawn spectra of 1e5 neutrons on 0.3 m whose fits put the cut-off
// sharper than a channel. In one an interval end fell on the fitted
// temperature itself: the root search probed back towards the minimum from
// a probe in another valley and stayed there. In the other the upper end
// stayed open: the first probe, a sigma out, did not settle from so far.
TEST(EpithermalFit, EveryTemperatureIntervalClosesWhereTheProfileRisesByOne) {
  const BeamTruth truth = epithermalBeam(1e5, 0.05, 10.0);
  for (const int replica : {16, 41}) {
    SCOPED_TRACE(replica);
    const std::vector<double> counts = replicaCounts(truth, 2028, replica);
    const SpectrumData data{counts, truth.timing};
    const LikelihoodFit fit = fitThermalSpectrum(data, {.composition = truth.composition});
    ASSERT_EQ(fit.status, LikelihoodStatus::Ok);
    ASSERT_TRUE(fit.temperatureInterval.lower && fit.temperatureInterval.upper);
    for (const double end : {*fit.temperatureInterval.lower, *fit.temperatureInterval.upper}) {
      EXPECT_GT(std::abs(end - fit.temperature), 0.1) << end;
      EXPECT_NEAR(lowestDevianceAt(data, fit, std::log(end)) - fit.deviance, 1.0, 0.02) << end;
    }
  }
}

// A weak polyethylene part behind 1 m: the profile of lambda1 is the
// covariance's parabola within one sigma but flattens towards the truth
// beyond, which lies more than two sigmas off and only 2 units of deviance
// up. A sigma there would say the cut-off is known better than it is.
TEST(EpithermalFit, NoSigmaWhereTheProfileFlattensBeyondOneSigma) {
  const BeamTruth truth = polyethyleneBeam(0.1);
  const std::vector<double> counts = replicaCounts(truth, 2029, 13);
  const LikelihoodFit fit =
      fitThermalSpectrum({counts, truth.timing}, {.composition = truth.composition});
  ASSERT_EQ(fit.status, LikelihoodStatus::Ok);
  const std::size_t cutoff = epithermalParameter(fit.composition, EpithermalPart::Cutoff);
  const double trueCutoff = truth.values[cutoff];
  ASSERT_GT(std::abs(fit.values[cutoff] - trueCutoff), 2.0 * fit.sigma[cutoff]);
  EXPECT_EQ(fit.epithermal.sigmas[static_cast<std::size_t>(EpithermalPart::Cutoff)],
            EpithermalSigma::ProfileNotParabolic);
}

TEST_F(WeakEpithermalPart, AHeldShapeFitsOnlyPhi) {
  const LikelihoodFit fit = fitThermalSpectrum(
      data_, {.composition = truth_.composition, .epithermalShape = kModeratorShape});
  ASSERT_EQ(fit.status, LikelihoodStatus::Ok);
  EXPECT_TRUE(fit.epithermal.shapeDetermined);
  EXPECT_EQ(shapeOf(fit.values, fit.composition),
            (ParameterValues{kModeratorShape.alpha, kModeratorShape.cutoff,
                             kModeratorShape.cutoffWidth}));
  for (const EpithermalPart part :
       {EpithermalPart::Alpha, EpithermalPart::Cutoff, EpithermalPart::CutoffWidth}) {
    EXPECT_FALSE(fit.free[epithermalParameter(fit.composition, part)]);
  }
  const std::size_t phi = epithermalParameter(fit.composition, EpithermalPart::Phi);
  EXPECT_TRUE(fit.free[phi]);
  EXPECT_NEAR(fit.values[phi], truth_.values[phi], 3.0 * fit.sigma[phi]);
  EXPECT_NEAR(fit.epithermal.share, 0.05, 0.01);
  // Degrees of freedom: phi is the only parameter more than a Maxwellian's.
  EXPECT_EQ(fit.degreesOfFreedom, static_cast<std::int64_t>(counts_.size()) - 4);
  ASSERT_TRUE(fit.temperatureInterval.lower && fit.temperatureInterval.upper);
  EXPECT_NEAR(fit.temperature, kTemperature, 3.0 * fit.sigma[kLogTemperature]);
}

}  // namespace
// Spectra whose fits settled in a valley of the shape a few units of
// deviance above the deepest one; profile probes saw the deeper valley. The
// fit must end no higher than the lowest of plain minimisations from every
// cut-off on a fine grid with all else started at the fit.
TEST(EpithermalFit, EndsInTheDeepestValleyOfTheShape) {
  const BeamTruth truth = epithermalBeam(1e6, 0.05, 10.0);
  const std::vector<double> expected = expectedBeamCounts(truth);
  for (const std::uint64_t seed : {14, 44}) {
    SCOPED_TRACE(seed);
    const std::vector<double> counts = poissonCounts(expected, seed);
    const SpectrumData data{counts, truth.timing};
    const LikelihoodFit fit = fitThermalSpectrum(data, {.composition = truth.composition});
    ASSERT_EQ(fit.status, LikelihoodStatus::Ok);
    ModelEvaluation model(data, fit.composition);
    const std::size_t cutoff = epithermalParameter(fit.composition, EpithermalPart::Cutoff);
    double lowest = std::numeric_limits<double>::infinity();
    for (int step = 0; step <= 17; ++step) {
      ParameterValues start = fit.values;
      start[cutoff] = 0.5 + 0.1 * step;
      const DevianceMinimum minimum = minimise(model, start, fit.free);
      if (minimum.converged()) {
        lowest = std::min(lowest, minimum.deviance);
      }
    }
    EXPECT_LE(fit.deviance, lowest + 1e-3);
  }
}
