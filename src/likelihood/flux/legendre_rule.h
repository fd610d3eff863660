#pragma once

#include <array>
#include <boost/math/quadrature/gauss.hpp>
#include <cstddef>

// A Gauss-Legendre rule of an even number of points on [-1, 1], nodes
// ascending, for sums that walk all of its nodes in order. Boost keeps the
// rule's non-negative half; the other half mirrors it.
template <std::size_t points>
struct LegendreRule {
  std::array<double, points> nodes, weights;
};

template <std::size_t points>
LegendreRule<points> legendreRule() {
  using Rule = boost::math::quadrature::gauss<double, points>;
  static_assert(points % 2 == 0);
  LegendreRule<points> rule{};
  constexpr std::size_t kHalf = points / 2;
  for (std::size_t i = 0; i < kHalf; ++i) {
    rule.nodes[kHalf - 1 - i] = -Rule::abscissa()[i];
    rule.nodes[kHalf + i] = Rule::abscissa()[i];
    rule.weights[kHalf - 1 - i] = Rule::weights()[i];
    rule.weights[kHalf + i] = Rule::weights()[i];
  }
  return rule;
}
