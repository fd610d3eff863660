#include "fit/cli/date_time.h"

#include <chrono>
#include <cstddef>

namespace {

constexpr int kSecondsPerMinute = 60;
constexpr int kSecondsPerHour = 3600;
constexpr int kSecondsPerDay = 86400;

// The count digits at text[at..] as a number; none where one is no digit
// or the text ends before.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) {
    return std::nullopt;
  }
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return std::nullopt;
    }
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// "HH:MM" at text[at..] in seconds, the hour below hours and the minute below 60.
std::optional<int> hoursAndMinutes(std::string_view text, std::size_t at, int hours) {
  const auto hour = digits(text, at, 2);
  const auto minute = digits(text, at + 3, 2);
  if (!hour || !minute || text[at + 2] != ':' || *hour >= hours || *minute >= kSecondsPerMinute) {
    return std::nullopt;
  }
  return *hour * kSecondsPerHour + *minute * kSecondsPerMinute;
}

}  // namespace

std::optional<DateTime> parseDateTime(std::string_view text) {
  // "YYYY-MM-DDTHH:MM": the shortest form.
  constexpr std::size_t kMinuteEnd = 16;
  if (text.size() < kMinuteEnd || text[4] != '-' || text[7] != '-' ||
      (text[10] != 'T' && text[10] != ' ')) {
    return std::nullopt;
  }
  const auto year = digits(text, 0, 4);
  const auto month = digits(text, 5, 2);
  const auto day = digits(text, 8, 2);
  const auto clock = hoursAndMinutes(text, 11, 24);
  if (!year || !month || !day || !clock) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year(*year),
                                         std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  if (!date.ok()) {
    return std::nullopt;
  }
  double seconds =
      static_cast<double>(std::chrono::sys_days(date).time_since_epoch().count()) * kSecondsPerDay +
      *clock;
  std::size_t at = kMinuteEnd;
  if (at < text.size() && text[at] == ':') {
    const auto second = digits(text, at + 1, 2);
    // No leap second: a list's times are differences, and 60 is a typo.
    if (!second || *second >= kSecondsPerMinute) {
      return std::nullopt;
    }
    seconds += *second;
    at += 3;
  }
  if (at == text.size()) {
    return DateTime{seconds, false};
  }
  if (text.substr(at) == "Z") {
    return DateTime{seconds, true};
  }
  // "+HH:MM" ahead of UTC, "-HH:MM" behind it.
  const auto offset = hoursAndMinutes(text, at + 1, 24);
  if ((text[at] != '+' && text[at] != '-') || !offset || text.size() != at + 6) {
    return std::nullopt;
  }
  return DateTime{text[at] == '+' ? seconds - *offset : seconds + *offset, true};
}
