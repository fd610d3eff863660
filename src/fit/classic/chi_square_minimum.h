#pragma once

#include <cstdint>
#include <optional>
#include <span>

// Where the lowest chi-square of a curve lies.
enum class MinimumPlace {
  None,       // the curve has no finite value at all
  Interior,   // both neighbours hold finite values: the minimum is refined
  LowerEdge,  // first point of its stretch (grid start, or after a point without a value)
  UpperEdge,  // last point of its stretch (grid end, or before a point without a value)
};

// One side of the one-sigma interval: the temperature where chi-square has
// risen by 1 above the minimum, if the curve gets there.
struct SigmaBound {
  bool reached = false;      // false: the rise of 1 does not happen inside the stretch
  double temperature = 0.0;  // kelvin; meaningful only when reached
};

// The minimum of a chi-square curve and the temperature's one-sigma interval.
struct ChiSquareMinimum {
  MinimumPlace place = MinimumPlace::None;
  std::int32_t bestIndex = -1;   // index into the curve of the lowest finite value
  double bestTemperature = 0.0;  // that grid temperature, kelvin
  double bestChiSquare = 0.0;    // the value there, exactly as the scan stored it
  double temperature = 0.0;      // refined temperature (Interior), else bestTemperature
  // Chi-square at temperature: the parabola's vertex, else bestChiSquare.
  double minimumChiSquare = 0.0;
  // Interior only: the parabola is minimumChiSquare + curvature (T - temperature)^2,
  // curvature > 0 in 1/K^2. 0 for an edge minimum.
  double curvature = 0.0;
  SigmaBound lower;  // below temperature
  SigmaBound upper;  // above temperature
};

// Finds the minimum of the chi-square curve chiSquare[k] over temperatures[k]
// (both indexed from 0 and of the same length; temperatures strictly
// increasing) and the temperatures where it has risen by 1.
//
// Only finite values belong to the curve: a not-a-number (a grid point
// without a model) or an infinity (a channel with error 0) splits it, and the
// minimum is looked for among all finite values, the first of equal ones
// winning. The stretch of consecutive finite values around the minimum is the
// curve that is analysed; its ends count like the ends of the grid.
//
// Interior minimum: the parabola through the minimum and its two neighbours
// gives the refined temperature (its vertex) and the refined minimum (its
// value there). The level minimumChiSquare + 1 is then looked for on each
// side. Where a neighbour already lies at or above that level, the crossing
// lies within the parabola's three points and is taken from the parabola
// (vertex -/+ 1/sqrt(curvature)); a chord between grid points would put it
// too near the minimum when the curve is steep on the scale of the grid.
// Further out the crossing is interpolated linearly between the last grid
// point below the level and the first one at or above it.
//
// Edge minimum: neither refined nor given an interval. The curve is still
// falling where it ends, so its minimum lies outside the scanned range: a
// vertex there, or a rise of 1 above a value that is not the minimum, would
// be made up. Both sides count as not reached.
ChiSquareMinimum findChiSquareMinimum(std::span<const float> temperatures,
                                      std::span<const float> chiSquare);

// Degrees of freedom of a fit over channels 1 .. fittedChannels with one
// free parameter, the temperature. Model and spectrum are both normalised to
// a sum of 1 beforehand, so no amplitude is fitted. Never below 0.
std::int32_t degreesOfFreedom(std::int32_t fittedChannels);

// chiSquare / degreesOfFreedom, or nothing when there is no degree of freedom.
std::optional<double> chiSquarePerDegree(double chiSquare, std::int32_t degreesOfFreedom);
