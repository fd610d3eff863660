/*
 * Checks devianceTerm one channel at a time against the closed form 2(mean − count +
 * count·ln(count/mean)) and against the cases that must give infinity. It then checks that
 * poissonDeviance sums the channel terms and becomes infinite when any channel is impossible.
 */
#include "likelihood/statistics/poisson_deviance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(PoissonDeviance, TermsOfSingleChannels) {
  const struct {
    double count;
    double mean;
    double expected;
  } cases[] = {
      {0.0, 2.5, 5.0},    // an empty channel costs 2 mean
      {0.0, 0.0, 0.0},    // nothing expected, nothing seen
      {10.0, 10.0, 0.0},  // perfect
      {7.0, 5.0, 2.0 * (5.0 - 7.0 + 7.0 * std::log(7.0 / 5.0))},
      {1.0, 20.0, 2.0 * (20.0 - 1.0 - std::log(20.0))},
      // Nearly equal: x - ln(1 + x) with x = 1e-6 is x^2/2 - x^3/3.
      {1e6, 1e6 + 1.0, 2e6 * (0.5e-12 - 1e-18 / 3.0)},
      {3.0, 0.0, kInfinity},   // counts where none can come
      {3.0, -1.0, kInfinity},  // a negative mean
      {0.0, -1e-9, kInfinity},
      {3.0, kInfinity, kInfinity},
      {3.0, std::nan(""), kInfinity},
  };
  for (const auto& c : cases) {
    const double term = devianceTerm(c.count, c.mean);
    // Infinite results are compared exactly, because EXPECT_NEAR would compute inf − inf = NaN and
    // fail.
    if (std::isinf(c.expected)) {
      EXPECT_EQ(term, kInfinity) << c.count << " " << c.mean;
    } else {
      // The tolerance is relative, plus 1e-15 absolute, so the cases that expect exactly zero can
      // still pass.
      EXPECT_NEAR(term, c.expected, 1e-12 * std::abs(c.expected) + 1e-15)
          << c.count << " " << c.mean;
    }
  }
}

TEST(PoissonDeviance, SumsItsChannels) {
  const std::vector<double> counts{0.0, 4.0, 9.0};
  const std::vector<double> means{1.0, 4.0, 7.5};
  EXPECT_DOUBLE_EQ(poissonDeviance(counts, means),
                   devianceTerm(0.0, 1.0) + devianceTerm(4.0, 4.0) + devianceTerm(9.0, 7.5));
  // A zero mean under the count of 4 makes the whole sum infinite, whatever the other channels
  // give.
  const std::vector<double> impossible{1.0, 0.0, 7.5};
  EXPECT_EQ(poissonDeviance(counts, impossible), kInfinity);
}

}  // namespace
