// The likelihood method on spectra whose temperature is known, across the
// conditions where the classic method goes wrong: few neutrons on a high
// background, a nearly empty background, time zero off by whole and half
// channels, a sloping background. Both methods fit every spectrum; the
// classic method's figures are printed for comparison, the likelihood
// method's are asserted: no failures, no bias beyond what the noise
// explains, pulls of unit width, one-sigma intervals that hold the truth
// about 68 % of the time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <vector>

#include "support/dialogue.h"
#include "support/method_comparison.h"
#include "workspace/number_format.h"

namespace {

constexpr int kReplicas = 50;
constexpr double kOneSigmaCoverage = 0.6827;

std::string describe(const PullSummary& summary) {
  return "Zug " + formatFixed(summary.meanPull, 3) + ", Breite " +
         formatFixed(summary.pullWidth, 3) + ", Überdeckung " + formatFixed(summary.coverage, 3) +
         ", Fehlschläge " + formatInteger(static_cast<std::int64_t>(summary.failures));
}

TEST(LikelihoodStatistics, UnbiasedWithHonestIntervalsInEveryCondition) {
  std::vector<FitCondition> conditions = {
      {{.temperature = 300.0, .neutrons = 3e3, .background = 400.0}},
      {{.temperature = 150.0, .neutrons = 3e4, .background = 400.0}},
      {{.temperature = 600.0, .neutrons = 3e5, .background = 2.0}},
      {{.temperature = 300.0, .neutrons = 3e4, .background = 2.0}},
      {{.temperature = 450.0, .neutrons = 1e5, .background = 40.0}},
  };
  const std::vector<FitCondition> shiftedOrSloped = timeZeroAndSlopeConditions();
  conditions.insert(conditions.end(), shiftedOrSloped.begin(), shiftedOrSloped.end());
  TemporaryDirectory scratch;
  std::uint64_t seed = 20261212;
  for (const FitCondition& condition : conditions) {
    const std::string label = describeCondition(condition);
    SCOPED_TRACE(label);
    const MethodComparison result = compareMethods(condition, kReplicas, ++seed, scratch.path());
    std::cout << label << "\n  poisson: " << describe(result.likelihood)
              << "\n  classic: " << describe(result.classic) << "\n";

    const PullSummary& pulls = result.likelihood;
    EXPECT_EQ(pulls.failures, 0U);
    const double n = static_cast<double>(pulls.fits);
    // The mean of n unit-width pulls scatters by 1/sqrt(n); a small slack
    // for the interval's own approximation at a few thousand neutrons.
    EXPECT_LT(std::abs(pulls.meanPull), 3.0 / std::sqrt(n) + 0.1);
    EXPECT_GT(pulls.pullWidth, 0.75);
    EXPECT_LT(pulls.pullWidth, 1.3);
    const double coverageSpread = std::sqrt(kOneSigmaCoverage * (1.0 - kOneSigmaCoverage) / n);
    EXPECT_NEAR(pulls.coverage, kOneSigmaCoverage, 3.0 * coverageSpread + 0.02);
  }
}

}  // namespace
