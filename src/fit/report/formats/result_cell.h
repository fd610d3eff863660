#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The value of one file in one column of the results, and the text and JSON
// that show it: every format shows the same numbers.

enum class CellKind { Text, Number };

// A real shown with a fixed number of decimals, or at most that many
// (trimmed: a setting as a person would type it, "0.3" or "0.0000025").
struct ShownDecimal {
  double value;  // finite
  int decimals;
  bool trimmed = false;
};

// The value of a column for one file: a text, an integer or a real.
using CellValue = std::variant<std::string, std::int64_t, ShownDecimal>;

// As the table and CSV show it.
std::string valueText(const CellValue& value);

// valueText, or missing where there is no value.
std::string cellText(const std::optional<CellValue>& value, std::string_view missing);

// As JSON holds it: the number the text shows, as a number.
nlohmann::ordered_json valueJson(const CellValue& value);

// value with decimals; none where it is not finite.
std::optional<CellValue> fixedCell(double value, int decimals);

// How far bound lies from value, with decimals; none without a bound.
std::optional<CellValue> distanceCell(const std::optional<double>& bound, double value,
                                      int decimals);

std::optional<CellValue> integerCell(std::int64_t value);
