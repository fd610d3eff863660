/*
 * Checks the text parsers for reals, 32-bit integers, "lo:hi" channel ranges and
 * "start:step:steps" grids. Each must consume the whole text and otherwise give std::nullopt.
 */
#include "fit/cli/option_values.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(OptionValues, RealsUseTheProgramsSyntaxAndMustBeWhole) {
  EXPECT_EQ(parseReal("0.3"), 0.3F);
  EXPECT_EQ(parseReal("2.5e-6"), 2.5e-6F);
  EXPECT_EQ(parseReal("-7"), -7.0F);
  EXPECT_TRUE(std::isinf(*parseReal("+INF")));
  // A decimal comma, a blank, a unit or nothing at all are no number.
  for (const char* bad : {"0,3", " 0.3", "0.3 ", "0.3m", "", "m", "+"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(parseReal(bad), std::nullopt);
  }
}

TEST(OptionValues, IntegersMustBeWholeAnd32Bit) {
  EXPECT_EQ(parseInteger("1024"), 1024);
  EXPECT_EQ(parseInteger("-3"), -3);
  // "2147483648" is one more than the largest 32-bit int. "1e3" is refused even though it names a
  // whole number.
  for (const char* bad : {"10.5", "1e3", "2147483648", "", "x"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(parseInteger(bad), std::nullopt);
  }
}

TEST(OptionValues, RangesAndGrids) {
  const auto range = parseChannelRange("900:1023");
  ASSERT_TRUE(range);
  EXPECT_EQ(range->lo, 900);
  EXPECT_EQ(range->hi, 1023);
  // A range needs exactly two integers around one ':'. A missing side, a third part or '-' as the
  // separator is refused.
  for (const char* bad : {"900", "900:", ":1023", "1:2:3", "a:b", "900-1023"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(parseChannelRange(bad), std::nullopt);
  }

  const auto grid = parseGrid("250:0.5:200");
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->start, 250.0F);
  EXPECT_EQ(grid->step, 0.5F);
  EXPECT_EQ(grid->steps, 200);
  // A grid needs exactly three ':'-separated parts with a whole step count, so a step count of 2.5
  // or an empty step fails.
  for (const char* bad : {"250:5", "250:5:200:1", "250:5:2.5", "250::200", "250;5;200"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(parseGrid(bad), std::nullopt);
  }
}

}  // namespace
