/*
 * Tests parseDateTime, which reads the ISO 8601 forms that lists use into seconds since
 * 1970-01-01T00:00, with a flag for whether a zone was given. Valid texts are checked for exact
 * seconds and zone flag. Any other form, or a calendar value that does not exist, must give an
 * empty optional.
 */
#include "fit/cli/date_time.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

// Seconds in a day, 24 × 3600.
constexpr double kDay = 86400.0;

TEST(DateTime, TheFormsOfIso8601ThatListsUse) {
  const struct {
    std::string_view text;
    double seconds;  // since 1970-01-01T00:00
    // True exactly for texts ending in Z or a ±hh:mm offset, as the table shows.
    bool zoned;
  } cases[] = {
      {"1970-01-01T00:00", 0.0, false},
      {"1970-01-01 00:01", 60.0, false},
      {"1970-01-02T00:00:59", kDay + 59.0, false},
      {"1970-01-01T00:00Z", 0.0, true},
      // Ahead of UTC: the same instant is earlier in UTC.
      {"1970-01-01T01:30+01:30", 0.0, true},
      {"1969-12-31T19:00-05:00", 0.0, true},
      // A leap day, and the century rule on both sides.
      {"2024-02-29T00:00", 19782.0 * kDay, false},
      {"2000-03-01T00:00", 11017.0 * kDay, false},
      {"2026-11-05T08:00", 20762.0 * kDay + 8.0 * 3600.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<DateTime> parsed = parseDateTime(c.text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->seconds, c.seconds);
    EXPECT_EQ(parsed->zoned, c.zoned);
  }
}

TEST(DateTime, AnythingElseIsNone) {
  // The parser is strict: no surrounding blanks, a two-digit hour and second, no fractions, an
  // uppercase T and Z, and offsets only as ±hh:mm with both fields in range. A leap day is refused
  // in 2026, and in 2100 by the century rule.
  for (const std::string_view text :
       {"", "2026-11-05", "2026-11-05T8:00", "2026-11-05T08:00 ", " 2026-11-05T08:00",
        "2026-11-05t08:00", "2026/11/05T08:00", "26-11-05T08:00", "2026-11-05T08:00:5",
        "2026-11-05T08:00.5", "2026-11-05T08:00:30.5", "2026-11-05T08:00+01",
        "2026-11-05T08:00+0100", "2026-11-05T08:00z", "2026-11-05T08:00ZZ",
        // Days, hours, minutes, seconds and offsets that do not exist.
        "2026-02-29T08:00", "2100-02-29T08:00", "2026-13-01T08:00", "2026-00-10T08:00",
        "2026-04-31T08:00", "2026-11-05T24:00", "2026-11-05T08:60", "2026-11-05T08:00:60",
        "2026-11-05T08:00+24:00", "2026-11-05T08:00+01:60", "+026-11-05T08:00"}) {
    EXPECT_FALSE(parseDateTime(text).has_value()) << text;
  }
}

}  // namespace
