#pragma once

#include <optional>
#include <string_view>

// A date and time as spreadsheets and loggers write them, ISO 8601:
// "2026-11-05T08:00", optionally with seconds (":30") and a zone ("Z",
// "+01:00", "-05:00"); a blank may stand for the T. Nothing else: no
// fractions of seconds, no week dates, no blanks around it.
struct DateTime {
  // Since 1970-01-01T00:00 on the clock it was written in: UTC where it
  // names a zone, the unnamed local clock where it does not.
  double seconds;
  bool zoned;  // it named a zone, and seconds is UTC
};

// text read as a date and time; none where it is not one or names a day,
// hour, minute or second that does not exist (2026-02-29, 24:00, 08:60).
std::optional<DateTime> parseDateTime(std::string_view text);
