// Where time zero lies: the rule's channel, or a time in seconds turned into
// the channel holding it and its place within.
#include "fit/time_zero.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

struct PlaceCase {
  const char* why;
  std::optional<double> timeZero;  // seconds; none: the rule
  float dwellTime;
  std::int32_t channelCount;
  PreparationRefusal refusal;
  std::int32_t channelZero;
  double channelShift;
};

TEST(TimeZero, TheRuleOrTheGivenTimeNamesTheChannelAndThePlaceInIt) {
  // Dwell times of whole halves keep every quotient exact.
  const PlaceCase cases[] = {
      {"the rule: the middle of channel floor(0.0311 / 200 / 2.5e-6) = 62", std::nullopt, 2.5e-6F,
       1024, PreparationRefusal::None, 62, 0.0},
      {"the middle of channel 20 is the rule's place", 10.25, 0.5F, 1024, PreparationRefusal::None,
       20, 0.0},
      {"the start of channel 20 lies half a channel before its middle", 10.0, 0.5F, 1024,
       PreparationRefusal::None, 20, 0.5},
      {"three quarters into channel 20: a quarter behind its middle", 10.375, 0.5F, 1024,
       PreparationRefusal::None, 20, -0.25},
      {"the very start of the file", 0.0, 0.5F, 1024, PreparationRefusal::None, 0, 0.5},
      {"inside the last channel: nothing is left, which the fit says", 512.25, 0.5F, 1024,
       PreparationRefusal::None, 1024, 0.0},
      {"beyond the last channel", 600.0, 0.5F, 1024,
       PreparationRefusal::ChannelZeroBeyondLastChannel, 1200, 0.0},
      {"beyond 32 bits of channels", 1e30, 0.5F, 1024,
       PreparationRefusal::ChannelZeroBeyondLastChannel, std::numeric_limits<std::int32_t>::max(),
       0.0},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.why);
    FitOptions options;
    options.dwellTime = c.dwellTime;
    options.timeZero = c.timeZero;
    const TimeZeroPlace place = locateTimeZero(options, c.channelCount);
    EXPECT_EQ(place.channelZero.refusal, c.refusal);
    EXPECT_EQ(place.channelZero.value, c.channelZero);
    EXPECT_EQ(place.channelShift, c.channelShift);
  }
}

}  // namespace
