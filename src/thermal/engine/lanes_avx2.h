#pragma once

#include <immintrin.h>

#include <cstdint>

#include "thermal/engine/single_rounding.h"

// Four double lanes of AVX2 with fused multiply-add. A lane mask is a vector
// whose lanes are all ones (true) or all zeros (false).
//
// Internal linkage on purpose, as for every lane type (see model_formula.h).
namespace {

struct Avx2Lanes {
  static constexpr int kWidth = 4;
  // Channels computed side by side (lanes_bundle.h); more would not fit the
  // sixteen vector registers.
  static constexpr int kChannelsPerStep = 2;
  // Vectors of temperatures per scan call (scan_kernel_body.h).
  static constexpr int kTemperatureVectors = 2;
  // mulAdd and negMulAdd round once.
  static constexpr bool kFusedMultiplyAdd = true;
  using Double = __m256d;
  using Floats = __m128;  // the lanes rounded to single precision
  using Mask = __m256i;

  static Double broadcast(double x) { return _mm256_set1_pd(x); }
  static Double load(const double* p) { return _mm256_loadu_pd(p); }
  static void store(double* p, Double v) { _mm256_storeu_pd(p, v); }
  static Double loadFloats(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
  static Floats narrow(Double v) { return _mm256_cvtpd_ps(v); }
  static Double widen(Floats f) { return _mm256_cvtps_pd(f); }
  static void storeFloats(float* p, Floats f) { _mm_storeu_ps(p, f); }
  static Double roundToFloat(Double v) { return widen(narrow(v)); }

  static Double add(Double a, Double b) { return _mm256_add_pd(a, b); }
  static Double sub(Double a, Double b) { return _mm256_sub_pd(a, b); }
  static Double mul(Double a, Double b) { return _mm256_mul_pd(a, b); }
  static Double div(Double a, Double b) { return _mm256_div_pd(a, b); }
  static Double mulAdd(Double a, Double b, Double c) { return _mm256_fmadd_pd(a, b, c); }
  static Double negMulAdd(Double a, Double b, Double c) { return _mm256_fnmadd_pd(a, b, c); }
  static Double max(Double a, Double b) { return _mm256_max_pd(a, b); }

  static bool any(Mask m) { return _mm256_testz_si256(m, m) == 0; }
  static std::uint64_t laneBits(Mask m) {
    return static_cast<std::uint64_t>(_mm256_movemask_pd(_mm256_castsi256_pd(m)));
  }

  // See PortableLanes::scaleByPowerOfTwo.
  static Double scaleByPowerOfTwo(Double x, Double shifted) {
    const __m256i exponent = _mm256_slli_epi64(_mm256_castpd_si256(shifted), 52);
    return _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(x), exponent));
  }

  // See single_rounding.h; v >= 0. AVX2 compares 64-bit integers only as
  // signed; every quantity here lies in [-2^63, 2^63), and each window is
  // tested from both ends.
  static Mask doubtfulSingleRounding(Double v, std::uint64_t tolerance) {
    const __m256i bits = _mm256_castpd_si256(v);
    const __m256i offset = _mm256_sub_epi64(_mm256_and_si256(bits, wide(kDroppedBits)),
                                            wide(kMidpointPattern - tolerance));
    const __m256i nearMidpoint = _mm256_andnot_si256(
        _mm256_cmpgt_epi64(wide(0), offset), _mm256_cmpgt_epi64(wide(2 * tolerance + 1), offset));
    const __m256i subnormal =
        _mm256_andnot_si256(_mm256_cmpgt_epi64(wide(kSingleZeroBelowBits), bits),
                            _mm256_cmpgt_epi64(wide(kSmallestNormalSingleBits), bits));
    return _mm256_or_si256(nearMidpoint, subnormal);
  }

 private:
  static __m256i wide(std::uint64_t x) { return _mm256_set1_epi64x(static_cast<long long>(x)); }
};

}  // namespace
