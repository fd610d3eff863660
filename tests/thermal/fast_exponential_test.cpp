// The building blocks of the fast model on the portable lane type; the vector
// units run the same templates and are compared value by value with the
// reference in scan_engine_test.cpp.
#include "thermal/engine/fast_exponential.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "thermal/engine/lanes_portable.h"
#include "thermal/engine/single_rounding.h"

namespace {

TEST(FastExponential, StaysWithinItsBoundOfTheLibrarysExp) {
  // The library's exp is within 0.52 units in the last place of e^a, which
  // the comparison must allow on top of the fast exponential's own bound.
  const double allowed = kFastExponentialError + 0x1.1p-52;
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> anywhere(kFastExponentialFloor, 0.0);
  std::uniform_real_distribution<double> small(-2.0, 0.0);
  const double fixed[] = {0.0,
                          -0.0,
                          -1e-300,
                          -0.34657359027997264,  // ln(2)/2: largest |r|
                          -0.34657359027997270,
                          -1.0,
                          -2.5,
                          -81.0,
                          -639.99,
                          -640.0,
                          kFastExponentialFloor};
  auto check = [&](double a) {
    const double expected = std::exp(a);
    const double error = std::fabs(fastExponential<PortableLanes>(a) - expected) / expected;
    EXPECT_LE(error, allowed) << "exponent " << a;
  };
  for (const double a : fixed) {
    check(a);
  }
  for (int i = 0; i < 200000; ++i) {
    check(anywhere(random));
    check(small(random));
  }
  EXPECT_EQ(1.0, fastExponential<PortableLanes>(0.0));
}

TEST(SmallExponential, StaysWithinTheFastExponentialsBoundOverItsRange) {
  const double allowed = kFastExponentialError + 0x1.1p-52;
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> range(-kSmallExponentBound, 0.0);
  auto check = [&](double a) {
    const double expected = std::exp(a);
    const double error = std::fabs(smallExponential<PortableLanes>(a) - expected) / expected;
    EXPECT_LE(error, allowed) << "exponent " << a;
  };
  for (const double a : {0.0, -0.0, -1e-300, -1e-9, -kSmallExponentBound}) {
    check(a);
  }
  for (int i = 0; i < 200000; ++i) {
    check(range(random));
  }
  EXPECT_EQ(1.0, smallExponential<PortableLanes>(0.0));
  EXPECT_EQ(1.0, smallExponential<PortableLanes>(-0.0));
}

double fromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

constexpr double kLargestSingle = std::numeric_limits<float>::max();

TEST(DoubtfulSingleRounding, MidpointsWithinTheToleranceAndSubnormalSingles) {
  constexpr std::uint64_t kTolerance = 100;
  // 1.5, whose low 29 bits are 0; the midpoint above 1.5f has them 1 << 28.
  const std::uint64_t oneAndAHalf = std::bit_cast<std::uint64_t>(1.5);
  const struct {
    double value;
    bool doubtful;
  } cases[] = {
      {1.5, false},  // a single itself
      {fromBits(oneAndAHalf + kMidpointPattern), true},
      {fromBits(oneAndAHalf + kMidpointPattern - kTolerance), true},
      {fromBits(oneAndAHalf + kMidpointPattern + kTolerance), true},
      {fromBits(oneAndAHalf + kMidpointPattern - kTolerance - 1), false},
      {fromBits(oneAndAHalf + kMidpointPattern + kTolerance + 1), false},
      {0.0, false},
      {0x1p-152, false},  // rounds to 0 whatever the error
      {0x1p-151, true},   // subnormal as a single, from here
      {0x1.8p-140, true},
      {0x1.fffffffffffffp-127, true},
      {0x1p-126, false},        // the smallest normal single
      {0x1.000001p-126, true},  // the midpoint just above it
      {kLargestSingle, false},
      // above it, the boundary where rounding goes to infinity
      {fromBits(std::bit_cast<std::uint64_t>(kLargestSingle) + kMidpointPattern), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.doubtful, PortableLanes::doubtfulSingleRounding(c.value, kTolerance))
        << std::hexfloat << c.value;
  }
}

}  // namespace
