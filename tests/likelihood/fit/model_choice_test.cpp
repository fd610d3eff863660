// The choice among nested models on Poisson counts of a known beam: the
// table's columns are consistent, and the model chosen is the true one
// where the counts show it, the simpler one where they cannot.
#include "likelihood/fit/model_choice.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/beam_replicas.h"

namespace {

TEST(ModelChoice, NamesTheModelTheCountsSupport) {
  const struct {
    std::string label;
    BeamTruth truth;
    std::size_t chosenComponents;
  } cases[] = {
      {"one Maxwellian", maxwellianBeam({{300.0, 1e5}}, 10.0), 1},
      {"a quarter at 80 K", maxwellianBeam({{300.0, 7.5e4}, {80.0, 2.5e4}}, 10.0), 2},
      // Too few neutrons in the cold part to tell it from noise.
      {"a weak cold part", maxwellianBeam({{300.0, 3e3}, {80.0, 30.0}}, 10.0), 1},
  };
  std::uint64_t seed = 60;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<double> counts = poissonCounts(expectedBeamCounts(c.truth), ++seed);
    const ModelChoice choice =
        chooseModel({counts, c.truth.timing}, {.composition = {.components = 3}});
    ASSERT_EQ(choice.rows.size(), 3U);
    for (std::size_t i = 0; i < choice.rows.size(); ++i) {
      const ModelChoiceRow& row = choice.rows[i];
      ASSERT_EQ(row.status, LikelihoodStatus::Ok) << i;
      EXPECT_EQ(row.composition.components, i + 1);
      EXPECT_EQ(row.freeParameters, 3 + 2 * i);  // amplitude, ln T each; the background
      EXPECT_EQ(row.degreesOfFreedom,
                static_cast<std::int64_t>(counts.size() - row.freeParameters));
      EXPECT_DOUBLE_EQ(row.aic, row.deviance + 2.0 * static_cast<double>(row.freeParameters));
      if (i == 0) {
        EXPECT_FALSE(row.drop);
        continue;
      }
      ASSERT_TRUE(row.drop && row.dropProbability);
      // A larger model never ends at a worse minimum.
      EXPECT_GE(*row.drop, -1e-6);
      EXPECT_NEAR(*row.drop, choice.rows[i - 1].deviance - row.deviance, 1e-9);
    }
    ASSERT_TRUE(choice.chosen);
    EXPECT_FALSE(choice.noneDescribes);
    const ModelChoiceRow& chosen = choice.rows[*choice.chosen];
    EXPECT_EQ(chosen.composition.components, c.chosenComponents);
    // The fit reported is the chosen model's own.
    ASSERT_TRUE(choice.chosenFit);
    EXPECT_EQ(choice.chosenFit->composition.components, chosen.composition.components);
    EXPECT_EQ(choice.chosenFit->deviance, chosen.deviance);
    EXPECT_EQ(choice.chosenFit->probability, chosen.probability);
  }
}

// Time zero 3 channels off (a wrong chopper phase) puts every model's flux
// in the wrong channels: each has p < kPoorFitProbability, and none is
// chosen, however much a second component lowers the deviance. Fitting the
// offset finds the one Maxwellian again.
TEST(ModelChoice, ChoosesNoneWhereEveryModelIsRejected) {
  BeamTruth truth = maxwellianBeam({{300.0, 1e5}}, 10.0);
  truth.values[kTimeOffset] = 3.0;
  const std::vector<double> counts = poissonCounts(expectedBeamCounts(truth), 81);
  const ModelChoice rejected =
      chooseModel({counts, truth.timing}, {.composition = {.components = 2}});
  ASSERT_EQ(rejected.rows.size(), 2U);
  for (const ModelChoiceRow& row : rejected.rows) {
    ASSERT_EQ(row.status, LikelihoodStatus::Ok);
    EXPECT_LT(row.probability, kPoorFitProbability) << row.composition.components;
  }
  EXPECT_TRUE(rejected.noneDescribes);
  EXPECT_FALSE(rejected.chosen);
  EXPECT_FALSE(rejected.chosenFit);

  const ModelChoice offsetFitted = chooseModel(
      {counts, truth.timing}, {.composition = {.components = 2}, .timeOffsetFree = true});
  EXPECT_FALSE(offsetFitted.noneDescribes);
  ASSERT_TRUE(offsetFitted.chosen && offsetFitted.chosenFit);
  EXPECT_EQ(offsetFitted.chosenFit->composition.components, 1U);
  EXPECT_NEAR(offsetFitted.chosenFit->values[kTimeOffset], 3.0, 0.1);
}

// With the epithermal term each number of components is fitted without and
// with it; a row with the term is weighed against its sibling without, a
// row without against one component fewer. The shape held, so that phi is
// the one parameter the term adds.
TEST(ModelChoice, WeighsTheEpithermalTermAgainstTheSameComponentsWithout) {
  constexpr EpithermalShape kShape{.alpha = 0.05, .cutoff = 0.9, .cutoffWidth = 0.1};
  const struct {
    std::string label;
    BeamTruth truth;
    std::size_t chosenComponents;
    bool chosenEpithermal;
  } cases[] = {
      {"one Maxwellian", maxwellianBeam({{300.0, 1e5}}, 10.0), 1, false},
      {"5 % epithermal", withEpithermalPart(maxwellianBeam({{300.0, 1e5}}, 10.0), 0.05, kShape), 1,
       true},
      {"a quarter at 80 K", maxwellianBeam({{300.0, 7.5e4}, {80.0, 2.5e4}}, 10.0), 2, false},
  };
  std::uint64_t seed = 70;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<double> counts = poissonCounts(expectedBeamCounts(c.truth), ++seed);
    const ModelChoice choice = chooseModel(
        {counts, c.truth.timing},
        {.composition = {.components = 2, .epithermal = true}, .epithermalShape = kShape});
    const struct {
      std::size_t components;
      bool epithermal;
      std::size_t freeParameters;
      std::optional<std::size_t> extends;
    } expected[] = {{1, false, 3, {}}, {1, true, 4, 0}, {2, false, 5, 0}, {2, true, 6, 2}};
    ASSERT_EQ(choice.rows.size(), std::size(expected));
    for (std::size_t i = 0; i < choice.rows.size(); ++i) {
      const ModelChoiceRow& row = choice.rows[i];
      ASSERT_EQ(row.status, LikelihoodStatus::Ok) << i;
      EXPECT_EQ(row.composition.components, expected[i].components) << i;
      EXPECT_EQ(row.composition.epithermal, expected[i].epithermal) << i;
      EXPECT_EQ(row.freeParameters, expected[i].freeParameters) << i;
      if (!expected[i].extends) {
        EXPECT_FALSE(row.drop);
        continue;
      }
      ASSERT_TRUE(row.drop && row.dropProbability) << i;
      EXPECT_GE(*row.drop, -1e-6) << i;
      EXPECT_NEAR(*row.drop, choice.rows[*expected[i].extends].deviance - row.deviance, 1e-9) << i;
    }
    ASSERT_TRUE(choice.chosen);
    EXPECT_EQ(choice.rows[*choice.chosen].composition.components, c.chosenComponents);
    EXPECT_EQ(choice.rows[*choice.chosen].composition.epithermal, c.chosenEpithermal);
  }
}

}  // namespace
