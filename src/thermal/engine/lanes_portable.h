#pragma once

#include <cstdint>
#include <cstring>

#include "thermal/engine/single_rounding.h"

// One lane of plain double arithmetic: the kernel for any processor. A
// multiply-add rounds twice here (no fused instruction is assumed); the error
// bounds of the kernel allow for that.
//
// Internal linkage on purpose, as for every lane type (see model_formula.h).
namespace {

struct PortableLanes {
  static constexpr int kWidth = 1;
  // Channels computed side by side (lanes_bundle.h); measured best.
  static constexpr int kChannelsPerStep = 2;
  // Vectors of temperatures per scan call (scan_kernel_body.h).
  static constexpr int kTemperatureVectors = 1;
  // See above; std::fma would be a slow exact emulation on such a processor.
  static constexpr bool kFusedMultiplyAdd = false;
  using Double = double;
  using Floats = float;  // the lane rounded to single precision
  using Mask = bool;

  static Double broadcast(double x) { return x; }
  static Double load(const double* p) { return *p; }
  static void store(double* p, Double v) { *p = v; }
  static Double loadFloats(const float* p) { return static_cast<double>(*p); }
  static Floats narrow(Double v) { return static_cast<float>(v); }
  static Double widen(Floats f) { return static_cast<double>(f); }
  static void storeFloats(float* p, Floats f) { *p = f; }
  static Double roundToFloat(Double v) { return widen(narrow(v)); }

  static Double add(Double a, Double b) { return a + b; }
  static Double sub(Double a, Double b) { return a - b; }
  static Double mul(Double a, Double b) { return a * b; }
  static Double div(Double a, Double b) { return a / b; }
  static Double mulAdd(Double a, Double b, Double c) { return a * b + c; }
  static Double negMulAdd(Double a, Double b, Double c) { return c - a * b; }
  static Double max(Double a, Double b) { return a > b ? a : b; }

  static bool any(Mask m) { return m; }
  // Lane i at bit i.
  static std::uint64_t laneBits(Mask m) { return m ? 1U : 0U; }

  // x * 2^k, where shifted holds k in the low bits of its significand (k + 1.5 * 2^52)
  // and x * 2^k is a normal number.
  static Double scaleByPowerOfTwo(Double x, Double shifted) {
    const std::uint64_t bits = bitsOf(x) + (bitsOf(shifted) << 52);
    std::memcpy(&x, &bits, sizeof x);
    return x;
  }

  // See single_rounding.h; v >= 0.
  static Mask doubtfulSingleRounding(Double v, std::uint64_t tolerance) {
    const std::uint64_t bits = bitsOf(v);
    const bool nearMidpoint =
        (bits & kDroppedBits) - (kMidpointPattern - tolerance) <= 2 * tolerance;
    const bool subnormal =
        bits - kSingleZeroBelowBits < kSmallestNormalSingleBits - kSingleZeroBelowBits;
    return nearMidpoint || subnormal;
  }

 private:
  static std::uint64_t bitsOf(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof x);
    return bits;
  }
};

}  // namespace
