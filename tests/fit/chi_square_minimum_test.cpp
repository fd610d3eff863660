#include "fit/classic/chi_square_minimum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The grid 250, 255, ... with one temperature per value.
std::vector<float> gridFor(std::size_t count, float start = 250.0F, float step = 5.0F) {
  std::vector<float> temperatures;
  for (std::size_t k = 0; k < count; ++k) {
    temperatures.push_back(start + static_cast<float>(k) * step);
  }
  return temperatures;
}

// chi-square of a single parameter with a Gaussian likelihood:
// base + ((T - centre) / sigma)^2 on the grid 250 .. 745 K in steps of 5 K.
std::vector<float> parabolicCurve(const std::vector<float>& temperatures, double centre,
                                  double sigma, double base) {
  std::vector<float> curve;
  for (const float t : temperatures) {
    const double z = (t - centre) / sigma;
    curve.push_back(static_cast<float>(base + z * z));
  }
  return curve;
}

struct ParabolaCase {
  double centre;
  double sigma;
  double tolerance;  // kelvin, for the interval bounds
};

TEST(ChiSquareMinimum, RecoversCentreAndSigmaOfAParabola) {
  const ParabolaCase cases[] = {
      // The rise of 1 within one grid step: bounds from the parabola itself.
      {301.3, 2.0, 1e-3},
      {417.0, 0.4, 1e-3},
      // Exactly on a grid point.
      {300.0, 3.0, 1e-3},
      // A broad minimum: bounds interpolated between grid points, whose chord
      // lies above the parabola by at most step^2 / (8 sigma) in kelvin, plus
      // what the single-precision curve values add.
      {352.2, 20.0, 25.0 / (8 * 20.0) + 1e-3},
      {500.0, 60.0, 25.0 / (8 * 60.0) + 1e-3},
  };
  const std::vector<float> temperatures = gridFor(100);
  for (const ParabolaCase& c : cases) {
    SCOPED_TRACE(c.centre);
    const auto curve = parabolicCurve(temperatures, c.centre, c.sigma, 900.0);
    const ChiSquareMinimum minimum = findChiSquareMinimum(temperatures, curve);
    ASSERT_EQ(minimum.place, MinimumPlace::Interior);
    EXPECT_NEAR(minimum.temperature, c.centre, 1e-3);
    EXPECT_NEAR(minimum.minimumChiSquare, 900.0, 1e-3);
    EXPECT_NEAR(minimum.curvature * c.sigma * c.sigma, 1.0, 1e-2);
    ASSERT_TRUE(minimum.lower.reached);
    ASSERT_TRUE(minimum.upper.reached);
    EXPECT_NEAR(minimum.lower.temperature, c.centre - c.sigma, c.tolerance);
    EXPECT_NEAR(minimum.upper.temperature, c.centre + c.sigma, c.tolerance);
    // The reported grid point is the scanned one, value as stored.
    EXPECT_EQ(minimum.bestChiSquare, curve[static_cast<std::size_t>(minimum.bestIndex)]);
    EXPECT_EQ(minimum.bestTemperature, temperatures[static_cast<std::size_t>(minimum.bestIndex)]);
    EXPECT_LE(std::abs(minimum.bestTemperature - c.centre), 2.5);
  }
}

TEST(ChiSquareMinimum, InterpolatesLinearlyBeyondTheNeighbours) {
  // A symmetric V, 0.08 per kelvin: the parabola through the minimum and its
  // neighbours has its vertex at 300 K with the value 10, the neighbours lie
  // below 11, and the chords reach 11 exactly 12.5 K out.
  const std::vector<float> temperatures = gridFor(21);
  std::vector<float> curve;
  for (const float t : temperatures) {
    curve.push_back(10.0F + 0.08F * std::abs(t - 300.0F));
  }
  const ChiSquareMinimum minimum = findChiSquareMinimum(temperatures, curve);
  ASSERT_EQ(minimum.place, MinimumPlace::Interior);
  EXPECT_NEAR(minimum.temperature, 300.0, 1e-4);
  EXPECT_NEAR(minimum.lower.temperature, 287.5, 1e-4);
  EXPECT_NEAR(minimum.upper.temperature, 312.5, 1e-4);
}

TEST(ChiSquareMinimum, EdgeMinimumIsNeitherRefinedNorGivenAnInterval) {
  const std::vector<float> temperatures = gridFor(5);
  struct EdgeCase {
    std::vector<float> curve;
    MinimumPlace place;
    std::int32_t bestIndex;
  };
  const EdgeCase cases[] = {
      // Still falling towards the lower end: the minimum lies at or below 250 K.
      {{1.0F, 1.5F, 2.5F, 4.0F, 6.0F}, MinimumPlace::LowerEdge, 0},
      {{6.0F, 4.0F, 2.5F, 1.5F, 1.0F}, MinimumPlace::UpperEdge, 4},
      // Steep beside the edge: a rise of 1 is right there, but above a value
      // that is not the minimum, so it says nothing.
      {{1.0F, 900.0F, 2000.0F, 4000.0F, 6000.0F}, MinimumPlace::LowerEdge, 0},
  };
  for (const EdgeCase& c : cases) {
    const ChiSquareMinimum minimum = findChiSquareMinimum(temperatures, c.curve);
    EXPECT_EQ(minimum.place, c.place);
    EXPECT_EQ(minimum.bestIndex, c.bestIndex);
    EXPECT_EQ(minimum.temperature, temperatures[static_cast<std::size_t>(c.bestIndex)]);
    EXPECT_EQ(minimum.minimumChiSquare, c.curve[static_cast<std::size_t>(c.bestIndex)]);
    EXPECT_EQ(minimum.curvature, 0.0);
    EXPECT_FALSE(minimum.lower.reached);
    EXPECT_FALSE(minimum.upper.reached);
  }
}

TEST(ChiSquareMinimum, SaysWhenTheRiseOfOneIsNotReached) {
  const std::vector<float> temperatures = gridFor(5);
  const std::vector<float> curve = {10.5F, 10.1F, 10.0F, 10.2F, 10.6F};
  const ChiSquareMinimum minimum = findChiSquareMinimum(temperatures, curve);
  EXPECT_EQ(minimum.place, MinimumPlace::Interior);
  EXPECT_FALSE(minimum.lower.reached);
  EXPECT_FALSE(minimum.upper.reached);

  // One side reached, the other not.
  const std::vector<float> lopsided = {10.5F, 10.1F, 10.0F, 10.6F, 12.0F};
  const ChiSquareMinimum oneSided = findChiSquareMinimum(temperatures, lopsided);
  EXPECT_FALSE(oneSided.lower.reached);
  EXPECT_TRUE(oneSided.upper.reached);
  EXPECT_GT(oneSided.upper.temperature, 265.0);
  EXPECT_LT(oneSided.upper.temperature, 270.0);
}

struct GapCase {
  const char* name;
  std::vector<float> curve;
  MinimumPlace place;
  std::int32_t bestIndex;
};

TEST(ChiSquareMinimum, PointsWithoutValueBoundTheCurve) {
  const GapCase cases[] = {
      {"empty", {}, MinimumPlace::None, -1},
      {"all not-a-number", {kNan, kNan, kNan}, MinimumPlace::None, -1},
      {"all infinite", {kInf, kInf}, MinimumPlace::None, -1},
      {"gaps outside the neighbours", {kNan, kNan, 5, 3, 4, kNan}, MinimumPlace::Interior, 3},
      {"gap right below the minimum", {kNan, 3, 4, 5}, MinimumPlace::LowerEdge, 1},
      {"gap right above the minimum", {5, 4, 3, kNan}, MinimumPlace::UpperEdge, 2},
      // The lowest finite value anywhere wins, also behind a gap.
      {"lowest value behind a gap", {5, 4, 3, kNan, 2, 1, 2}, MinimumPlace::Interior, 5},
      // An infinite chi-square (a channel with error 0) is no neighbour to fit.
      {"infinite neighbour", {5, kInf, 2, 1, kInf}, MinimumPlace::UpperEdge, 3},
      {"single finite point", {kNan, 7, kNan}, MinimumPlace::LowerEdge, 1},
      // Equal values: the first, the lowest temperature, is the best point.
      {"tie", {5, 3, 3, 5}, MinimumPlace::Interior, 1},
  };
  for (const GapCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ChiSquareMinimum minimum = findChiSquareMinimum(gridFor(c.curve.size()), c.curve);
    EXPECT_EQ(minimum.place, c.place);
    EXPECT_EQ(minimum.bestIndex, c.bestIndex);
    if (c.place == MinimumPlace::Interior) {
      EXPECT_TRUE(std::isfinite(minimum.temperature));
      EXPECT_TRUE(std::isfinite(minimum.minimumChiSquare));
    }
  }
}

TEST(ChiSquareMinimum, WalkStopsAtAGap) {
  // The curve would reach 11 at 270 K, but the point before is undefined.
  const std::vector<float> curve = {kNan, 10.4F, 10.0F, 10.5F, kNan, 12.0F};
  const ChiSquareMinimum minimum = findChiSquareMinimum(gridFor(curve.size()), curve);
  EXPECT_EQ(minimum.place, MinimumPlace::Interior);
  EXPECT_FALSE(minimum.lower.reached);
  EXPECT_FALSE(minimum.upper.reached);
}

TEST(ChiSquareMinimum, TieIsRefinedBetweenTheEqualPoints) {
  const std::vector<float> curve = {5, 3, 3, 5};
  const ChiSquareMinimum minimum = findChiSquareMinimum(gridFor(4), curve);
  // The parabola through 5, 3, 3 has its vertex halfway between the 3s.
  EXPECT_NEAR(minimum.temperature, 257.5, 1e-9);
  EXPECT_LT(minimum.minimumChiSquare, 3.0);
}

TEST(DegreesOfFreedom, ChannelsLessTheTemperature) {
  EXPECT_EQ(degreesOfFreedom(960), 959);
  EXPECT_EQ(degreesOfFreedom(2), 1);
  EXPECT_EQ(degreesOfFreedom(1), 0);
  EXPECT_EQ(degreesOfFreedom(0), 0);
  EXPECT_EQ(degreesOfFreedom(-4), 0);
  EXPECT_EQ(chiSquarePerDegree(959.0, 959), 1.0);
  EXPECT_EQ(chiSquarePerDegree(12.0, 0), std::nullopt);
}

}  // namespace
