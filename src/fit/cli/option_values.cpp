/*
 * Reads option values by running the program's TokenReader over the text. parseWhole is the shared
 * core: it accepts a value only if the reader takes the entire text. The colon forms split at
 * every colon, require an exact number of parts, and parse each part separately, so one bad part
 * refuses the whole value. refusedValue builds the message a caller shows for a refused value.
 */
#include "fit/cli/option_values.h"

#include <charconv>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "workspace/token_reader.h"

namespace {

// Reads one value from the whole of text with read(reader, value); nothing
// when the text is empty, starts with a blank or has anything left over.
template <typename Value, typename Read>
std::optional<Value> parseWhole(std::string_view text, Read read) {
  // Leading blanks are refused here, because the check after reading only looks at what is left
  // over.
  if (text.empty() || text.front() == ' ' || text.front() == '\t') {
    return std::nullopt;
  }
  std::stringbuf source{std::string(text)};
  TokenReader reader(source);
  Value value{};
  // sgetc at eof means the reader consumed everything; "1.5x" leaves "x" and is refused.
  if (read(reader, value) != TokenReader::Result::Ok ||
      source.sgetc() != std::stringbuf::traits_type::eof()) {
    return std::nullopt;
  }
  return value;
}

// Every colon splits, so "1:2:" gives three parts with an empty last one, which the part parsers
// then refuse; text without a colon gives one part.
std::vector<std::string_view> splitAtColons(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t colon = text.find(':'); colon != std::string_view::npos;
       colon = text.find(':')) {
    parts.push_back(text.substr(0, colon));
    text.remove_prefix(colon + 1);
  }
  parts.push_back(text);
  return parts;
}

}  // namespace

std::optional<float> parseReal(std::string_view text) {
  return parseWhole<float>(
      text, [](TokenReader& reader, float& value) { return reader.readReal(value); });
}

std::optional<double> parseExactReal(std::string_view text) {
  // The syntax stays exactly the reader's; from_chars only re-reads accepted text at double
  // precision.
  const auto rounded = parseReal(text);
  if (!rounded) {
    return std::nullopt;
  }
  // std::from_chars takes no leading '+', so it is dropped; text is non-empty here because
  // parseReal succeeded.
  const std::string_view digits = text.front() == '+' ? text.substr(1) : text;
  double value = 0.0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The words INF and NAN, and what lies beyond double, as the reader has them.
  return error == std::errc() && end == digits.data() + digits.size() ? value : *rounded;
}

std::optional<std::int32_t> parseInteger(std::string_view text) {
  return parseWhole<std::int32_t>(
      text, [](TokenReader& reader, std::int32_t& value) { return reader.readInteger(value); });
}

std::optional<BackgroundRange> parseChannelRange(std::string_view text) {
  const auto parts = splitAtColons(text);
  // "5" and "1:2:3" are refused; lo is not checked against hi here.
  if (parts.size() != 2) {
    return std::nullopt;
  }
  const auto lo = parseInteger(parts[0]);
  const auto hi = parseInteger(parts[1]);
  if (!lo || !hi) {
    return std::nullopt;
  }
  return BackgroundRange{*lo, *hi};
}

std::optional<GridText> parseGrid(std::string_view text) {
  const auto parts = splitAtColons(text);
  if (parts.size() != 3) {
    return std::nullopt;
  }
  const auto start = parseReal(parts[0]);
  const auto step = parseReal(parts[1]);
  const auto steps = parseInteger(parts[2]);
  if (!start || !step || !steps) {
    return std::nullopt;
  }
  return GridText{*start, *step, *steps};
}

std::optional<EpithermalShape> parseEpithermalShape(std::string_view text) {
  const auto parts = splitAtColons(text);
  if (parts.size() != 3) {
    return std::nullopt;
  }
  const auto alpha = parseExactReal(parts[0]);
  const auto cutoff = parseExactReal(parts[1]);
  const auto cutoffWidth = parseExactReal(parts[2]);
  if (!alpha || !cutoff || !cutoffWidth) {
    return std::nullopt;
  }
  return EpithermalShape{.alpha = *alpha, .cutoff = *cutoff, .cutoffWidth = *cutoffWidth};
}

std::string refusedValue(std::string_view option, std::string_view value,
                         std::string_view expected) {
  return "Ungültiger Wert für " + std::string(option) + ": »" + std::string(value) +
         "« (erwartet: " + std::string(expected) + ")";
}
