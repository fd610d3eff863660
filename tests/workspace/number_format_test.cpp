#include "workspace/number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <random>
#include <string>

namespace {

std::string dataReal(double v) {
  char buffer[kDataRealMaxLength];
  return {buffer, formatDataReal(buffer, v)};
}

float floatFromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(DataReal, WritesPrintfLayoutWithProgramRules) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {1.25e-3, "1.25000000E-03"},
      {1.0, "1.00000000E+00"},
      {-2.5, "-2.50000000E+00"},
      {0.0, "0.00000000E+00"},
      {-0.0, "0.00000000E+00"},  // negative zero loses its sign
      {kInf, "+INF"},
      {-kInf, "-INF"},
      {kNan, "+NAN"},
      {-kNan, "-NAN"},  // the sign bit decides, also for a not-a-number
      {1e100, "1.00000000E+100"},
      {std::numeric_limits<float>::max(), "3.40282347E+38"},
      // smallest positive single: the exponent needs two digits, not three
      {floatFromBits(0x00000001), "1.40129846E-45"},
      // nine significant digits, rounded to nearest
      {0.1F, "1.00000001E-01"},
      {-1e-9, "-1.00000000E-09"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, dataReal(c.value)) << "value " << c.value;
  }
}

// "%.8E" as the standard library's exact conversion writes it, with the
// capital E; the comparison for values the program's own rules leave alone.
std::string exactDataReal(double v) {
  char buffer[32];
  std::string text(
      buffer,
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, 8).ptr);
  text[text.find('e')] = 'E';
  return text;
}

// Finite values other than zero go through a fast scaling that decides the
// rounding itself wherever it is beyond doubt; it must write what the exact
// conversion writes, near ties and powers of ten included.
TEST(DataReal, FastDigitsEqualTheExactConversion) {
  const double cases[] = {
      1.0,
      10.0,
      1e8,
      1e9,
      1e-9,
      123456789.0,
      999999999.0,
      999999999.5,
      9.999999995,
      9.9999999949999,
      0.5,
      1.000000005,
      1.000000015,
      2.5e-8,
      5e-324,
      2.2250738585072014e-308,
      0x1.fffffffffffffp1023,
      1e58,
      1e59,
      9.9999999e58,
      1e-58,
      1e-59,
      3.4028234663852886e38,
      1.4e-45,
      1.17549435e-38,
      1e-45,
  };
  for (const double v : cases) {
    EXPECT_EQ(exactDataReal(v), dataReal(v)) << std::hexfloat << v;
    EXPECT_EQ(exactDataReal(-v), dataReal(-v)) << std::hexfloat << -v;
  }
  std::mt19937_64 random(31);
  for (int i = 0; i < 300000; ++i) {
    const auto singleBits = static_cast<std::uint32_t>(random());
    const double single = floatFromBits(singleBits);
    const double any = std::bit_cast<double>(random());
    // Counts and their errors, as the spectrum tables hold them.
    const double count = static_cast<double>(random() % 100000);
    const double error = static_cast<float>(std::sqrt(count));
    for (const double v : {single, any, count, error}) {
      if (std::isfinite(v) && v != 0.0) {
        ASSERT_EQ(exactDataReal(v), dataReal(v)) << std::hexfloat << v;
      }
    }
  }
}

TEST(DataReal, NeverLongerThanItsBound) {
  EXPECT_EQ(kDataRealMaxLength, dataReal(-1.7976931348623157e308).size());
}

TEST(ConsoleFormats, FollowTheMenuLayouts) {
  EXPECT_EQ("0.300", formatFixed(0.3F, 3));                      // %1.3f
  EXPECT_EQ("200.00", formatFixed(200.0F, 2));                   // %3.2f
  EXPECT_EQ("2.50e-06", formatScientific(2.5e-6F, 2, false));    // %2.2e
  EXPECT_EQ("300.0", formatFixed(300.0F, 1));                    // %3.1f
  EXPECT_EQ("1.632993", formatFixed(1.6329932F, 6));             // %f
  EXPECT_EQ("1.234E-03", formatScientific(1.234e-3F, 3, true));  // %.3E
  EXPECT_EQ("1.2e-01", formatScientific(0.125, 1, false));  // exact tie rounds to even, as printf
}

TEST(ConsoleFormats, ZeroWithoutSignButTinyNegativesKeepIt) {
  EXPECT_EQ("0.000000", formatFixed(-0.0, 6));
  EXPECT_EQ("-0.000000", formatFixed(-1e-9, 6));
  EXPECT_EQ("0.00e+00", formatScientific(-0.0, 2, false));
  EXPECT_EQ("0.000E+00", formatScientific(-0.0, 3, true));
}

TEST(ConsoleFormats, NonFiniteValuesAreWords) {
  EXPECT_EQ("+INF", formatFixed(kInf, 3));
  EXPECT_EQ("-INF", formatScientific(-kInf, 2, false));
  EXPECT_EQ("+NAN", formatFixed(kNan, 1));
  EXPECT_EQ("-NAN", formatScientific(-kNan, 3, true));
}

// The value formatFixed shows is the value its text reads back as, for
// every magnitude, at the places the result tables use.
TEST(FixedValue, IsTheValueOfTheFixedText) {
  std::mt19937_64 generator(17);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-12, 12);
  std::uniform_int_distribution<int> places(0, 7);
  for (int i = 0; i < 200000; ++i) {
    const double v = std::ldexp(mantissa(generator), exponent(generator) * 3);
    const int decimals = places(generator);
    const std::string text = formatFixed(v, decimals);
    double expected = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    const double value = fixedValue(v, decimals);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected))
        << text << " from " << v << " with " << decimals;
  }
}

TEST(FixedValue, TiesToEvenAndZerosWithTheirTextsSign) {
  const struct {
    double v;
    int decimals;
    double shown;
  } cases[] = {
      {0.125, 2, 0.12},  // an exact tie, as the text rounds it
      {0.375, 2, 0.38},
      {-0.125, 2, -0.12},
      {2.5, 0, 2.0},
      {299.5254, 3, 299.525},
      {0.30000001192092896, 6, 0.3},  // the float 0.3
      {-0.0, 3, 0.0},                 // "0.000"
      {-1e-9, 3, -0.0},               // "-0.000"
      {0x1p60, 3, 0x1p60},            // beyond the places' reach: itself
  };
  for (const auto& c : cases) {
    const double value = fixedValue(c.v, c.decimals);
    EXPECT_EQ(value, c.shown) << c.v;
    EXPECT_EQ(std::signbit(value), std::signbit(c.shown)) << c.v;
  }
}

TEST(FixedTrimmed, NumbersAsTyped) {
  EXPECT_EQ("0.3", formatFixedTrimmed(0.3F, 6));
  EXPECT_EQ("200", formatFixedTrimmed(200.0F, 6));
  EXPECT_EQ("2.5", formatFixedTrimmed(2.5e-6 * 1e6, 6));
  EXPECT_EQ("0", formatFixedTrimmed(0.0, 6));
  EXPECT_EQ("-0.5", formatFixedTrimmed(-0.5, 6));
  EXPECT_EQ("+INF", formatFixedTrimmed(kInf, 6));
}

TEST(Integers, Decimal) {
  EXPECT_EQ("0", formatInteger(0));
  EXPECT_EQ("-2147483648", formatInteger(std::numeric_limits<std::int32_t>::min()));
  EXPECT_EQ("1000000", formatInteger(1000000));
}

// A German locale writes decimal commas through printf; the program must not.
TEST(ConsoleFormats, IgnoreTheProcessLocale) {
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (german == nullptr) {
    GTEST_SKIP() << "locale de_DE.UTF-8 is not installed here";
  }
  const std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
  EXPECT_EQ("0.300", formatFixed(0.3F, 3));
  EXPECT_EQ("1.25000000E-03", dataReal(1.25e-3));
  std::locale::global(previous);
  std::setlocale(LC_ALL, "C");
}

}  // namespace
