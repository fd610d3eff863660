#include "fit/classic/chi_square_minimum.h"

#include <cmath>
#include <cstddef>

namespace {

// The rise of chi-square above its minimum that bounds the one-sigma interval
// of a single fitted parameter.
constexpr double kOneSigmaRise = 1.0;

// The parabola through three points (x0 < x1 < x2), kept in vertex form
// y = vertexValue + curvature * (x - vertexPosition)^2.
struct Parabola {
  double vertexPosition;
  double vertexValue;
  double curvature;
};

Parabola parabolaThrough(double x0, double y0, double x1, double y1, double x2, double y2) {
  // Newton form y0 + slope01 (x - x0) + curvature (x - x0)(x - x1).
  const double slope01 = (y1 - y0) / (x1 - x0);
  const double slope12 = (y2 - y1) / (x2 - x1);
  const double curvature = (slope12 - slope01) / (x2 - x0);
  const double vertex = 0.5 * (x0 + x1) - slope01 / (2.0 * curvature);
  const double value = y0 + slope01 * (vertex - x0) + curvature * (vertex - x0) * (vertex - x1);
  return {vertex, value, curvature};
}

// The first and last index of the run of finite values that contains index.
struct Stretch {
  std::size_t first;
  std::size_t last;
};

Stretch finiteStretchAround(std::span<const float> values, std::size_t index) {
  Stretch stretch{index, index};
  while (stretch.first > 0 && std::isfinite(values[stretch.first - 1])) {
    --stretch.first;
  }
  while (stretch.last + 1 < values.size() && std::isfinite(values[stretch.last + 1])) {
    ++stretch.last;
  }
  return stretch;
}

// Walks from index from (whose value lies below level) one grid point at a
// time in direction (+1 or -1) and interpolates linearly where the curve
// first reaches level. Not reached when the stretch ends first.
SigmaBound linearCrossing(std::span<const float> temperatures, std::span<const float> chiSquare,
                          Stretch stretch, std::size_t from, int direction, double level) {
  std::size_t below = from;
  while (direction > 0 ? below < stretch.last : below > stretch.first) {
    const std::size_t next = direction > 0 ? below + 1 : below - 1;
    const double nextValue = chiSquare[next];
    if (nextValue >= level) {
      const double belowValue = chiSquare[below];
      const double fraction = (level - belowValue) / (nextValue - belowValue);
      const double t0 = temperatures[below];
      return {true, t0 + fraction * (temperatures[next] - t0)};
    }
    below = next;
  }
  return {};
}

}  // namespace

ChiSquareMinimum findChiSquareMinimum(std::span<const float> temperatures,
                                      std::span<const float> chiSquare) {
  ChiSquareMinimum result;
  const std::size_t count =
      chiSquare.size() < temperatures.size() ? chiSquare.size() : temperatures.size();
  std::size_t best = count;
  for (std::size_t k = 0; k < count; ++k) {
    if (std::isfinite(chiSquare[k]) && (best == count || chiSquare[k] < chiSquare[best])) {
      best = k;
    }
  }
  if (best == count) {
    return result;
  }

  temperatures = temperatures.first(count);
  chiSquare = chiSquare.first(count);
  const Stretch stretch = finiteStretchAround(chiSquare, best);
  result.bestIndex = static_cast<std::int32_t>(best);
  result.bestTemperature = temperatures[best];
  result.bestChiSquare = chiSquare[best];
  result.temperature = result.bestTemperature;
  result.minimumChiSquare = result.bestChiSquare;

  if (best == stretch.first) {
    result.place = MinimumPlace::LowerEdge;
    return result;
  }
  if (best == stretch.last) {
    result.place = MinimumPlace::UpperEdge;
    return result;
  }

  // The left neighbour lies strictly above the first lowest value and the
  // right one not below it, so the curvature is positive.
  result.place = MinimumPlace::Interior;
  const Parabola parabola =
      parabolaThrough(temperatures[best - 1], chiSquare[best - 1], temperatures[best],
                      chiSquare[best], temperatures[best + 1], chiSquare[best + 1]);
  result.temperature = parabola.vertexPosition;
  result.minimumChiSquare = parabola.vertexValue;
  result.curvature = parabola.curvature;
  const double level = parabola.vertexValue + kOneSigmaRise;
  const double halfWidth = std::sqrt(kOneSigmaRise / parabola.curvature);

  if (chiSquare[best - 1] >= level) {
    result.lower = {true, parabola.vertexPosition - halfWidth};
  } else {
    result.lower = linearCrossing(temperatures, chiSquare, stretch, best - 1, -1, level);
  }
  if (chiSquare[best + 1] >= level) {
    result.upper = {true, parabola.vertexPosition + halfWidth};
  } else {
    result.upper = linearCrossing(temperatures, chiSquare, stretch, best + 1, +1, level);
  }
  return result;
}

std::int32_t degreesOfFreedom(std::int32_t fittedChannels) {
  return fittedChannels > 1 ? fittedChannels - 1 : 0;
}

std::optional<double> chiSquarePerDegree(double chiSquare, std::int32_t degreesOfFreedom) {
  if (degreesOfFreedom <= 0) {
    return std::nullopt;
  }
  return chiSquare / degreesOfFreedom;
}
