/*
 * Turns a cell value into the text of the table and CSV and into its JSON value, so both show the
 * same number. CellValue's alternatives are tested in order: string, integer, then ShownDecimal.
 * fixedCell, distanceCell and integerCell build the values the columns return, and fixedCell is
 * where a non-finite real becomes an absent value.
 */
#include "fit/report/formats/result_cell.h"

#include <cmath>

#include "workspace/number_format.h"

std::string valueText(const CellValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    return *text;
  }
  if (const auto* whole = std::get_if<std::int64_t>(&value)) {
    return formatInteger(*whole);
  }
  // After the two get_if tests only ShownDecimal remains, so std::get cannot throw here.
  const ShownDecimal& real = std::get<ShownDecimal>(value);
  return real.trimmed ? formatFixedTrimmed(real.value, real.decimals)
                      : formatFixed(real.value, real.decimals);
}

std::string cellText(const std::optional<CellValue>& value, std::string_view missing) {
  return value ? valueText(*value) : std::string(missing);
}

nlohmann::ordered_json valueJson(const CellValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    return *text;
  }
  if (const auto* whole = std::get_if<std::int64_t>(&value)) {
    return *whole;
  }
  const ShownDecimal& real = std::get<ShownDecimal>(value);
  // fixedValue gives the number that the text with these decimals shows, so JSON and CSV agree to
  // the last digit instead of JSON carrying the raw double.
  const double shown = fixedValue(real.value, real.decimals);
  if (real.decimals == 0) {
    return static_cast<std::int64_t>(shown);  // the text has no point
  }
  return shown;
}

std::optional<CellValue> fixedCell(double value, int decimals) {
  if (!std::isfinite(value)) {
    return std::nullopt;
  }
  return ShownDecimal{value, decimals};
}

std::optional<CellValue> distanceCell(const std::optional<double>& bound, double value,
                                      int decimals) {
  // The distance is absolute. A lower bound of 3.0 and an upper bound of 8.0 around a value of 5.5
  // both give 2.5; the column's heading carries the sign.
  return bound ? fixedCell(std::abs(*bound - value), decimals) : std::nullopt;
}

std::optional<CellValue> integerCell(std::int64_t value) { return value; }
