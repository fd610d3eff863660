#include "likelihood/opening_flux.h"

#include <algorithm>
#include <array>
#include <boost/math/quadrature/gauss.hpp>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {

// Terms of the moment series tried at an edge before its channel is
// integrated instead: beyond them the opening is too wide for the flux's
// local scale there (the steep rise before a peak, or the reach itself).
constexpr int kMostOpeningTerms = 20;
// The series at flight time x converges only for an opening narrower than x
// (the cumulative flux is analytic but for t = 0); from twice the reach its
// terms fall at least as (W / x)^2 = 1/4.
constexpr double kSeriesReach = 2.0;
// A term under this share of the channel's fraction ends the series: from
// there the terms fall by about (W / x)^2 each behind the peak and as
// 1 / (2j)! before it, so what is left lies well under the last term, and
// both edges' remainders under the 1e-7 the fractions promise.
constexpr double kTermTolerance = 1e-8;
// On the rise before a peak the shares are tiny; a term under this part of
// the largest share (times kTermTolerance) ends it there.
constexpr double kLargestShareFloor = 1e-3;
// Where exp(-u) underflows in double.
constexpr double kUnderflowExponent = 800.0;

// Derivative n of the flux f(t) = 2 a^2 t^-5 exp(-a/t^2) is
// 2 a^2 t^-(5+n) Q_n(u) exp(-u) with u = a / t^2 and a polynomial Q_n. Since
// t^3 f' = (2a - 5 t^2) f, differentiating that n times (Leibniz) gives
//   Q_(n+1) = (2u - 5 - 3n) Q_n - n (3n + 7) Q_(n-1) - n (n-1) (n+3) Q_(n-2),
// Q_0 = 1: each further derivative costs a few operations, not a polynomial.
// The same recurrence in magnitudes bounds how far rounding can have grown.
class FluxDerivatives {
 public:
  explicit FluxDerivatives(double u) : u_(u) {}
  int order() const { return n_; }
  double value() const { return q_[0]; }
  double bound() const { return m_[0]; }
  // From Q_n to Q_(n+1).
  void next() {
    const double n = n_;
    const double a = 2.0 * u_ - 5.0 - 3.0 * n;
    const double b = n * (3.0 * n + 7.0);
    const double c = n * (n - 1.0) * (n + 3.0);
    const double q = a * q_[0] - b * q_[1] - c * q_[2];
    const double m = std::abs(a) * m_[0] + b * m_[1] + c * m_[2];
    q_ = {q, q_[0], q_[1]};
    m_ = {m, m_[0], m_[1]};
    ++n_;
  }

 private:
  double u_;
  int n_ = 0;
  std::array<double, 3> q_{1.0, 0.0, 0.0};  // Q_n, Q_(n-1), Q_(n-2)
  std::array<double, 3> m_{1.0, 0.0, 0.0};  // their magnitude bounds
};

// The triangle's moment m_2j / (2j)! per W^2j: m_2j = 2 W^2j / ((2j+1)(2j+2)).
std::array<double, kMostOpeningTerms + 1> momentFactors() {
  std::array<double, kMostOpeningTerms + 1> factors{};
  double factorial = 1.0;
  for (int j = 1; j <= kMostOpeningTerms; ++j) {
    factorial *= (2.0 * j - 1.0) * (2.0 * j);
    factors[static_cast<std::size_t>(j)] = 2.0 / ((2.0 * j + 1.0) * (2.0 * j + 2.0) * factorial);
  }
  return factors;
}

const std::array<double, kMostOpeningTerms + 1> kMomentFactors = momentFactors();

// What the opening adds at one channel edge x to the cumulative flux F:
// the sum over j >= 1 of m_2j / (2j)! F^(2j)(x), and its derivatives by ln T
// and by the offset; not converged where the series would need more terms
// or lose its digits to rounding.
struct EdgeSeries {
  double value = 0.0, perLogTemperature = 0.0, perTimeOffset = 0.0;
  bool converged = true;
};

// F^(2j)(x) = f^(2j-1)(x) = 2 u^2 e^-u Q_(2j-1)(u) x^-2j, and since a only
// enters through u (d u / d ln T = -u) and moving the offset by a channel
// moves x by -dwell, every term is closed form.
// The terms are measured against the flux density at x times a dwell time,
// about a channel's share there, plus floor (absolute).
EdgeSeries edgeSeries(double timeScale, double x, double reach, double dwell, double floor) {
  EdgeSeries sum;
  if (!(x > 0.0)) {
    sum.converged = false;
    return sum;
  }
  const double u = timeScale / (x * x);
  if (!(u < kUnderflowExponent)) {
    return sum;  // nothing has arrived yet, nor will within the reach
  }
  const double weight = 2.0 * u * u * std::exp(-u);  // 2 u^2 e^-u
  const double tolerance = kTermTolerance * (weight / x * dwell + floor);
  const double ratio = (reach / x) * (reach / x);
  FluxDerivatives derivatives(u);
  double power = 1.0;
  double rounding = 0.0;
  for (int j = 1; j <= kMostOpeningTerms; ++j) {
    power *= ratio;
    const double factor = kMomentFactors[static_cast<std::size_t>(j)] * power * weight;
    while (derivatives.order() < 2 * j - 1) {
      derivatives.next();
    }
    const double odd = derivatives.value();  // Q_(2j-1)
    const double oddBound = derivatives.bound();
    derivatives.next();
    const double even = derivatives.value();  // Q_2j
    const double term = factor * odd;
    // d(u^2 e^-u Q)/d ln T = -u^2 e^-u (2Q + u Q' - u Q), and from the
    // derivative of f^(n) by t, u Q_n' = ((2u - 5 - n) Q_n - Q_(n+1)) / 2.
    const double slope = 0.5 * ((2.0 * u - 5.0 - (2.0 * j - 1.0)) * odd - even);
    const double termPerT = -factor * (2.0 * odd + slope - u * odd);
    // d F^(2j)(x) / dx = f^(2j)(x) = 2 u^2 e^-u Q_2j(u) x^-(2j+1).
    const double termPerOffset = -dwell * factor * even / x;
    sum.value += term;
    sum.perLogTemperature += termPerT;
    sum.perTimeOffset += termPerOffset;
    rounding += factor * (oddBound * (3.0 + 2.0 * u + 2.0 * j) + derivatives.bound());
    if (std::abs(term) + std::abs(termPerT) + std::abs(termPerOffset) <= tolerance) {
      sum.converged = 64.0 * std::numeric_limits<double>::epsilon() * rounding <= tolerance;
      return sum;
    }
  }
  sum.converged = false;
  return sum;
}

// Over either half of the triangle, pieces no longer than a dwell time,
// each by one Gauss-Legendre rule: near time zero the cumulative flux
// changes on the scale of a channel or slower.
constexpr double kPieceChannels = 1.0;
using PieceRule = boost::math::quadrature::gauss<double, 8>;

// The cumulative flux seen through the opening at an edge x, H(x), the
// triangle's average over start times s of F(x - s), with its derivatives by
// ln T and by the offset. A channel's share is H(late) - H(early); formed so
// only near time zero, where the shares are not far smaller than H.
struct OpenedEdge {
  double value = 0.0, perLogTemperature = 0.0, perTimeOffset = 0.0;
};

OpenedEdge integratedEdge(double timeScale, double x, double reach, double dwell) {
  OpenedEdge edge;
  // F(t) = (1 + u) e^-u, dF / d ln T = u^2 e^-u, dF / dt = 2 u^2 e^-u / t,
  // one exponential for the three.
  const auto add = [&](double s, double weight) {
    const double t = x - s;
    if (!(t > 0.0)) {
      return;
    }
    const double u = timeScale / (t * t);
    if (!(u < kUnderflowExponent)) {
      return;
    }
    const double decay = std::exp(-u);
    edge.value += weight * (1.0 + u) * decay;
    edge.perLogTemperature += weight * u * u * decay;
    edge.perTimeOffset -= weight * dwell * 2.0 * u * u * decay / t;
  };
  if (!(x + reach > 0.0)) {
    return edge;
  }
  // Boost keeps the rule's non-negative nodes; the others mirror them.
  const auto& abscissa = PieceRule::abscissa();
  const auto& weights = PieceRule::weights();
  const int pieces = std::max(1, static_cast<int>(std::ceil(reach / (kPieceChannels * dwell))));
  const double length = reach / pieces;
  for (int piece = 0; piece < pieces; ++piece) {
    const double middle = (piece + 0.5) * length;  // distance from the centre
    for (std::size_t i = 0; i < abscissa.size(); ++i) {
      for (const double side : {-1.0, 1.0}) {
        if (side < 0.0 && abscissa[i] == 0.0) {
          continue;
        }
        const double distance = middle + side * 0.5 * length * abscissa[i];
        // The triangle's density (reach - distance) / reach^2 on either side.
        const double weight = 0.5 * length * weights[i] * (reach - distance) / (reach * reach);
        add(distance, weight);
        add(-distance, weight);
      }
    }
  }
  return edge;
}

// One channel edge: its series, and H there by quadrature once a channel
// beside it needs that.
struct Edge {
  double x;
  EdgeSeries series;
  bool integrated = false;
  OpenedEdge opened;
};

}  // namespace

void channelFluxFractionsThroughOpening(double temperature, double timeOffset,
                                        ChannelTiming timing, double openingTime,
                                        std::span<double> fractions,
                                        std::span<double> perLogTemperature,
                                        std::span<double> perTimeOffset) {
  channelFluxFractions(temperature, timeOffset, timing, fractions, perLogTemperature,
                       perTimeOffset);
  if (!(openingTime > 0.0) || fractions.empty()) {
    return;
  }
  const double timeScale = maxwellianTimeScale(temperature, timing.flightPath);
  const double dwell = timing.dwellTime;
  const double reach = openingTime;
  const double lag = timeOffset - timing.channelShift;  // as channelFluxFractions
  const double largest = *std::max_element(fractions.begin(), fractions.end());
  const double floor = kLargestShareFloor * largest;
  const auto edgeAt = [&](double x) {
    return Edge{x, edgeSeries(timeScale, x, reach, dwell, floor), false, {}};
  };
  const auto opened = [&](Edge& edge) -> const OpenedEdge& {
    if (!edge.integrated) {
      edge.opened = integratedEdge(timeScale, edge.x, reach, dwell);
      edge.integrated = true;
    }
    return edge.opened;
  };
  Edge early = edgeAt((0.5 - lag) * dwell);
  for (std::size_t k = 0; k < fractions.size(); ++k) {
    Edge late = edgeAt((static_cast<double>(k) + 1.5 - lag) * dwell);
    if (early.x >= kSeriesReach * reach && early.series.converged && late.series.converged) {
      fractions[k] += late.series.value - early.series.value;
      if (!perLogTemperature.empty()) {
        perLogTemperature[k] += late.series.perLogTemperature - early.series.perLogTemperature;
      }
      if (!perTimeOffset.empty()) {
        perTimeOffset[k] += late.series.perTimeOffset - early.series.perTimeOffset;
      }
    } else {
      const OpenedEdge& from = opened(early);
      const OpenedEdge& to = opened(late);
      fractions[k] = to.value - from.value;
      if (!perLogTemperature.empty()) {
        perLogTemperature[k] = to.perLogTemperature - from.perLogTemperature;
      }
      if (!perTimeOffset.empty()) {
        perTimeOffset[k] = to.perTimeOffset - from.perTimeOffset;
      }
    }
    early = late;
  }
}
