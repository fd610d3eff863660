/*
 * Turns a ChiSquareMinimum into German text: a note on where the minimum lies, and the one-sigma
 * interval as distances from the minimum temperature down to its lower bound and up to its upper
 * bound, with "?" for a bound the curve never reached.
 */
#include "fit/classic/minimum_text.h"

#include "workspace/number_format.h"

std::string_view minimumPlaceNote(MinimumPlace place) {
  switch (place) {
    case MinimumPlace::Interior:
      return "";
    case MinimumPlace::LowerEdge:
      return "Minimum am unteren Rand";
    case MinimumPlace::UpperEdge:
      return "Minimum am oberen Rand";
    case MinimumPlace::None:
      break;
  }
  // None breaks out of the switch to this note, as does any value the switch does not name.
  return "kein endlicher chi²-Wert";
}

double sigmaBelow(const ChiSquareMinimum& minimum) {
  return minimum.temperature - minimum.lower.temperature;
}

double sigmaAbove(const ChiSquareMinimum& minimum) {
  return minimum.upper.temperature - minimum.temperature;
}

// Example: minimum 300 K, lower bound reached at 297.05 K, upper not reached, decimals 2 gives
// "-2.95 / ? K".
std::string sigmaIntervalText(const ChiSquareMinimum& minimum, int decimals) {
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about
  // a literal prepended to a std::string.
  std::string text = minimum.lower.reached ? "-" : "?";
  if (minimum.lower.reached) {
    text += formatFixed(sigmaBelow(minimum), decimals);
  }
  text += minimum.upper.reached ? " / +" : " / ?";
  if (minimum.upper.reached) {
    text += formatFixed(sigmaAbove(minimum), decimals);
  }
  text += " K";
  return text;
}
