// The decades of a logarithmic axis.
#include "svg/plot_axis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "svg/plot_panel.h"

namespace {

TEST(DecadeAxis, CoversTheValuesInWholeDecadesAndNoMoreThanAsked) {
  // Each case gives a value range and a decade limit, then the expected exponents of the axis
  // ends; e.g. 1e-9 to 4200 is cut to six decades below 10^4.
  const struct {
    double smallest, largest;
    int mostDecades;
    double low, high;
  } cases[] = {
      {3.0, 4200.0, 6, 0.0, 4.0},
      {0.52, 75269.0, 8, -1.0, 5.0},
      {10.0, 100.0, 6, 1.0, 2.0},    // powers of ten are their own decades
      {1e-9, 4200.0, 6, -2.0, 4.0},  // a tiny value does not flatten the rest
      {40.0, 40.0, 6, 1.0, 2.0},     // one value: one decade
      {4200.0, 3.0, 6, 0.0, 4.0},    // either order
      {0.0, 100.0, 6, 0.0, 1.0},     // no positive smallest value: 1 .. 10
      {std::numeric_limits<double>::infinity(), 1.0, 6, 0.0, 1.0},
  };
  for (const auto& c : cases) {
    // The smallest values differ in every case, so the trace names the case.
    SCOPED_TRACE(c.smallest);
    const AxisScale axis = decadeAxis(c.smallest, c.largest, c.mostDecades);
    EXPECT_EQ(axis.low, c.low);
    EXPECT_EQ(axis.high, c.high);
    // Every case expects one decade per step.
    EXPECT_EQ(axis.step, 1.0);
  }
}

TEST(DecadeAxis, ValuesAtOrBelowTheFloorLieOnIt) {
  // Positions are in decades, so 1000 lies at 3.
  const AxisScale axis{-1.0, 4.0, 1.0};
  EXPECT_DOUBLE_EQ(decadePosition(1000.0, axis), 3.0);
  EXPECT_DOUBLE_EQ(decadePosition(0.1, axis), -1.0);
  // Zero, negative zero, negatives and values below 0.1 all sit on the floor -1, while NaN stays
  // NaN.
  for (const double clipped : {0.05, 0.0, -0.0, -7.0}) {
    EXPECT_EQ(decadePosition(clipped, axis), -1.0) << clipped;
  }
  EXPECT_TRUE(std::isnan(decadePosition(std::numeric_limits<double>::quiet_NaN(), axis)));
}

// Collects the tick labels in order for whole-list comparison.
std::vector<std::string> labels(const AxisScale& axis) {
  std::vector<std::string> texts;
  for (const AxisTick& tick : decadeTicks(axis)) {
    texts.push_back(tick.label);
  }
  return texts;
}

TEST(DecadeAxis, TicksAreDecadesWithTwoAndFiveOnShortAxes) {
  // Across ten decades only the powers show: 0.001 to 10000 as plain decimals, the rest as
  // superscript powers of ten.
  EXPECT_EQ(labels({-4.0, 6.0, 1.0}),
            (std::vector<std::string>{"10⁻⁴", "0.001", "0.01", "0.1", "1", "10", "100", "1000",
                                      "10000", "10⁵", "10⁶"}));
  // Two decades add ticks at 2 and 5 of each decade.
  EXPECT_EQ(labels({-1.0, 1.0, 1.0}),
            (std::vector<std::string>{"0.1", "0.2", "0.5", "1", "2", "5", "10"}));
  // Each tick lies at log10 of its label.
  const std::vector<AxisTick> ticks = decadeTicks({1.0, 3.0, 1.0});
  const double values[] = {10, 20, 50, 100, 200, 500, 1000};
  ASSERT_EQ(ticks.size(), std::size(values));
  for (std::size_t k = 0; k < ticks.size(); ++k) {
    EXPECT_NEAR(ticks[k].value, std::log10(values[k]), 1e-12) << ticks[k].label;
  }
}

}  // namespace
