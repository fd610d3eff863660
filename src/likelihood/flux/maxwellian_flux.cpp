#include "likelihood/flux/maxwellian_flux.h"

#include <cmath>
#include <cstddef>

#include "thermal/thermal_model.h"

namespace {

// Beyond this u = a / t^2 every exp(-u) is 0 in double; u^2 would only
// overflow on the way there.
constexpr double kUnderflowExponent = 800.0;
// Below it 1 - (1 + d) e^-d is summed as a series: the two terms of the
// closed form agree in their leading digits there.
constexpr double kSeriesLimit = 0.5;

// u (1 - e^-d) + 1 - (1 + d) e^-d for u, d >= 0: the share of the flux
// between two flight times, divided by e^-u at the later one. For small d
// both differences from 1 are summed as series from the same powers of d,
// since the closed forms would cancel their leading digits.
double edgeDifference(double u, double d) {
  if (d >= kSeriesLimit) {
    const double decay = std::exp(-d);
    return u * (1.0 - decay) + (1.0 - (1.0 + d) * decay);
  }
  // 1 - e^-d = sum over n >= 1 of (-1)^(n+1) d^n / n!
  // 1 - (1 + d) e^-d = sum over n >= 2 of (-1)^n (n - 1) d^n / n!
  double power = d;  // d^n / n!
  double first = d;
  double second = 0.0;
  for (int n = 2; n < 40; ++n) {
    power *= d / n;
    const double sign = (n % 2 == 0) ? 1.0 : -1.0;
    first -= sign * power;
    second += sign * (n - 1) * power;
    if (n * power <= 1e-17 * second) {
      break;
    }
  }
  return u * first + second;
}

// u^2 exp(-u), 0 where exp(-u) underflows (or the flight time is not positive).
double squaredExponentWeight(double u) {
  if (!(u < kUnderflowExponent)) {
    return 0.0;
  }
  return u * u * std::exp(-u);
}

// The share of the flux between early and late, given u = a / late^2
// (late > 0, u below kUnderflowExponent) and e^-u, which the caller has
// already computed for the derivative at that edge.
double fractionBelowLate(double timeScale, double early, double late, double lateExponent,
                         double lateFactor) {
  if (!(early > 0.0)) {
    return (1.0 + lateExponent) * lateFactor;
  }
  // G(u_late) - G(u_early) = e^-u_late [u_late (1 - e^-d) + 1 - (1 + d) e^-d]
  // with d = u_early - u_late = a (late - early)(late + early) / (early late)^2,
  // every term positive.
  const double product = early * late;
  const double d = timeScale * (late - early) * (late + early) / (product * product);
  return lateFactor * edgeDifference(lateExponent, d);
}

}  // namespace

double maxwellianTimeScale(double temperature, double flightPath) {
  return kNeutronMass * flightPath * flightPath / (kTwoBoltzmann * temperature);
}

double fluxFractionBetween(double timeScale, double early, double late) {
  if (!(late > 0.0)) {
    return 0.0;
  }
  const double lateExponent = timeScale / (late * late);
  if (!(lateExponent < kUnderflowExponent)) {
    return 0.0;
  }
  return fractionBelowLate(timeScale, early, late, lateExponent, std::exp(-lateExponent));
}

namespace {

// channelFluxFractions, with lateDecay filled only where kKeepDecay.
template <bool kKeepDecay>
void fractionsOfChannels(double temperature, double timeOffset, ChannelTiming timing,
                         std::span<double> fractions, std::span<double> perLogTemperature,
                         std::span<double> perTimeOffset, std::span<double> lateDecay) {
  const double timeScale = maxwellianTimeScale(temperature, timing.flightPath);
  const double dwell = timing.dwellTime;
  const bool withDerivatives = !perLogTemperature.empty() || !perTimeOffset.empty();
  const double lag = timeOffset - timing.channelShift;  // a shift is a later time zero undone
  // Quantities at the early edge of channel k are those of the late edge of k - 1.
  double early = (0.5 - lag) * dwell;
  double earlyWeight = early > 0.0 ? squaredExponentWeight(timeScale / (early * early)) : 0.0;
  for (std::size_t index = 0; index < fractions.size(); ++index) {
    const double late = (static_cast<double>(index) + 1.5 - lag) * dwell;
    // One exponential per edge serves the fraction and the derivatives.
    const double lateExponent = late > 0.0 ? timeScale / (late * late) : kUnderflowExponent;
    const bool reached = lateExponent < kUnderflowExponent;
    const double lateFactor = reached ? std::exp(-lateExponent) : 0.0;
    if constexpr (kKeepDecay) {
      lateDecay[index] = lateFactor;
    }
    fractions[index] =
        reached ? fractionBelowLate(timeScale, early, late, lateExponent, lateFactor) : 0.0;
    if (withDerivatives) {
      const double lateWeight = reached ? lateExponent * lateExponent * lateFactor : 0.0;
      // dG(a / t^2) / d ln T = u^2 e^-u, since a falls as 1 / T.
      if (!perLogTemperature.empty()) {
        perLogTemperature[index] = lateWeight - earlyWeight;
      }
      // Moving time zero later by one channel moves both edges earlier by a
      // dwell time; the flux density there is 2 u^2 e^-u / t.
      if (!perTimeOffset.empty()) {
        const double lateDensity = late > 0.0 ? 2.0 * lateWeight / late : 0.0;
        const double earlyDensity = early > 0.0 ? 2.0 * earlyWeight / early : 0.0;
        perTimeOffset[index] = -dwell * (lateDensity - earlyDensity);
      }
      earlyWeight = lateWeight;
    }
    early = late;
  }
}

}  // namespace

void channelFluxFractions(double temperature, double timeOffset, ChannelTiming timing,
                          std::span<double> fractions, std::span<double> perLogTemperature,
                          std::span<double> perTimeOffset) {
  fractionsOfChannels<false>(temperature, timeOffset, timing, fractions, perLogTemperature,
                             perTimeOffset, {});
}

void channelFluxFractions(double temperature, double timeOffset, ChannelTiming timing,
                          std::span<double> fractions, std::span<double> perLogTemperature,
                          std::span<double> perTimeOffset, std::span<double> lateDecay) {
  fractionsOfChannels<true>(temperature, timeOffset, timing, fractions, perLogTemperature,
                            perTimeOffset, lateDecay);
}
