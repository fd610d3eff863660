#pragma once

#include <string>
#include <string_view>

#include "fit/classic/chi_square_minimum.h"

// German notes on a minimum, shared by the result table and the plot.

// "" for an interior minimum; otherwise where the minimum lies, e.g.
// "Minimum am unteren Rand"; Latin-1 letters only, so that a Latin-1
// terminal can show it.
std::string_view minimumPlaceNote(MinimumPlace place);

// The one-sigma interval around minimum.temperature as "-2.95 / +3.02 K";
// a side whose rise of 1 lies outside the curve reads "?" (e.g. "? / +3.02 K").
std::string sigmaIntervalText(const ChiSquareMinimum& minimum, int decimals);

// Distance below and above minimum.temperature to the one-sigma bounds.
double sigmaBelow(const ChiSquareMinimum& minimum);
double sigmaAbove(const ChiSquareMinimum& minimum);
