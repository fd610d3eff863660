#include "likelihood/opening_flux.h"

#include <algorithm>
#include <array>
#include <boost/math/quadrature/gauss.hpp>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

// Terms of the moment series tried at an edge before its channel is
// integrated instead: beyond them the opening is too wide for the flux's
// local scale there (the steep rise before a peak, or the reach itself).
constexpr int kMostOpeningTerms = 20;
// The series at flight time x converges only for an opening narrower than x
// (the cumulative flux is analytic but for t = 0); from twice the reach its
// terms fall at least as (W / x)^2 = 1/4.
constexpr double kSeriesReach = 2.0;
// A term under this share of the channel's fraction ends the series.
constexpr double kTermTolerance = 1e-10;
// On the rise before a peak the shares are tiny; a term under this part of
// the largest share (times kTermTolerance) ends it there.
constexpr double kLargestShareFloor = 1e-3;
// Where exp(-u) underflows in double.
constexpr double kUnderflowExponent = 800.0;

// Derivative n of the flux f(t) = 2 a^2 t^-5 exp(-a/t^2) is
// 2 a^2 t^-(5+n) Q_n(u) exp(-u) with u = a / t^2 and the polynomial
//   Q_0 = 1,  Q_(n+1)(u) = (2u - 5 - n) Q_n(u) - 2u Q_n'(u),
// whose coefficients depend on n alone. Coefficient i of Q_n at [n][i].
constexpr int kMostDerivative = 2 * kMostOpeningTerms;

using Polynomials = std::array<std::vector<double>, kMostDerivative + 1>;

Polynomials fluxDerivativePolynomials() {
  Polynomials q;
  q[0] = {1.0};
  for (int n = 0; n < kMostDerivative; ++n) {
    const std::vector<double>& p = q[static_cast<std::size_t>(n)];
    std::vector<double> next(p.size() + 1, 0.0);
    for (std::size_t i = 0; i < p.size(); ++i) {
      const double degree = static_cast<double>(i);
      next[i] += -(5.0 + n + 2.0 * degree) * p[i];
      next[i + 1] += 2.0 * p[i];
    }
    q[static_cast<std::size_t>(n) + 1] = std::move(next);
  }
  return q;
}

const Polynomials& polynomials() {
  static const Polynomials q = fluxDerivativePolynomials();
  return q;
}

// A polynomial's value, its derivative, and the sum of its terms' magnitudes
// (what its rounding scales with) at u >= 0, by Horner's rule.
struct PolynomialValue {
  double value, slope, magnitude;
};

PolynomialValue evaluate(const std::vector<double>& coefficients, double u) {
  PolynomialValue result{0.0, 0.0, 0.0};
  for (std::size_t i = coefficients.size(); i-- > 0;) {
    result.slope = result.slope * u + result.value;
    result.value = result.value * u + coefficients[i];
    result.magnitude = result.magnitude * u + std::abs(coefficients[i]);
  }
  return result;
}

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
EdgeSeries edgeSeries(double timeScale, double x, double reach, double dwell, double tolerance) {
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
  const double ratio = (reach / x) * (reach / x);
  const Polynomials& q = polynomials();
  double power = 1.0;
  double rounding = 0.0;
  for (int j = 1; j <= kMostOpeningTerms; ++j) {
    power *= ratio;
    const double factor = kMomentFactors[static_cast<std::size_t>(j)] * power * weight;
    const PolynomialValue odd = evaluate(q[static_cast<std::size_t>(2 * j - 1)], u);
    const PolynomialValue even = evaluate(q[static_cast<std::size_t>(2 * j)], u);
    const double term = factor * odd.value;
    // d(u^2 e^-u Q)/d ln T = -u^2 e^-u (2Q + u Q' - u Q).
    const double termPerT = -factor * (2.0 * odd.value + u * (odd.slope - odd.value));
    // d F^(2j)(x) / dx = f^(2j)(x) = 2 u^2 e^-u Q_2j(u) x^-(2j+1).
    const double termPerOffset = -dwell * factor * even.value / x;
    sum.value += term;
    sum.perLogTemperature += termPerT;
    sum.perTimeOffset += termPerOffset;
    rounding += factor * (odd.magnitude + u * (odd.magnitude + std::abs(odd.slope)));
    if (std::abs(term) + std::abs(termPerT) + std::abs(termPerOffset) <= tolerance) {
      sum.converged = 64.0 * std::numeric_limits<double>::epsilon() * rounding <= tolerance;
      return sum;
    }
  }
  sum.converged = false;
  return sum;
}

// Over either half of the triangle, pieces no longer than this many dwell
// times, each by one Gauss-Legendre rule: the windows' fractions change on
// the scale of a channel.
constexpr double kPieceChannels = 0.5;
using PieceRule = boost::math::quadrature::gauss<double, 10>;

// u^2 e^-u at flight time t: d F / d ln T there; 0 before time zero.
double logTemperatureWeight(double timeScale, double t) {
  if (!(t > 0.0)) {
    return 0.0;
  }
  const double u = timeScale / (t * t);
  return u < kUnderflowExponent ? u * u * std::exp(-u) : 0.0;
}

struct ChannelShare {
  double value = 0.0, perLogTemperature = 0.0, perTimeOffset = 0.0;
};

// The share of the window [early, late] averaged over the triangle of start
// times s by quadrature: the fraction between early - s and late - s, and
// its derivatives from the flux and its ln T weight at the shifted edges.
ChannelShare integratedShare(double timeScale, double early, double late, double reach,
                             double dwell) {
  ChannelShare share;
  const auto add = [&](double s, double weight) {
    const double from = early - s;
    const double to = late - s;
    share.value += weight * fluxFractionBetween(timeScale, from, to);
    const double lateWeight = logTemperatureWeight(timeScale, to);
    const double earlyWeight = logTemperatureWeight(timeScale, from);
    share.perLogTemperature += weight * (lateWeight - earlyWeight);
    const double lateDensity = to > 0.0 ? 2.0 * lateWeight / to : 0.0;
    const double earlyDensity = from > 0.0 ? 2.0 * earlyWeight / from : 0.0;
    share.perTimeOffset -= weight * dwell * (lateDensity - earlyDensity);
  };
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
        const double weight =
            0.5 * length * weights[i] * (reach - distance) / (reach * reach);
        add(distance, weight);
        add(-distance, weight);
      }
    }
  }
  return share;
}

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
  // The flux density at x times a dwell time: about the share of a channel
  // there, the scale the series' terms are measured against.
  const auto tolerance = [&](double x) {
    const double density = x > 0.0 ? 2.0 * logTemperatureWeight(timeScale, x) / x : 0.0;
    return kTermTolerance * (density * dwell + floor);
  };
  double early = (0.5 - lag) * dwell;
  EdgeSeries earlySeries = edgeSeries(timeScale, early, reach, dwell, tolerance(early));
  for (std::size_t k = 0; k < fractions.size(); ++k) {
    const double late = (static_cast<double>(k) + 1.5 - lag) * dwell;
    const EdgeSeries lateSeries = edgeSeries(timeScale, late, reach, dwell, tolerance(late));
    if (early >= kSeriesReach * reach && earlySeries.converged && lateSeries.converged) {
      fractions[k] += lateSeries.value - earlySeries.value;
      if (!perLogTemperature.empty()) {
        perLogTemperature[k] += lateSeries.perLogTemperature - earlySeries.perLogTemperature;
      }
      if (!perTimeOffset.empty()) {
        perTimeOffset[k] += lateSeries.perTimeOffset - earlySeries.perTimeOffset;
      }
    } else {
      const ChannelShare share = integratedShare(timeScale, early, late, reach, dwell);
      fractions[k] = share.value;
      if (!perLogTemperature.empty()) {
        perLogTemperature[k] = share.perLogTemperature;
      }
      if (!perTimeOffset.empty()) {
        perTimeOffset[k] = share.perTimeOffset;
      }
    }
    early = late;
    earlySeries = lateSeries;
  }
}
