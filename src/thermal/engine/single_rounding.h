#pragma once

#include <cstdint>

// Where rounding a non-negative double to single precision can go either way,
// as bit patterns of the double, for the lane types' doubtfulSingleRounding:
// true where v lies in [2^-151, 2^-126) (the single's subnormal range, whose
// spacing the double's bits do not show; below it every value rounds to 0),
// or where the 29 low significand bits, which the rounding drops, lie within
// `tolerance` units of the pattern of a midpoint between two singles.
//
// Internal linkage on purpose, as for every lane type (see model_formula.h).
namespace {

inline constexpr std::uint64_t kDroppedBits = (std::uint64_t{1} << 29) - 1;
inline constexpr std::uint64_t kMidpointPattern = std::uint64_t{1} << 28;
// 2^-151 and 2^-126.
inline constexpr std::uint64_t kSingleZeroBelowBits = std::uint64_t{1023 - 151} << 52;
inline constexpr std::uint64_t kSmallestNormalSingleBits = std::uint64_t{1023 - 126} << 52;

}  // namespace
