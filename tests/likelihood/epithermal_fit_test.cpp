// Fits with the epithermal term on counts whose parameters are known: a
// published-like moderator shape must come back, a held shape must stay, and
// a weak epithermal part must be called not determined instead of given
// intervals.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "likelihood/detector_response.h"
#include "likelihood/deviance_minimum.h"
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
  const struct {
    const char* label;
    DetectorResponse response;
    LikelihoodSettings settings;
  } cases[] = {
      {"ideal", {}, {}},
      {"1/v, linear, t0 free", {.thin = true},
       {.backgroundShape = BackgroundShape::Linear, .timeOffsetFree = true}},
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
  }
}

// Spectra of 1e6 neutrons, 5 % of them epithermal, whose fits with the
// shape free each used to call it determined and give an interval of T that
// missed 300 K: the width of the cut-off below one channel, the cut-off
// beyond the range its starts cover, and a second valley along lambda1
// that the four starts alone did not see.
TEST(EpithermalFit, AShapeTheCountsDoNotFixGivesNoTemperatureInterval) {
  const BeamTruth truth = epithermalBeam(1e6, 0.05, 10.0);
  const std::vector<double> expected = expectedBeamCounts(truth);
  const double channelWavelengths =
      wavelengthPerSecond(truth.timing.flightPath) * truth.timing.dwellTime;
  const struct {
    const char* label;
    std::uint64_t seed;
    bool shapeWithinChecks;  // lambda1 within the starts, lambda2 at least a channel
  } cases[] = {
      {"lambda2 below a channel", 2, false},
      {"lambda1 beyond the starts", 24, false},
      {"a second valley of lambda1", 15, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<double> counts = poissonCounts(expected, c.seed);
    const LikelihoodFit fit =
        fitThermalSpectrum({counts, truth.timing}, {.composition = truth.composition});
    ASSERT_EQ(fit.status, LikelihoodStatus::Ok);
    const double cutoff = fit.values[epithermalParameter(fit.composition, EpithermalPart::Cutoff)];
    const double width =
        fit.values[epithermalParameter(fit.composition, EpithermalPart::CutoffWidth)];
    EXPECT_EQ(cutoff >= 0.6 && cutoff <= 2.0 && width >= channelWavelengths, c.shapeWithinChecks);
    EXPECT_FALSE(fit.epithermal.shapeDetermined);
    EXPECT_FALSE(fit.temperatureInterval.lower || fit.temperatureInterval.upper);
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

TEST_F(WeakEpithermalPart, LeavesTheShapeOpenAndGivesNoMeaninglessInterval) {
  const LikelihoodFit fit =
      fitThermalSpectrum(data_, {.composition = truth_.composition});
  ASSERT_EQ(fit.status, LikelihoodStatus::Ok);
  EXPECT_FALSE(fit.epithermal.shapeDetermined);
  EXPECT_FALSE(fit.temperatureInterval.lower || fit.temperatureInterval.upper);
  // The deviance still has its minimum: never above the fit without the
  // term, nor above a fit with the shape held at any cut-off it starts from.
  const LikelihoodFit without = fitThermalSpectrum(data_, {});
  ASSERT_EQ(without.status, LikelihoodStatus::Ok);
  EXPECT_LE(fit.deviance, without.deviance + 1e-6);
  for (const double cutoff : {0.6, 0.9, 1.4, 2.0}) {
    const LikelihoodFit held = fitThermalSpectrum(
        data_, {.composition = truth_.composition,
                .epithermalShape = EpithermalShape{.alpha = kTypicalEpithermalShape.alpha,
                                                   .cutoff = cutoff,
                                                   .cutoffWidth = kTypicalEpithermalShape.cutoffWidth}});
    ASSERT_EQ(held.status, LikelihoodStatus::Ok) << cutoff;
    EXPECT_LE(fit.deviance, held.deviance + 1e-6) << cutoff;
  }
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
    const ParameterBounds bounds = parameterBounds(model.parameters());
    const std::size_t cutoff = epithermalParameter(fit.composition, EpithermalPart::Cutoff);
    double lowest = std::numeric_limits<double>::infinity();
    for (int step = 0; step <= 17; ++step) {
      ParameterValues start = fit.values;
      start[cutoff] = 0.5 + 0.1 * step;
      const DevianceMinimum minimum = minimiseDeviance(model, start, fit.free, bounds);
      if (minimum.converged) {
        lowest = std::min(lowest, minimum.deviance);
      }
    }
    EXPECT_LE(fit.deviance, lowest + 1e-3);
  }
}
