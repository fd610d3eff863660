#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "thermal/engine/fast_exponential.h"
#include "thermal/engine/lanes_bundle.h"
#include "thermal/engine/scan_kernel.h"
#include "thermal/model_formula.h"

// The loops of scan_kernel.h over any lane type (lanes_<unit>.h), included by
// exactly one translation unit per vector unit.
//
// Internal linkage on purpose, as for every lane type (see model_formula.h).
namespace {

// How far the fast model value v' = fastExponential(a') * power' may lie from
// the reference's v = exp(a) * pow(t, -5.0), relative to v:
//   - the reference forms a = numerator / (thermalEnergy * t^2) with two
//     roundings; the kernel multiplies a' = (numerator / thermalEnergy) *
//     (1 / t^2), three roundings, which saves a division per value. Both lie
//     within 2.5 * 2^-53 of the exact quotient, so |a' - a| <= 5.01 * 2^-53 *
//     |a| <= 3207 * 2^-53 for the exponents above kCertainZeroExponent that
//     matter, and e^a' errs by that much relative;
//   - fastExponential errs by kFastExponentialError (256 * 2^-53), the C
//     library's exp by at most 0.52 units in the last place (1.04 * 2^-53);
//   - power' (5 * 2^-53, ScanChannels) against pow, which errs by at most
//     0.52 units in the last place: 6.1 * 2^-53;
//   - one rounding of each product: 2 * 2^-53.
// Sum: below 3480 * 2^-53. The tolerance, 8192 * 2^-53, is more than twice that.
inline constexpr double kModelValueTolerance = 0x1p-40;

// The same distance in units in the last place of v': below 2^53 *
// kModelValueTolerance within v's binade, twice that when v' lies in the
// binade above v.
inline constexpr std::uint64_t kMidpointTolerance =
    2 * static_cast<std::uint64_t>(kModelValueTolerance * 0x1p53);

static_assert(kCertainZeroExponent >= kFastExponentialFloor,
              "the clamped exponent must lie where fastExponential is defined");

// Values below this are subnormal as singles: the fallback is counted apart.
inline constexpr double kSmallestNormalSingle = 0x1p-126;

// value[lane] = exactValue(lane) for the lanes set in `lanes` (bit i for lane
// i of `width`). Rare, so kept out of the loops, which thereby keep their
// vectors in registers.
template <class ExactValue>
[[gnu::noinline]] void recomputeLanes(std::uint64_t lanes, int width, double* value,
                                      const ExactValue& exactValue, KernelTally& tally) {
  for (int lane = 0; lane < width; ++lane) {
    if ((lanes >> lane & 1U) != 0) {
      ++(value[lane] < kSmallestNormalSingle ? tally.exactSubnormal : tally.exactNearMidpoint);
      value[lane] = exactValue(lane);
    }
  }
}

// The stored model values of one channel per lane, as floats: exactly the
// reference's float(exp(a) * power) (model_formula.h), computed fast where
// that is certain and by exactValue(lane) where it is not. exponentScale is
// numerator / thermalEnergy, inverseSquaredFlightTime 1 / t^2; thermalEnergy
// > 0 and t > 0 are normal doubles.
// Inlined by force: a bundle of vectors passed to a function goes through memory.
// With kSmallExponents, every exponent lies in [-kSmallExponentBound, 0]
// (the late channels), and the shorter smallExponential, as precise, serves.
template <class L, bool kSmallExponents, class ExactValue>
[[gnu::always_inline]] inline typename L::Floats unnormalisedValues(
    typename L::Double exponentScale, typename L::Double inverseSquaredFlightTime,
    typename L::Double power, const ExactValue& exactValue, KernelTally& tally) {
  const typename L::Double exponent = L::mul(exponentScale, inverseSquaredFlightTime);
  typename L::Double value;
  if constexpr (kSmallExponents) {
    value = L::mul(smallExponential<L>(exponent), power);
  } else {
    // Below the cutoff the reference's value is 0 (scan_kernel.h). Clamped
    // there, the fast one is below e^-640 * 2^745 < 2^-178 and rounds to 0
    // too, so those lanes need no mask of their own.
    value = L::mul(fastExponential<L>(L::max(exponent, L::broadcast(kCertainZeroExponent))), power);
  }
  // The single nearest to v' is the reference's single unless a rounding
  // boundary lies within the tolerance of v'.
  const typename L::Mask doubtful = L::doubtfulSingleRounding(value, kMidpointTolerance);
  if (L::any(doubtful)) {
    alignas(64) double valueOf[L::kWidth];
    L::store(valueOf, value);
    recomputeLanes(L::laneBits(doubtful), L::kWidth, valueOf, exactValue, tally);
    // The recomputed lanes hold singles already; narrowing keeps them.
    value = L::load(valueOf);
  }
  return L::narrow(value);
}

// Correctly rounded quotients without a division (Markstein's correction).
// RN is rounding to the nearest double, ulp(z) the unit in the last place
// of z. For doubles a and b != 0, x = a / b, y = RN(1 / b) and an estimate
// q of x, two fused operations give
//   rho = a - b * q, exact (shown for each use below), and
//   q'  = RN(q + rho * y) = RN(x + delta),  delta = (x - q) (b * y - 1).
// q' = RN(x) unless a midpoint m of two neighbouring doubles lies between x
// and x + delta (x itself is none, by (1)). Say 2^e <= m < 2^(e+1): m is an
// odd multiple of 2^(e-53), 54 significant bits, and x lies in m's binade,
// ulp(x) = 2^(e-52). Write b = B * 2^beta with B odd (B = 1 is harmless: y
// is 1 / b exactly and delta 0), and b = Bn * 2^betan with Bn in
// [2^52, 2^53), so B <= Bn. Then
//   (1) |x - m| >= 2^(e-53) / B: a - b * m is not 0 (its odd part, B times
//       that of m, has at least 54 bits, a at most 53), and it is a multiple
//       of 2^(beta + e - 53), since |a| > B * 2^(beta + e) / 2 >= 2^(beta + e)
//       makes a's last place at least 2^(beta + e - 52);
//   (2) |b * y - 1| = |b| |y - 1 / b| <= Bn * 2^-106 < 2^-53: 1 / b lies in
//       (2^(-betan-53), 2^(-betan-52)), and y within half its last place,
//       2^(-betan-106), of it.
// rho is exact when it is a multiple of the last place of b * q,
// 2^beta * ulp(q) (a's is coarser), below 2^53 such units.
//
// A chi-square term's quotient, (count - model) / error: b is a float, so
// B < 2^24. q = RN(a * y): |a * y - x| = |x| |b * y - 1| < 2^-53 |x| <
// ulp(x), and the rounding adds at most ulp(x), so |x - q| < 2 ulp(x) and
// ulp(q) >= ulp(x) / 2. Then |delta| < 2 ulp(x) * 2^-53 = 2^(e-104), far
// below (1), which exceeds 2^(e-77): q' = RN(x). rho: |b| |x - q| <
// 2^24 * 2^beta * 4 ulp(q), exact.
// A model value's quotient, value / sum: b is a double with Bn up to
// 2^53 - 1, for which an estimate within 2 ulp(x) is not close enough. So
// the sum's reciprocal gets a second part, yLow = RN(rhoY * y) with
// rhoY = 1 - b * y (exact, as rho above with a = 1 and q = y): y + yLow
// lies within 2^-104.9 / |b| of 1 / b, and q = RN(a * y + RN(a * yLow)) =
// RN(x + delta0) with |delta0| < 2^-104 |x| < 2^-51 ulp(x). So q lies within
// (1/2 + 2^-51) ulp(x) of x, and ulp(q) >= ulp(x). If m lay between x and
// x + delta, q would lie within 1.5 ulp of m, so it would be one of m's two
// neighbours, |x - q| <= 2^(e-53) + |x - m| <= 2^(e-53) + |delta|, and by (2)
//   |delta| <= (2^(e-53) + |delta|) Bn 2^-106,
//   |delta| <= 2^(e-53) Bn 2^-106 / (1 - Bn 2^-106) < 2^(e-53) / Bn,
// the last because Bn (Bn + 1) < 2^106: below (1), a contradiction; so
// q' = RN(x). rho: |b| |x - q| < Bn 2^betan (1/2 + 2^-51) ulp(q), exact.
// Ranges: all of the above needs normal doubles throughout.
//   - Term: the count is finite, the error finite and not 0 (inverseErrors
//     says where), the model in [0, 1]. So a is 0 or 2^-149 <= |a| < 2^129,
//     2^-149 <= |b| < 2^128, y <= 2^149, x is 0 or 2^-277 < |x| < 2^278, and
//     2^beta * ulp(q) > 2^-480. A zero a gives a zero q', whose sign the
//     square drops.
//   - Model: the sum of up to 2^31 floats, finite and not 0 (the only sums
//     whose chi-square counts), lies in [2^-149, 2^159) and is at least
//     every value a summed into it: x is +0 (so is q') or in [2^-308, 1],
//     and the smallest products, a * yLow, stay above 2^-420.
//
// A lane type without a fused multiply-add keeps the division.

// value / sum per lane, rounded to double, for a sum of floats that is
// finite and not 0 (otherwise the result means nothing).
template <class L>
class DivisionBySum {
 public:
  explicit DivisionBySum(typename L::Double sum) : sum_(sum) {
    if constexpr (L::kFusedMultiplyAdd) {
      const typename L::Double one = L::broadcast(1.0);
      reciprocal_ = L::div(one, sum);
      reciprocalLow_ = L::mul(L::negMulAdd(sum, reciprocal_, one), reciprocal_);
    }
  }

  [[gnu::always_inline]] typename L::Double of(typename L::Double value) const {
    if constexpr (L::kFusedMultiplyAdd) {
      const typename L::Double estimate =
          L::mulAdd(value, reciprocal_, L::mul(value, reciprocalLow_));
      return L::mulAdd(L::negMulAdd(sum_, estimate, value), reciprocal_, estimate);
    } else {
      return L::div(value, sum_);
    }
  }

 private:
  typename L::Double sum_;
  typename L::Double reciprocal_{};
  typename L::Double reciprocalLow_{};
};

// difference / error rounded to double, for a float error that is finite and
// not 0 with inverseError = RN(1 / error), and a finite difference of a
// finite count and a model in [0, 1].
template <class L>
[[gnu::always_inline]] inline typename L::Double divideByError(typename L::Double difference,
                                                               double error, double inverseError) {
  if constexpr (L::kFusedMultiplyAdd) {
    const typename L::Double reciprocal = L::broadcast(inverseError);
    const typename L::Double estimate = L::mul(difference, reciprocal);
    return L::mulAdd(L::negMulAdd(L::broadcast(error), estimate, difference), reciprocal, estimate);
  } else {
    return L::div(difference, L::broadcast(error));
  }
}

// The first channel from `first` on whose exponents, scale times the
// channel's 1 / t^2 as the loops form them, lie at or above
// -kSmallExponentBound in every lane; last + 1 if none. 1 / t^2 falls with
// the channel, rounding included, and scale <= 0, so the exponents rise
// towards 0 with the channel: the lane of the most negative scale decides,
// and every later channel qualifies too.
template <class T>
std::size_t firstSmallExponentChannel(const ScanChannels& channels, std::size_t first,
                                      typename T::Double scale) {
  alignas(64) double scaleOf[T::kWidth];
  T::store(scaleOf, scale);
  const double steepest = *std::min_element(scaleOf, scaleOf + T::kWidth);
  const double* const begin = channels.inverseSquaredFlightTime + first;
  const double* const end = channels.inverseSquaredFlightTime + channels.channels + 1;
  return first + static_cast<std::size_t>(std::partition_point(begin, end,
                                                               [steepest](double inverseSquared) {
                                                                 return steepest * inverseSquared <
                                                                        -kSmallExponentBound;
                                                               }) -
                                          begin);
}

// The loops work on kTemperatureVectors vectors of temperatures at once:
// independent chains of additions, each lane still summing its own channels
// in channel order.
template <class L>
void scanTemperatureLanes(const ScanChannels& channels, std::int32_t firstChannel,
                          const double* thermalEnergy, float* valueScratch, double* modelSum,
                          double* chiSquare, KernelTally& tally) {
  constexpr int kVectors = L::kTemperatureVectors;
  // Vectors of one channel's temperatures are adjacent in a bundle, as their
  // values are in valueScratch: part u holds channel i + u / kVectors and
  // temperature vector u % kVectors, and lane b of a bundle the temperature
  // b % kWidth.
  constexpr int kChannelsPerStep = std::max(1, L::kChannelsPerStep / kVectors);
  using Temperatures = BundledLanes<L, kVectors>;
  using Bundle = BundledLanes<L, kVectors * kChannelsPerStep>;
  constexpr auto kWidth = static_cast<std::size_t>(Temperatures::kWidth);
  constexpr auto kStep = static_cast<std::size_t>(kChannelsPerStep);
  const auto first = static_cast<std::size_t>(firstChannel);
  const auto last = static_cast<std::size_t>(channels.channels);
  const double numerator = channels.exponentNumerator;
  const typename Temperatures::Double scale =
      Temperatures::div(Temperatures::broadcast(numerator), Temperatures::load(thermalEnergy));
  const auto scales = Bundle::template each<typename Bundle::Double>(
      [&](int u) { return scale.part[u % kVectors]; });

  // Step 1 of the model: the stored values and their sum, in channel order.
  // storeValues covers channels [begin, end); smallExponents (a
  // std::bool_constant) says whether every exponent there is small.
  typename Temperatures::Double sum = Temperatures::broadcast(0.0);
  float* slot = valueScratch;
  const auto storeValues = [&](auto smallExponents, std::size_t begin, std::size_t end) {
    constexpr bool kSmall = decltype(smallExponents)::value;
    std::size_t i = begin;
    for (; i + kStep <= end; i += kStep) {
      const auto channelsOf = [&](const double* table) {
        return Bundle::template each<typename Bundle::Double>(
            [&](int u) { return L::broadcast(table[i + static_cast<std::size_t>(u / kVectors)]); });
      };
      const auto exactValue = [&](int lane) {
        const auto b = static_cast<std::size_t>(lane);
        return static_cast<double>(unnormalisedModelValue(
            numerator, thermalEnergy[b % kWidth], flightTime(i + b / kWidth, channels.dwellTime)));
      };
      const typename Bundle::Floats stored =
          unnormalisedValues<Bundle, kSmall>(scales, channelsOf(channels.inverseSquaredFlightTime),
                                             channelsOf(channels.power), exactValue, tally);
      Bundle::storeFloats(slot, stored);
      const typename Bundle::Double values = Bundle::widen(stored);
      Bundle::forEach(
          [&](int u) { sum.part[u % kVectors] = L::add(sum.part[u % kVectors], values.part[u]); });
      slot += kStep * kWidth;
    }
    for (; i < end; ++i, slot += kWidth) {
      const auto exactValue = [&](int lane) {
        return static_cast<double>(unnormalisedModelValue(numerator, thermalEnergy[lane],
                                                          flightTime(i, channels.dwellTime)));
      };
      const typename Temperatures::Floats stored = unnormalisedValues<Temperatures, kSmall>(
          scale, Temperatures::broadcast(channels.inverseSquaredFlightTime[i]),
          Temperatures::broadcast(channels.power[i]), exactValue, tally);
      Temperatures::storeFloats(slot, stored);
      sum = Temperatures::add(sum, Temperatures::widen(stored));
    }
  };
  const std::size_t smallFrom = firstSmallExponentChannel<Temperatures>(channels, first, scale);
  storeValues(std::false_type{}, first, smallFrom);
  storeValues(std::true_type{}, smallFrom, last + 1);
  Temperatures::store(modelSum, sum);

  // Step 2 and chi-square: each value normalised and compared at once. The
  // skipped channels had a model of 0; their part of the sum is a prefix.
  const DivisionBySum<Temperatures> normalised(sum);
  typename Temperatures::Double chi =
      Temperatures::broadcast(channels.zeroModelChiSquare[first - 1]);
  slot = valueScratch;
  for (std::size_t i = first; i <= last; ++i, slot += kWidth) {
    const typename Temperatures::Double model =
        Temperatures::roundToFloat(normalised.of(Temperatures::loadFloats(slot)));
    const typename Temperatures::Double difference =
        Temperatures::sub(Temperatures::broadcast(static_cast<double>(channels.counts[i])), model);
    const auto error = static_cast<double>(channels.errors[i]);
    const double inverseError = channels.inverseErrors[i];
    typename Temperatures::Double quotient;
    if (inverseError != 0.0) [[likely]] {
      quotient = divideByError<Temperatures>(difference, error, inverseError);
    } else {
      quotient = Temperatures::div(difference, Temperatures::broadcast(error));
      tally.dividedTerms += static_cast<std::int64_t>(kWidth);
    }
    chi = Temperatures::add(chi, Temperatures::mul(quotient, quotient));
  }
  Temperatures::store(chiSquare, chi);
}

template <class L>
void modelChannels(const ChannelRun& run, double thermalEnergy, float* values, KernelTally& tally) {
  using Bundle = BundledLanes<L, L::kChannelsPerStep>;
  constexpr auto kStep = static_cast<std::size_t>(Bundle::kWidth);
  const double numerator = run.exponentNumerator;
  const typename Bundle::Double scale = Bundle::broadcast(numerator / thermalEnergy);
  const auto first = static_cast<std::size_t>(run.firstChannel);
  for (std::size_t j = 0; j < run.count; j += kStep) {
    const auto exactValue = [&](int lane) {
      const std::size_t channel = first + j + static_cast<std::size_t>(lane);
      return static_cast<double>(
          unnormalisedModelValue(numerator, thermalEnergy, flightTime(channel, run.dwellTime)));
    };
    Bundle::storeFloats(values + j, unnormalisedValues<Bundle, false>(
                                        scale, Bundle::load(run.inverseSquaredFlightTime + j),
                                        Bundle::load(run.power + j), exactValue, tally));
  }
}

template <class L>
constexpr ScanKernel makeScanKernel() {
  return {.width = static_cast<std::size_t>(L::kWidth * L::kTemperatureVectors),
          .channelStep = static_cast<std::size_t>(BundledLanes<L, L::kChannelsPerStep>::kWidth),
          .scanTemperatureLanes = &scanTemperatureLanes<L>,
          .modelChannels = &modelChannels<L>};
}

}  // namespace
