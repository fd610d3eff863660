/*
 * Reads the typed values of the options that need more than the generic forms into FitOptions.
 * Each conversion returns a German reason, mostly built by refusedValue, or an empty text on
 * success. Reals come from parseReal and must be finite; ranges, grids and shapes come from their
 * own parsers and are bounded here. The background range and the opening time are stored before
 * they are checked, so a refused text can leave its field set. The opening-time check also reads
 * the instrument and channel count that earlier steps converted.
 */
#include "fit/cli/option_conversions.h"

#include <cmath>

#include "fit/opening_time_bound.h"
#include "workspace/number_format.h"

namespace {

// False for an absent value, NaN, either infinity, zero and any negative number; 1e-9 passes, 0
// and -1 do not.
bool positiveReal(const std::optional<float>& value) {
  return value && std::isfinite(*value) && *value > 0.0F;
}

// A real from 0 on: an offset or a width in seconds.
std::optional<float> realFromZero(const std::string& text) {
  // The isfinite test comes before the sign test because NaN < 0 is false, so NaN would otherwise
  // pass as a value from 0 on.
  const auto value = parseReal(text);
  if (!value || !std::isfinite(*value) || *value < 0.0F) {
    return std::nullopt;
  }
  return value;
}

// Beyond this a grid costs gigabytes, or days with the likelihood method's
// curve, and no fit needs that fine a curve.
constexpr std::int32_t kMostGridSteps = 100000;

// The word --t0-offset takes for an offset searched by the fit.
constexpr std::string_view kFreeOffset = "free";
// The word --detector-efficiency takes for the thin detector.
constexpr std::string_view kThinDetector = "1/v";

}  // namespace

// Returns the parsed value only when positiveReal accepts it, so "0", "-2" and "inf" all give
// nullopt.
std::optional<float> positiveSetting(const std::string& text) {
  const auto value = parseReal(text);
  return positiveReal(value) ? value : std::nullopt;
}

std::string convertBackground(std::string_view option, const std::string& text,
                              FitOptions& options) {
  // The range is stored before it is checked. "5:3" (BIS below VON) and "-1:4" are refused; "0:0"
  // is accepted as a single channel.
  options.background = parseChannelRange(text);
  if (!options.background || options.background->lo < 0 ||
      options.background->hi < options.background->lo) {
    return refusedValue(option, text, "VON:BIS mit 0 <= VON <= BIS");
  }
  return {};
}

std::string convertTimeZero(std::string_view option, const std::string& text, FitOptions& options) {
  // 0 itself is accepted, unlike the instrument settings.
  const auto timeZero = realFromZero(text);
  if (!timeZero) {
    return refusedValue(option, text, "eine Zahl ab 0 (Sekunden)");
  }
  options.timeZero = *timeZero;
  return {};
}

std::string convertGrid(std::string_view option, const std::string& text, FitOptions& options) {
  const auto grid = parseGrid(text);
  // Start and step must be finite and above 0, and there must be at least one step, so "0:1:10"
  // and "1:0:10" are refused.
  if (!grid || !positiveReal(grid->start) || !positiveReal(grid->step) || grid->steps < 1) {
    return refusedValue(option, text,
                        "BEGINN:SCHRITT:ANZAHL mit BEGINN und SCHRITT größer als 0, ANZAHL ab 1");
  }
  // The cap is inclusive: 100000 steps are accepted, 100001 are refused with the cap written out
  // by formatInteger.
  if (grid->steps > kMostGridSteps) {
    return refusedValue(option, text,
                        "höchstens " + formatInteger(kMostGridSteps) + " Gitterpunkte (ANZAHL)");
  }
  // The four fields are written only after both checks, so a refused grid leaves the earlier
  // values. gridGiven records that the grid was chosen rather than left at its default.
  options.gridStart = grid->start;
  options.gridStep = grid->step;
  options.gridSteps = grid->steps;
  options.gridGiven = true;
  return {};
}

std::string convertTimeOffset(std::string_view option, const std::string& text,
                              FitOptions& options) {
  // The word must match exactly and is tested before any number parse.
  if (text == kFreeOffset) {
    options.timeOffsetFree = true;
    return {};
  }
  const auto offset = parseReal(text);
  // Written as a negated <= so that NaN, which fails every comparison, is refused too.
  if (!offset || !(std::abs(*offset) <= kLargestTimeOffset)) {
    // The limit is cast to an integer for the message, so it is shown truncated.
    const std::string limit = formatInteger(static_cast<std::int64_t>(kLargestTimeOffset));
    return refusedValue(
        option, text, std::string(kFreeOffset) + " oder eine Zahl von -" + limit + " bis " + limit);
  }
  options.timeOffset = *offset;
  return {};
}

std::string convertComponents(std::string_view option, const std::string& text,
                              FitOptions& options) {
  const auto components = parseInteger(text);
  // Accepts 1 to kMostComponents inclusive.
  if (!components || *components < 1 || *components > static_cast<std::int32_t>(kMostComponents)) {
    return refusedValue(option, text, "1, 2 oder 3");
  }
  options.components = static_cast<std::size_t>(*components);
  return {};
}

std::string convertDetectorEfficiency(std::string_view option, const std::string& text,
                                      FitOptions& options) {
  if (text == kThinDetector) {
    options.detectorResponse.thin = true;
    return {};
  }
  const auto efficiency = parseReal(text);
  // Accepts the range (0, 1]: 1 passes, 0 and 1.5 are refused. The negated <= also refuses NaN.
  if (!positiveReal(efficiency) || !(*efficiency <= 1.0F)) {
    return refusedValue(option, text,
                        std::string(kThinDetector) + " oder eine Zahl größer als 0 bis 1");
  }
  options.detectorResponse.referenceEfficiency = *efficiency;
  return {};
}

std::string convertOpeningTime(std::string_view option, const std::string& text,
                               FitOptions& options) {
  const auto opening = realFromZero(text);
  if (!opening) {
    return refusedValue(option, text, "eine Zahl ab 0");
  }
  // Stored before the bound is tested, because exceededOpeningBound reads the opening time from
  // options together with the channel count. When the bound is exceeded, it returns that bound as
  // text for the message.
  options.detectorResponse.openingTime = *opening;
  if (const auto bound = exceededOpeningBound(options, options.channelCount)) {
    return refusedValue(option, text, "eine Zahl ab 0, höchstens " + *bound);
  }
  return {};
}

std::string convertEpithermalShape(std::string_view option, const std::string& text,
                                   FitOptions& options) {
  const auto shape = parseEpithermalShape(text);
  // Both ends are inclusive.
  const auto within = [](double value, double lowest, double highest) {
    return value >= lowest && value <= highest;
  };
  // Shows each limit with at most two decimals, trailing zeros trimmed.
  const auto typed = [](double value) { return formatFixedTrimmed(value, 2); };
  if (!shape || !within(shape->alpha, kLowestEpithermalAlpha, kHighestEpithermalAlpha) ||
      !within(shape->cutoff, kLowestCutoff, kHighestCutoff) ||
      !within(shape->cutoffWidth, kNarrowestCutoff, kWidestCutoff)) {
    return refusedValue(option, text,
                        "ALPHA:L1:L2 mit ALPHA von " + typed(kLowestEpithermalAlpha) + " bis " +
                            typed(kHighestEpithermalAlpha) + ", L1 von " + typed(kLowestCutoff) +
                            " bis " + typed(kHighestCutoff) + " Å und L2 von " +
                            typed(kNarrowestCutoff) + " bis " + typed(kWidestCutoff) + " Å");
  }
  // Setting the shape also switches the epithermal term on, so --epithermal-shape does not need
  // --epithermal as well.
  options.epithermal = true;
  // Checked as typed, held as the program reads reals.
  const auto narrowed = [](double value) { return static_cast<double>(static_cast<float>(value)); };
  options.epithermalShape = EpithermalShape{.alpha = narrowed(shape->alpha),
                                            .cutoff = narrowed(shape->cutoff),
                                            .cutoffWidth = narrowed(shape->cutoffWidth)};
  return {};
}

std::string convertTimeAxis(std::string_view, const std::string&, FitOptions& options) {
  // Takes no text. It sets the same field that --axis time sets.
  options.spectrumAxis = SpectrumAxisKind::Time;
  return {};
}

std::string convertJobs(std::string_view option, const std::string& text, FitOptions& options) {
  const auto jobs = parseInteger(text);
  // Anything below 1 is refused, so the cast to unsigned never sees a negative value.
  if (!jobs || *jobs < 1) {
    return refusedValue(option, text, "eine ganze Zahl ab 1");
  }
  options.jobs = static_cast<unsigned>(*jobs);
  return {};
}

std::string convertRunList(std::string_view, const std::string& text, FitOptions& options) {
  // An empty run list gets its own message instead of one from refusedValue, so the message does
  // not name the option.
  if (text.empty()) {
    return "Die Laufliste darf nicht leer sein.";
  }
  options.runList = text;
  return {};
}
