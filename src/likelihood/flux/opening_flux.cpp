#include "likelihood/flux/opening_flux.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

#include "likelihood/flux/legendre_rule.h"

namespace {

// Terms of the moment series tried at an edge before its channel is
// integrated instead: beyond them the opening is too wide for the flux's
// local scale there (the steep rise before a peak, or the reach itself).
constexpr std::size_t kMostOpeningTerms = 20;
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
  explicit FluxDerivatives(double u) : a_(2.0 * u - 5.0) {}
  double value() const { return q_[0]; }
  double bound() const { return m_[0]; }
  // From Q_n to Q_(n+1). The coefficients step by differences, all whole
  // numbers and so exact: 2u - 5 - 3n falls by 3, n (3n + 7) rises by
  // 6n + 10, and n (n-1) (n+3) by n (3n + 7).
  void next() {
    const double q = a_ * q_[0] - b_ * q_[1] - c_ * q_[2];
    const double m = std::abs(a_) * m_[0] + b_ * m_[1] + c_ * m_[2];
    q_ = {q, q_[0], q_[1]};
    m_ = {m, m_[0], m_[1]};
    a_ -= 3.0;
    c_ += b_;
    b_ += step_;
    step_ += 6.0;
  }

 private:
  double a_;                                // 2u - 5 - 3n
  double b_ = 0.0;                          // n (3n + 7)
  double c_ = 0.0;                          // n (n-1) (n+3)
  double step_ = 10.0;                      // 6n + 10
  std::array<double, 3> q_{1.0, 0.0, 0.0};  // Q_n, Q_(n-1), Q_(n-2)
  std::array<double, 3> m_{1.0, 0.0, 0.0};  // their magnitude bounds
};

// The triangle's moment m_2j / (2j)! per W^2j: m_2j = 2 W^2j / ((2j+1)(2j+2)).
std::array<double, kMostOpeningTerms + 1> momentFactors() {
  std::array<double, kMostOpeningTerms + 1> factors{};
  double factorial = 1.0;
  for (std::size_t j = 1; j <= kMostOpeningTerms; ++j) {
    const double order = 2.0 * static_cast<double>(j);
    factorial *= (order - 1.0) * order;
    factors[j] = 2.0 / ((order + 1.0) * (order + 2.0) * factorial);
  }
  return factors;
}

const std::array<double, kMostOpeningTerms + 1> kMomentFactors = momentFactors();

// What the opening adds at one channel edge x to the counted cumulative flux
// C (C' = g = epsilon f): the sum over j >= 1 of m_2j / (2j)! C^(2j)(x), and
// its derivatives by ln T and by the offset; not converged where the series
// would need more terms or lose its digits to rounding.
struct EdgeSeries {
  double value = 0.0, perLogTemperature = 0.0, perTimeOffset = 0.0;
  bool converged = true;
};

// x^i epsilon^(i)(x), the efficiency's derivatives in the units the flux's
// carry: 1 alone for every neutron counted; lambda is linear in t, so the
// thin detector has two, and 1 - exp(missRate t) has all, each past the
// first the one before times missRate x.
struct ScaledEfficiency {
  double value, slope, step;
  std::size_t count;
};

constexpr ScaledEfficiency kEveryNeutronCounted{1.0, 0.0, 0.0, 1};

bool countsEveryNeutron(const CountingLaw& law) {
  return !(law.linearRate > 0.0) && !(law.missRate < 0.0);
}

// For a law that does not count every neutron.
ScaledEfficiency scaledEfficiency(const CountingLaw& law, double x) {
  if (law.linearRate > 0.0) {
    return {law.linearRate * x, law.linearRate * x, 0.0, 2};
  }
  const double exponent = law.missRate * x;
  return {-std::expm1(exponent), -exponent * std::exp(exponent), exponent,
          2 * kMostOpeningTerms + 1};
}

// C^(2j)(x) = g^(2j-1)(x) = sum over i of binomial(2j-1, i) epsilon^(i)
// f^(2j-1-i) (Leibniz) with f^(m)(x) = 2 u^2 e^-u Q_m(u) x^-(m+1); epsilon
// does not depend on T, a only enters through u (d u / d ln T = -u), and
// moving the offset by a channel moves x by -dwell, so every term is closed
// form. The terms are measured against the counted flux density at x times a
// dwell time, about a channel's share there, plus floor (absolute). Where
// every neutron counts, epsilon has no derivatives and the Leibniz sums
// their first term only, which the compiler then keeps apart. x > 0,
// inverse = 1 / x, u = a / x^2 and decay = e^-u.
template <bool kEfficiencyVaries>
EdgeSeries edgeSeries(double x, double inverse, double u, double decay, double reach, double dwell,
                      double floor, const CountingLaw& law) {
  EdgeSeries sum;
  const double weight = 2.0 * u * u * decay;  // 2 u^2 e^-u
  const ScaledEfficiency e = kEfficiencyVaries ? scaledEfficiency(law, x) : kEveryNeutronCounted;
  const double offsetScale = -dwell * inverse;
  const double tolerance = kTermTolerance * (-offsetScale * weight * e.value + floor);
  const double ratio = (reach * inverse) * (reach * inverse);
  // Q_m and its magnitude bound for m = 0 .. 2j as the series goes on.
  constexpr std::size_t kOrders = 2 * kMostOpeningTerms + 1;
  std::array<double, kOrders> q, bound;
  FluxDerivatives derivatives(u);
  q[0] = derivatives.value();
  bound[0] = derivatives.bound();
  double scale = weight;  // 2 u^2 e^-u (W / x)^2j
  double rounding = 0.0;
  // The rounding of the derivative by ln T grows with its factors 2u + 3 + 2j.
  double perTRounding = 3.0 + 2.0 * u;
  for (std::size_t j = 1; j <= kMostOpeningTerms; ++j) {
    const std::size_t odd = 2 * j - 1;
    for (const std::size_t order : {odd, odd + 1}) {
      derivatives.next();
      q[order] = derivatives.value();
      bound[order] = derivatives.bound();
    }
    perTRounding += 2.0;
    // Leibniz over the efficiency's derivatives for C^(2j) (order 2j - 1)
    // and C^(2j+1) (order 2j), with the rounding's magnitudes. By ln T,
    // d(u^2 e^-u Q_m)/d ln T = u^2 e^-u ((m + 1) Q_m + Q_(m+1)) / 2: the
    // derivative of f^(m) by t, u Q_m' = ((2u - 5 - m) Q_m - Q_(m+1)) / 2,
    // takes the polynomial's own derivative out. The efficiency's own
    // derivative (i = 0) alone where every neutron counts.
    const double twoJ = 2.0 * static_cast<double>(j);
    double valueSum = e.value * q[odd];
    double perTSum = e.value * 0.5 * (twoJ * q[odd] + q[odd + 1]);
    double slopeSum = e.value * q[odd + 1];
    double magnitude = std::abs(e.value) * (perTRounding * bound[odd] + bound[odd + 1]);
    if constexpr (kEfficiencyVaries) {
      double oddBinomial = 1.0, evenBinomial = 1.0, scaled = e.value;
      for (std::size_t i = 1; i < std::min(odd + 2, e.count); ++i) {
        evenBinomial *= static_cast<double>(odd + 2 - i) / static_cast<double>(i);
        scaled = i == 1 ? e.slope : scaled * e.step;
        if (i <= odd) {
          oddBinomial *= static_cast<double>(odd + 1 - i) / static_cast<double>(i);
          const std::size_t m = odd - i;
          const double times = oddBinomial * scaled;
          valueSum += times * q[m];
          perTSum += times * 0.5 * ((static_cast<double>(m) + 1.0) * q[m] + q[m + 1]);
          magnitude += perTRounding * std::abs(times) * bound[m];
        }
        slopeSum += evenBinomial * scaled * q[odd + 1 - i];
        magnitude += std::abs(evenBinomial * scaled) * bound[odd + 1 - i];
      }
    }
    scale *= ratio;
    const double factor = kMomentFactors[j] * scale;
    // d C^(2j)(x) / dx = g^(2j)(x).
    slopeSum *= offsetScale;
    sum.value += factor * valueSum;
    sum.perLogTemperature += factor * perTSum;
    sum.perTimeOffset += factor * slopeSum;
    rounding += factor * magnitude;
    if (factor * (std::abs(valueSum) + std::abs(perTSum) + std::abs(slopeSum)) <= tolerance) {
      sum.converged = 64.0 * std::numeric_limits<double>::epsilon() * rounding <= tolerance;
      return sum;
    }
  }
  sum.converged = false;
  return sum;
}

// Over either half of the triangle, pieces of one dwell time from its
// centre and the rest of the half, each by one Gauss-Legendre rule: near
// time zero the cumulative flux changes on the scale of a channel or slower.
// A start time of whole dwell times moves one edge onto another, so the
// whole pieces' nodes fall on the same flight times for every edge: the
// nodes of the rule on each dwell time between edges, from the reach before
// the first edge to the reach behind the last. Only the rest, shorter than
// a dwell time, is evaluated at each edge's own start times.
constexpr std::size_t kPieceNodes = 8;
const LegendreRule<kPieceNodes> kPieceRule = legendreRule<kPieceNodes>();
// A reach within this part of a dwell time of a whole number of them has
// no rest: the rest's piece would weigh nothing.
constexpr double kWholePieceSlack = 1e-9;

// The cumulative flux F(t) = (1 + u) e^-u, its derivative by ln T, u^2 e^-u,
// and by the offset, -dwell dF/dt = -dwell 2 u^2 e^-u / t, all from one
// exponential; 0 before time zero and where e^-u underflows.
struct CumulativeFlux {
  double value = 0.0, perLogTemperature = 0.0, perTimeOffset = 0.0;

  void add(double weight, const CumulativeFlux& flux) {
    value += weight * flux.value;
    perLogTemperature += weight * flux.perLogTemperature;
    perTimeOffset += weight * flux.perTimeOffset;
  }
};

CumulativeFlux cumulativeFlux(double timeScale, double t, double dwell) {
  if (!(t > 0.0)) {
    return {};
  }
  const double inverse = 1.0 / t;
  const double u = timeScale * inverse * inverse;
  if (!(u < kUnderflowExponent)) {
    return {};
  }
  const double decay = std::exp(-u);
  const double squared = u * u * decay;
  return {(1.0 + u) * decay, squared, -dwell * 2.0 * squared * inverse};
}

// The shares of the channels in fractions, the first of a spectrum whose
// first edge lies at firstEdge (seconds), through the opening: each the
// difference H(late) - H(early) of the cumulative flux's average over the
// triangle's start times, with its derivatives (where the spans are not
// empty); formed so only near time zero, where the shares are not far
// smaller than H.
void integrateOverStartTimes(double timeScale, double firstEdge, double reach, double dwell,
                             std::span<double> fractions, std::span<double> perLogTemperature,
                             std::span<double> perTimeOffset) {
  const std::size_t channels = fractions.size();
  const auto whole = static_cast<std::size_t>(std::floor(reach / dwell + kWholePieceSlack));
  const double rest = reach - static_cast<double>(whole) * dwell;
  const double density = 1.0 / (reach * reach);  // the triangle's, times reach - |s|
  // F at node i of the dwell time that starts at firstEdge + m dwell, for
  // m = -whole .. channels + whole - 1, at [(m + whole) kPieceNodes + i].
  std::vector<CumulativeFlux> onGrid((channels + 2 * whole) * kPieceNodes);
  for (std::size_t cell = 0; cell < channels + 2 * whole; ++cell) {
    const double start =
        firstEdge + (static_cast<double>(cell) - static_cast<double>(whole)) * dwell;
    for (std::size_t i = 0; i < kPieceNodes; ++i) {
      onGrid[cell * kPieceNodes + i] =
          cumulativeFlux(timeScale, start + 0.5 * (kPieceRule.nodes[i] + 1.0) * dwell, dwell);
    }
  }
  // Node i of whole piece p lies (p + (1 + xi_i) / 2) dwell from the
  // centre: at node i of the p-th dwell time behind an edge (s < 0), and at
  // node kPieceNodes - 1 - i of the p + 1-th before it (s > 0).
  std::vector<double> pieceWeights(whole * kPieceNodes);
  for (std::size_t p = 0; p < whole; ++p) {
    for (std::size_t i = 0; i < kPieceNodes; ++i) {
      const double distance = (static_cast<double>(p) + 0.5 * (kPieceRule.nodes[i] + 1.0)) * dwell;
      pieceWeights[p * kPieceNodes + i] =
          0.5 * dwell * kPieceRule.weights[i] * (reach - distance) * density;
    }
  }
  const auto openedAt = [&](std::size_t edge) {
    CumulativeFlux opened;
    for (std::size_t p = 0; p < whole; ++p) {
      // Start time s > 0 moves the edge earlier: into the p + 1-th dwell time
      // before it; s < 0 into the p-th behind it (cells counted from -whole).
      const std::size_t before = (edge + whole - p - 1) * kPieceNodes;
      const std::size_t behind = (edge + whole + p) * kPieceNodes;
      for (std::size_t i = 0; i < kPieceNodes; ++i) {
        const double weight = pieceWeights[p * kPieceNodes + i];
        opened.add(weight, onGrid[before + kPieceNodes - 1 - i]);
        opened.add(weight, onGrid[behind + i]);
      }
    }
    if (rest > kWholePieceSlack * dwell) {
      const double x = firstEdge + static_cast<double>(edge) * dwell;
      for (std::size_t i = 0; i < kPieceNodes; ++i) {
        const double distance =
            static_cast<double>(whole) * dwell + 0.5 * (kPieceRule.nodes[i] + 1.0) * rest;
        const double weight = 0.5 * rest * kPieceRule.weights[i] * (reach - distance) * density;
        opened.add(weight, cumulativeFlux(timeScale, x - distance, dwell));
        opened.add(weight, cumulativeFlux(timeScale, x + distance, dwell));
      }
    }
    return opened;
  };
  CumulativeFlux early = openedAt(0);
  for (std::size_t k = 0; k < channels; ++k) {
    const CumulativeFlux late = openedAt(k + 1);
    fractions[k] = late.value - early.value;
    if (!perLogTemperature.empty()) {
      perLogTemperature[k] = late.perLogTemperature - early.perLogTemperature;
    }
    if (!perTimeOffset.empty()) {
      perTimeOffset[k] = late.perTimeOffset - early.perTimeOffset;
    }
    early = late;
  }
}

}  // namespace

std::size_t addOpeningMoments(double temperature, double timeOffset, ChannelTiming timing,
                              double openingTime, const CountingLaw& law,
                              std::span<double> fractions, std::span<double> perLogTemperature,
                              std::span<double> perTimeOffset, std::span<const double> lateDecay) {
  const std::size_t n = fractions.size();
  if (!(openingTime > 0.0) || n == 0) {
    return 0;
  }
  const double timeScale = maxwellianTimeScale(temperature, timing.flightPath);
  const double dwell = timing.dwellTime;
  const double reach = openingTime;
  const double lag = timeOffset - timing.channelShift;  // as channelFluxFractions
  const double floor = kLargestShareFloor * *std::max_element(fractions.begin(), fractions.end());
  const bool everyNeutron = countsEveryNeutron(law);
  const auto edgeAt = [&](std::size_t edge) {
    const double x = (static_cast<double>(edge) + 0.5 - lag) * dwell;
    if (!(x >= kSeriesReach * reach)) {
      return EdgeSeries{.converged = false};
    }
    const double inverse = 1.0 / x;
    const double u = timeScale * inverse * inverse;
    if (!(u < kUnderflowExponent)) {
      return EdgeSeries{};  // nothing has arrived yet, nor anything that shows within the reach
    }
    // Edge k > 0 is the late edge of channel k - 1.
    const double decay = edge > 0 && !lateDecay.empty() ? lateDecay[edge - 1] : std::exp(-u);
    return everyNeutron ? edgeSeries<false>(x, inverse, u, decay, reach, dwell, floor, law)
                        : edgeSeries<true>(x, inverse, u, decay, reach, dwell, floor, law);
  };
  // From the last channel back to the first whose series does not serve:
  // the edges nearer time zero are the dear ones. Edge k is the early edge
  // of channel k and the late edge of channel k - 1.
  EdgeSeries late;
  for (std::size_t edge = n + 1; edge-- > 0;) {
    const EdgeSeries early = edgeAt(edge);
    if (!early.converged) {
      return std::min(edge + 1, n);
    }
    if (edge < n) {
      fractions[edge] += late.value - early.value;
      if (!perLogTemperature.empty()) {
        perLogTemperature[edge] += late.perLogTemperature - early.perLogTemperature;
      }
      if (!perTimeOffset.empty()) {
        perTimeOffset[edge] += late.perTimeOffset - early.perTimeOffset;
      }
    }
    late = early;
  }
  return 0;
}

void channelFluxFractionsThroughOpening(double temperature, double timeOffset, ChannelTiming timing,
                                        double openingTime, std::span<double> fractions,
                                        std::span<double> perLogTemperature,
                                        std::span<double> perTimeOffset) {
  if (!(openingTime > 0.0)) {
    channelFluxFractions(temperature, timeOffset, timing, fractions, perLogTemperature,
                         perTimeOffset);
    return;
  }
  // Every entry is written before it is read: no need to clear them first.
  const auto decayStore = std::make_unique_for_overwrite<double[]>(fractions.size());
  const std::span<double> lateDecay(decayStore.get(), fractions.size());
  channelFluxFractions(temperature, timeOffset, timing, fractions, perLogTemperature, perTimeOffset,
                       lateDecay);
  const std::size_t integrated =
      addOpeningMoments(temperature, timeOffset, timing, openingTime, {}, fractions,
                        perLogTemperature, perTimeOffset, lateDecay);
  if (integrated == 0) {
    return;
  }
  const auto leading = [&](std::span<double> all) {
    return all.empty() ? all : all.first(integrated);
  };
  integrateOverStartTimes(maxwellianTimeScale(temperature, timing.flightPath),
                          (0.5 - (timeOffset - timing.channelShift)) * timing.dwellTime,
                          openingTime, timing.dwellTime, leading(fractions),
                          leading(perLogTemperature), leading(perTimeOffset));
}
