#include "fit/opening_time_bound.h"

#include "workspace/number_format.h"

namespace {

// Decimals of the seconds shown: a nanosecond, finer than any dwell time.
constexpr int kSecondsDecimals = 9;

// Seconds as a person types them: "0.005 s", "0.0000025 s".
std::string seconds(double value) { return formatFixedTrimmed(value, kSecondsDecimals) + " s"; }

}  // namespace

std::optional<std::string> exceededOpeningBound(const FitOptions& options,
                                                std::optional<std::int32_t> channels) {
  const double opening = options.detectorResponse.openingTime;
  const double period = 1.0 / static_cast<double>(options.chopperFrequency);
  if (opening > period) {
    return "die Periode des Choppers (1/f = " + seconds(period) + ")";
  }
  if (channels) {
    const double span = static_cast<double>(*channels) * static_cast<double>(options.dwellTime);
    if (opening > span) {
      return "die Dauer des Spektrums (" + formatInteger(*channels) + " Kanäle zu " +
             seconds(options.dwellTime) + " = " + seconds(span) + ")";
    }
  }
  return std::nullopt;
}

std::string openingTooLongText(const FitOptions& options, const std::string& bound) {
  return "die Öffnungszeit des Choppers " + seconds(options.detectorResponse.openingTime) +
         " ist länger als " + bound;
}
