#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fit/classic/chi_square_minimum.h"
#include "fit/spectrum_axis.h"

// What the picture of one classic fit shows.
struct ClassicPlotInput {
  std::string_view title;          // printed on top, e.g. the file name
  std::span<const float> counts;   // prepared spectrum, channel i at index i
  std::span<const float> errors;   // its errors, same indexing
  std::span<const float> model;    // model at the fitted temperature, same indexing
  std::int32_t fitEndChannel = 0;  // last fitted channel; the three spans hold at least this + 1
  // Channels cut before the prepared spectrum: index i is the file's channel
  // channelZero + i, and the channel axis numbers it so.
  std::int32_t channelZero = 0;
  // The spectrum's axis; channel i flew i * dwellTime, as the model places it.
  SpectrumAxisKind axis = SpectrumAxisKind::Channel;
  double dwellTime = 0.0;   // seconds per channel
  double flightPath = 0.0;  // metres
  // The spectrum on a logarithmic axis, values of 0 and below (the
  // background subtracted leaves many) on its floor.
  bool logarithmicCounts = false;
  std::span<const float> temperatures;  // scan grid, kelvin, strictly increasing
  std::span<const float> chiSquare;     // chi-square at each grid temperature
  ChiSquareMinimum minimum;             // found on that curve
};

// The size of the picture in user units, which are pixels at its natural size.
inline constexpr double kClassicPlotWidth = 900.0;
inline constexpr double kClassicPlotHeight = 860.0;

// A self-contained SVG picture: on top the prepared spectrum (channels 1 up
// to shownChannels) with error bars
// and the model over it, captioned in the units of its axis; below, on the
// left the whole chi-square curve as its rise above the minimum on a
// logarithmic axis, with the minimum and the one-sigma interval marked; on
// the right the neighbourhood of the minimum: for an interior minimum with
// the parabola and the level minimum + 1, for an edge minimum the grid points
// beside it, scaled to them, and no parabola. Non-finite values are left out
// of every line.
std::string renderClassicPlot(const ClassicPlotInput& input);
