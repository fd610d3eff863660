#pragma once

// GCC 12's own AVX-512 header makes its undefined vectors by self-assignment,
// which its uninitialised-use warnings then report (GCC bug 105593).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <cstdint>

#include "thermal/engine/single_rounding.h"

// Eight double lanes of AVX-512 (foundation instructions only). A lane mask
// is a mask register with bit i for lane i.
//
// Internal linkage on purpose, as for every lane type (see model_formula.h).
namespace {

struct Avx512Lanes {
  static constexpr int kWidth = 8;
  // Channels computed side by side (lanes_bundle.h); measured best on Zen 5,
  // where more run out of the 32 vector registers.
  static constexpr int kChannelsPerStep = 2;
  // Vectors of temperatures per scan call (scan_kernel_body.h).
  static constexpr int kTemperatureVectors = 2;
  // mulAdd and negMulAdd round once.
  static constexpr bool kFusedMultiplyAdd = true;
  using Double = __m512d;
  using Floats = __m256;  // the lanes rounded to single precision
  using Mask = __mmask8;

  static Double broadcast(double x) { return _mm512_set1_pd(x); }
  static Double load(const double* p) { return _mm512_loadu_pd(p); }
  static void store(double* p, Double v) { _mm512_storeu_pd(p, v); }
  static Double loadFloats(const float* p) { return _mm512_cvtps_pd(_mm256_loadu_ps(p)); }
  static Floats narrow(Double v) { return _mm512_cvtpd_ps(v); }
  static Double widen(Floats f) { return _mm512_cvtps_pd(f); }
  static void storeFloats(float* p, Floats f) { _mm256_storeu_ps(p, f); }
  static Double roundToFloat(Double v) { return widen(narrow(v)); }

  static Double add(Double a, Double b) { return _mm512_add_pd(a, b); }
  static Double sub(Double a, Double b) { return _mm512_sub_pd(a, b); }
  static Double mul(Double a, Double b) { return _mm512_mul_pd(a, b); }
  static Double div(Double a, Double b) { return _mm512_div_pd(a, b); }
  static Double mulAdd(Double a, Double b, Double c) { return _mm512_fmadd_pd(a, b, c); }
  static Double negMulAdd(Double a, Double b, Double c) { return _mm512_fnmadd_pd(a, b, c); }
  static Double max(Double a, Double b) { return _mm512_max_pd(a, b); }

  static bool any(Mask m) { return m != 0; }
  static std::uint64_t laneBits(Mask m) { return m; }

  // See PortableLanes::scaleByPowerOfTwo.
  static Double scaleByPowerOfTwo(Double x, Double shifted) {
    const __m512i exponent = _mm512_slli_epi64(_mm512_castpd_si512(shifted), 52);
    return _mm512_castsi512_pd(_mm512_add_epi64(_mm512_castpd_si512(x), exponent));
  }

  // See single_rounding.h; v >= 0.
  static Mask doubtfulSingleRounding(Double v, std::uint64_t tolerance) {
    const __m512i bits = _mm512_castpd_si512(v);
    const __m512i dropped = _mm512_and_si512(bits, wide(kDroppedBits));
    const Mask nearMidpoint = _mm512_cmple_epu64_mask(
        _mm512_sub_epi64(dropped, wide(kMidpointPattern - tolerance)), wide(2 * tolerance));
    const Mask subnormal =
        _mm512_cmplt_epu64_mask(_mm512_sub_epi64(bits, wide(kSingleZeroBelowBits)),
                                wide(kSmallestNormalSingleBits - kSingleZeroBelowBits));
    return static_cast<Mask>(nearMidpoint | subnormal);
  }

 private:
  static __m512i wide(std::uint64_t x) { return _mm512_set1_epi64(static_cast<long long>(x)); }
};

}  // namespace
