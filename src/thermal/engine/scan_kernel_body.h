#pragma once

#include <cstddef>
#include <cstdint>

#include "thermal/engine/fast_exponential.h"
#include "thermal/engine/lanes_bundle.h"
#include "thermal/model_formula.h"
#include "thermal/engine/scan_kernel.h"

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

// The stored model values (as doubles) of one channel per lane: exactly the
// reference's float(exp(a) * power) (model_formula.h), computed fast where
// that is certain and by exactValue(lane) where it is not. exponentScale is
// numerator / thermalEnergy, inverseSquaredFlightTime 1 / t^2; thermalEnergy
// > 0 and t > 0 are normal doubles.
// Inlined by force: a bundle of vectors passed to a function goes through memory.
template <class L, class ExactValue>
[[gnu::always_inline]] inline typename L::Double unnormalisedValues(
    typename L::Double exponentScale, typename L::Double inverseSquaredFlightTime,
    typename L::Double power, const ExactValue& exactValue, KernelTally& tally) {
  const typename L::Double exponent = L::mul(exponentScale, inverseSquaredFlightTime);
  // Below the cutoff the reference's value is 0 (scan_kernel.h). Clamped
  // there, the fast one is below e^-640 * 2^745 < 2^-178 and rounds to 0 too,
  // so those lanes need no mask of their own.
  const typename L::Double value = L::mul(
      fastExponential<L>(L::max(exponent, L::broadcast(kCertainZeroExponent))), power);
  const typename L::Double stored = L::roundToFloat(value);
  // The single nearest to v' is the reference's single unless a rounding
  // boundary lies within the tolerance of v'.
  const typename L::Mask doubtful = L::doubtfulSingleRounding(value, kMidpointTolerance);
  if (!L::any(doubtful)) {
    return stored;
  }
  alignas(64) double valueOf[L::kWidth];
  L::store(valueOf, stored);
  recomputeLanes(L::laneBits(doubtful), L::kWidth, valueOf, exactValue, tally);
  return L::load(valueOf);
}

template <class L>
void scanTemperatureLanes(const ScanChannels& channels, std::int32_t firstChannel,
                          const double* thermalEnergy, float* valueScratch, double* modelSum,
                          double* chiSquare, KernelTally& tally) {
  using Bundle = BundledLanes<L, L::kChannelsPerStep>;
  constexpr auto kWidth = static_cast<std::size_t>(L::kWidth);
  constexpr auto kStep = static_cast<std::size_t>(L::kChannelsPerStep);
  const auto first = static_cast<std::size_t>(firstChannel);
  const auto last = static_cast<std::size_t>(channels.channels);
  const double numerator = channels.exponentNumerator;
  const typename L::Double scale = L::div(L::broadcast(numerator), L::load(thermalEnergy));
  const auto scales = Bundle::template each<typename Bundle::Double>([&](int) { return scale; });

  // Step 1 of the model: the stored values and their sum, in channel order.
  typename L::Double sum = L::broadcast(0.0);
  float* slot = valueScratch;
  std::size_t i = first;
  for (; i + kStep - 1 <= last; i += kStep) {
    const auto channelsOf = [i](const double* table) {
      return Bundle::template each<typename Bundle::Double>(
          [&](int u) { return L::broadcast(table[i + static_cast<std::size_t>(u)]); });
    };
    // Lane b of the bundle is channel i + b / kWidth at temperature lane b % kWidth.
    const auto exactValue = [&](int lane) {
      const auto b = static_cast<std::size_t>(lane);
      return static_cast<double>(unnormalisedModelValue(
          numerator, thermalEnergy[b % kWidth], flightTime(i + b / kWidth, channels.dwellTime)));
    };
    const typename Bundle::Double values =
        unnormalisedValues<Bundle>(scales, channelsOf(channels.inverseSquaredFlightTime),
                                   channelsOf(channels.power), exactValue, tally);
    for (const typename L::Double& value : values.part) {
      L::storeFloats(slot, value);
      sum = L::add(sum, value);
      slot += kWidth;
    }
  }
  for (; i <= last; ++i, slot += kWidth) {
    const auto exactValue = [&](int lane) {
      return static_cast<double>(unnormalisedModelValue(numerator, thermalEnergy[lane],
                                                        flightTime(i, channels.dwellTime)));
    };
    const typename L::Double value = unnormalisedValues<L>(
        scale, L::broadcast(channels.inverseSquaredFlightTime[i]), L::broadcast(channels.power[i]),
        exactValue, tally);
    L::storeFloats(slot, value);
    sum = L::add(sum, value);
  }
  L::store(modelSum, sum);

  // Step 2 and chi-square: each value normalised and compared at once. The
  // skipped channels had a model of 0; their part of the sum is a prefix.
  typename L::Double chi = L::broadcast(channels.zeroModelChiSquare[first - 1]);
  slot = valueScratch;
  for (i = first; i <= last; ++i, slot += kWidth) {
    const typename L::Double model = L::roundToFloat(L::div(L::loadFloats(slot), sum));
    const typename L::Double difference =
        L::sub(L::broadcast(static_cast<double>(channels.counts[i])), model);
    const typename L::Double quotient =
        L::div(difference, L::broadcast(static_cast<double>(channels.errors[i])));
    chi = L::add(chi, L::mul(quotient, quotient));
  }
  L::store(chiSquare, chi);
}

template <class L>
void modelChannels(const ChannelRun& run, double thermalEnergy, float* values,
                   KernelTally& tally) {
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
    const typename Bundle::Double channelValues = unnormalisedValues<Bundle>(
        scale, Bundle::load(run.inverseSquaredFlightTime + j), Bundle::load(run.power + j),
        exactValue, tally);
    Bundle::storeFloats(values + j, channelValues);
  }
}

template <class L>
constexpr ScanKernel makeScanKernel() {
  return {.width = static_cast<std::size_t>(L::kWidth),
          .channelStep = static_cast<std::size_t>(BundledLanes<L, L::kChannelsPerStep>::kWidth),
          .scanTemperatureLanes = &scanTemperatureLanes<L>,
          .modelChannels = &modelChannels<L>};
}

}  // namespace
