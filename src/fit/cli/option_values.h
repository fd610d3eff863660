#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "likelihood/terms/epithermal_term.h"
#include "spectrum/spectrum_preparation.h"

// Values of command-line options, read with the program's own number reader
// (the syntax of the dialogue's answers: decimal point whatever the locale,
// +INF/-NAN words). A value must be the whole text: no blanks, nothing left.

std::optional<float> parseReal(std::string_view text);
std::optional<std::int32_t> parseInteger(std::string_view text);

// A real that parseReal takes, in double precision as its decimal text
// says, for a check against a bound written in decimal ("0.02" is not below
// 0.02); the words INF and NAN, and values beyond double, as parseReal has them.
std::optional<double> parseExactReal(std::string_view text);

// "LO:HI", two integers: channels lo .. hi of the loaded spectrum.
std::optional<BackgroundRange> parseChannelRange(std::string_view text);

// A temperature grid as typed: "START:STEP:STEPS", two reals and an integer.
struct GridText {
  float start;
  float step;
  std::int32_t steps;
};
std::optional<GridText> parseGrid(std::string_view text);

// An epithermal shape as typed: "ALPHA:L1:L2", three reals (lambda1 and
// lambda2 in Angstrom) as parseExactReal reads them, not yet checked
// against their ranges nor rounded as the program reads reals.
std::optional<EpithermalShape> parseEpithermalShape(std::string_view text);

// "Ungültiger Wert für OPTION: »VALUE« (erwartet: EXPECTED)": the German
// reason a value is refused, option named as the user gave it.
std::string refusedValue(std::string_view option, std::string_view value,
                         std::string_view expected);
