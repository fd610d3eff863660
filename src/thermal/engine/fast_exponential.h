#pragma once

// e^a in vector lanes, for the exponents of the thermal model, with a known
// bound on its error instead of the C library's own rounding. Callers that
// need the library's exact result check how close they came to a rounding
// boundary and recompute the rare close cases with std::exp.
//
// Internal linkage on purpose, as for every lane type (see model_formula.h).
namespace {

// Smallest exponent fastExponential accepts: every scaled power of two it forms
// is a normal double down to here (e^-700 is about 2^-1010).
inline constexpr double kFastExponentialFloor = -700.0;

// Relative error bound of fastExponential against e^a, for every a in
// [kFastExponentialFloor, 0], with or without fused multiply-add:
//   - a = k ln 2 + r: k = round(a / ln 2) by the 1.5 * 2^52 shift, then
//     r = (a - k * kLn2High) - k * kLn2Low. kLn2High has 42 significant bits,
//     so k * kLn2High is exact for |k| < 2^11 and the first difference is exact
//     (Sterbenz: a and k * kLn2High are within a factor 2 once k != 0).
//     The second step rounds once: |error of r| <= 2^-55, and the split of ln 2
//     misses by 2e-31 per unit of k. Together below 0.3 * 2^-53 relative.
//   - |r| <= ln(2) / 2 + 2^-40; e^r by its Taylor polynomial of degree 11. The
//     remainder, e^|r| |r|^12 / 12! against e^-|r|, is below 1.3e-14 (2^-46.1).
//   - Estrin's scheme over the rounded coefficients 1/n!: about a dozen
//     roundings, each of at most half a unit of a partial sum no larger than
//     1.42; measured against expl below 5 * 2^-53, bounded by 16 * 2^-53.
//   - The power of two is applied exactly to the exponent bits.
// Sum: below 1.5e-14, under 2^-45.9.
inline constexpr double kFastExponentialError = 0x1p-45;

// 1/n! for n = 0 .. kDegree, each rounded once: n! is exact in double up to 22!.
template <int kDegree>
struct TaylorCoefficients {
  double of[kDegree + 1];
  constexpr TaylorCoefficients() : of{} {
    double factorial = 1.0;
    for (int n = 0; n <= kDegree; ++n) {
      factorial *= n > 0 ? n : 1;
      of[n] = 1.0 / factorial;
    }
  }
};

template <class Lanes>
[[gnu::always_inline]] inline typename Lanes::Double fastExponential(typename Lanes::Double a) {
  using L = Lanes;
  using Double = typename L::Double;
  constexpr double kLog2e = 0x1.71547652b82fep+0;
  // Adding this rounds to an integer and leaves it in the low significand bits.
  constexpr double kShift = 0x1.8p52;
  constexpr double kLn2High = 0x1.62e42fefa3800p-1;  // ln 2 to 42 bits
  constexpr double kLn2Low = 0x1.ef35793c76730p-45;  // ln 2 - kLn2High, rounded
  constexpr int kDegree = 11;
  constexpr TaylorCoefficients<kDegree> kTaylor{};
  const auto coefficient = [&](int n) { return L::broadcast(kTaylor.of[n]); };

  const Double shifted = L::mulAdd(a, L::broadcast(kLog2e), L::broadcast(kShift));
  const Double k = L::sub(shifted, L::broadcast(kShift));
  Double r = L::mulAdd(k, L::broadcast(-kLn2High), a);
  r = L::mulAdd(k, L::broadcast(-kLn2Low), r);

  // Estrin's scheme: a tree of independent multiply-adds instead of one chain.
  const Double r2 = L::mul(r, r);
  const Double r4 = L::mul(r2, r2);
  const Double r8 = L::mul(r4, r4);
  Double pairs[(kDegree + 1) / 2];
  for (int i = 0; i < (kDegree + 1) / 2; ++i) {
    pairs[i] = L::mulAdd(coefficient(2 * i + 1), r, coefficient(2 * i));
  }
  const Double low =
      L::mulAdd(L::mulAdd(pairs[3], r2, pairs[2]), r4, L::mulAdd(pairs[1], r2, pairs[0]));
  const Double high = L::mulAdd(pairs[5], r2, pairs[4]);
  return L::scaleByPowerOfTwo(L::mulAdd(high, r8, low), shifted);
}

// Largest |a| that smallExponential takes.
inline constexpr double kSmallExponentBound = 0x1p-4;

// e^a for -kSmallExponentBound <= a <= 0, where the exponents of the late
// channels of a spectrum lie, within kFastExponentialError as well but
// without the reduction by powers of two:
//   - the Taylor polynomial of degree 7: its remainder |a|^8 / 8! against
//     e^a >= e^-(1/16) is below 1.07 * 2^-32 / 40320 < 2^-47.2;
//   - Estrin's scheme over the rounded coefficients 1/n!: seven roundings of
//     at most half a unit of partial sums no larger than 1, and the
//     coefficients' own, below 8 * 2^-53 relative.
// Sum: below 2^-47, a quarter of kFastExponentialError.
template <class Lanes>
[[gnu::always_inline]] inline typename Lanes::Double smallExponential(typename Lanes::Double a) {
  using L = Lanes;
  using Double = typename L::Double;
  constexpr int kDegree = 7;
  constexpr TaylorCoefficients<kDegree> kTaylor{};
  const auto coefficient = [&](int n) { return L::broadcast(kTaylor.of[n]); };
  const Double a2 = L::mul(a, a);
  const Double a4 = L::mul(a2, a2);
  Double pairs[(kDegree + 1) / 2];
  for (int i = 0; i < (kDegree + 1) / 2; ++i) {
    pairs[i] = L::mulAdd(coefficient(2 * i + 1), a, coefficient(2 * i));
  }
  const Double low = L::mulAdd(pairs[1], a2, pairs[0]);
  const Double high = L::mulAdd(pairs[3], a2, pairs[2]);
  return L::mulAdd(high, a4, low);
}

}  // namespace
