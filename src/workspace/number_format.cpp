#include "workspace/number_format.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "workspace/powers_of_ten.h"

namespace {

// The sign-carrying word for a value that is not finite, or nullptr.
const char* nonFiniteWord(double v) {
  if (std::isfinite(v)) {
    return nullptr;
  }
  const bool negative = std::signbit(v);
  if (std::isinf(v)) {
    return negative ? "-INF" : "+INF";
  }
  return negative ? "-NAN" : "+NAN";
}

// Exact zero loses its sign; a tiny negative value that merely rounds to zero
// in the chosen precision keeps it, as printf would.
double withoutZeroSign(double v) { return v == 0.0 ? 0.0 : v; }

// Room for any "%.Nf" of a double with N <= 17: 309 integer digits, sign, point.
using FixedBuffer = std::array<char, 400>;

// magnitude * 10^k in at most three exact-power steps, each rounding once:
// within 3 * 2^-53 relative of the exact product.
double scaleByPowerOfTen(double magnitude, int k) {
  assert(std::abs(k) <= 3 * kLargestExactPowerOfTen);
  while (k > kLargestExactPowerOfTen) {
    magnitude *= kExactPowersOfTen[kLargestExactPowerOfTen];
    k -= kLargestExactPowerOfTen;
  }
  while (k < -kLargestExactPowerOfTen) {
    magnitude /= kExactPowersOfTen[kLargestExactPowerOfTen];
    k += kLargestExactPowerOfTen;
  }
  return k >= 0 ? magnitude * kExactPowersOfTen[static_cast<std::size_t>(k)]
                : magnitude / kExactPowersOfTen[static_cast<std::size_t>(-k)];
}

// Decimal exponents the fast path takes: three scaling steps at most, and
// two exponent digits.
constexpr int kFastDecimalExponentLimit = 58;
// How far the scaled value may be from the exact one: 3 * 2^-53 of 10^9 is
// 3.4e-7; a rounding decision closer than this goes to the exact path.
constexpr double kScaledTolerance = 1e-6;

char* writeTwoDigits(char* out, unsigned value) {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
  return out + 2;
}

// "%.8E" of a positive normal double by scaling it to nine digits before
// the point in double arithmetic: done when the rounding to an integer is
// beyond doubt, which is all but about one value in a million (near-ties)
// and exact powers of ten. Returns nullptr, having written nothing that
// counts, when the exact path must decide.
char* formatDataRealFast(char* out, double magnitude) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int binaryExponent = static_cast<int>(bits >> 52) - 1023;
  if (binaryExponent == -1023) {
    return nullptr;  // subnormal
  }
  // floor(binaryExponent * log10(2)): the decimal exponent or one less.
  int decimalExponent = (binaryExponent * 78913) >> 18;
  if (decimalExponent > kFastDecimalExponentLimit || decimalExponent < -kFastDecimalExponentLimit) {
    return nullptr;
  }
  double scaled = scaleByPowerOfTen(magnitude, 8 - decimalExponent);
  if (scaled >= 1e9) {
    ++decimalExponent;
    scaled = scaleByPowerOfTen(magnitude, 8 - decimalExponent);
  }
  // Nine digits before the point now, as far as the three roundings allow:
  // the estimate was neither too high nor two or more too low.
  assert(scaled > 0.99e8 && scaled < 1e9);
  // Away from 10^8 and from carrying into 10^9, and away from a tie.
  const double fraction = scaled - std::floor(scaled);
  if (scaled < 1e8 + kScaledTolerance || scaled >= 1e9 - 0.5 - kScaledTolerance ||
      std::fabs(fraction - 0.5) <= kScaledTolerance) {
    return nullptr;
  }
  // Adding a half is exact at this size; the floor is the rounded value.
  const auto digits = static_cast<std::uint32_t>(std::floor(scaled + 0.5));
  out[0] = static_cast<char>('0' + digits / 100000000);
  out[1] = '.';
  std::uint32_t rest = digits % 100000000;
  for (int pair = 3; pair >= 0; --pair) {
    writeTwoDigits(out + 2 + 2 * pair, rest % 100);
    rest /= 100;
  }
  out[10] = 'E';
  out[11] = decimalExponent < 0 ? '-' : '+';
  return writeTwoDigits(out + 12, static_cast<unsigned>(std::abs(decimalExponent)));
}

}  // namespace

char* formatDataReal(char* out, double v) {
  if (const char* word = nonFiniteWord(v)) {
    std::memcpy(out, word, 4);
    return out + 4;
  }
  if (v != 0.0) {
    char* const digits = std::signbit(v) ? out + 1 : out;
    if (char* const end = formatDataRealFast(digits, std::fabs(v))) {
      out[0] = std::signbit(v) ? '-' : out[0];
      return end;
    }
  }
  char* end = std::to_chars(out, out + kDataRealMaxLength, withoutZeroSign(v),
                            std::chars_format::scientific, 8)
                  .ptr;
  // to_chars writes the exponent as printf does (sign, at least two digits)
  // but with a lower-case e.
  for (char* c = out; c != end; ++c) {
    if (*c == 'e') {
      *c = 'E';
      break;
    }
  }
  return end;
}

char* formatInteger(char* out, std::int64_t value) {
  return std::to_chars(out, out + 20, value).ptr;
}

std::string formatFixed(double v, int decimals) {
  if (const char* word = nonFiniteWord(v)) {
    return word;
  }
  FixedBuffer buffer;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                    withoutZeroSign(v), std::chars_format::fixed, decimals);
  return {buffer.data(), result.ptr};
}

double fixedValue(double v, int decimals) {
  double scale = 1.0;
  for (int place = 0; place < decimals; ++place) {
    scale *= 10.0;  // exact up to 10^22
  }
  const double magnitude = std::abs(v);
  const double product = magnitude * scale;
  constexpr double kExactIntegers = 0x1p53;
  if (!(product < kExactIntegers)) {
    return v;
  }
  // magnitude * scale exactly is product + residual, |residual| at most half
  // a unit of product. Rounded to a whole number: below 1 product is its own
  // fraction, above 1 it lies within a factor of 2 of its whole part, so the
  // fraction is exact, and so is fraction - 0.5 where the fraction lies near
  // 1/2, the only place where the residual can decide. The sign of excess is
  // then that of the exact distance from the half.
  const double residual = std::fma(magnitude, scale, -product);
  double whole = std::floor(product);
  double fraction = product - whole;
  if (fraction == 0.0 && residual < 0.0) {
    // The exact value lies below the whole number product.
    whole -= 1.0;
    fraction = 1.0;
  }
  const double excess = (fraction - 0.5) + residual;
  if (excess > 0.0 || (excess == 0.0 && std::fmod(whole, 2.0) != 0.0)) {
    whole += 1.0;
  }
  // formatFixed writes an exact zero without sign, a negative that rounds to
  // zero with its sign.
  return v == 0.0 ? 0.0 : std::copysign(whole / scale, v);
}

std::string formatFixedTrimmed(double v, int decimals) {
  std::string text = formatFixed(v, decimals);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') {
      text.pop_back();
    }
  }
  return text;
}

std::string formatScientific(double v, int decimals, bool upperCase) {
  if (const char* word = nonFiniteWord(v)) {
    return word;
  }
  FixedBuffer buffer;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                    withoutZeroSign(v), std::chars_format::scientific, decimals);
  std::string text(buffer.data(), result.ptr);
  if (upperCase) {
    text[text.find('e')] = 'E';
  }
  return text;
}

std::string formatInteger(std::int64_t value) {
  std::array<char, 24> buffer;
  return {buffer.data(), formatInteger(buffer.data(), value)};
}
