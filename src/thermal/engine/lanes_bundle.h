#pragma once

#include <cstdint>
#include <utility>

// kCount vectors of a lane type used as one: every operation is issued for
// all of them back to back. The exponential is a tree of dependent
// multiply-adds; several independent ones side by side keep the arithmetic
// units busy while each waits for its previous results.
//
// Internal linkage on purpose, as for every lane type (see model_formula.h).
namespace {

template <class L, int kCount>
struct BundledLanes {
  static constexpr int kWidth = L::kWidth * kCount;
  static constexpr bool kFusedMultiplyAdd = L::kFusedMultiplyAdd;
  static_assert(kWidth <= 64, "laneBits has one bit per lane");
  struct Double {
    typename L::Double part[kCount];
  };
  struct Floats {
    typename L::Floats part[kCount];
  };
  struct Mask {
    typename L::Mask part[kCount];
  };

  // The bundle (Double, Floats or Mask) whose part u is make(u), and act(u) for
  // every part; unrolled at compile time.
  template <class Bundle, class Make>
  static Bundle each(Make make) {
    return eachOf<Bundle>(make, std::make_integer_sequence<int, kCount>());
  }
  template <class Act>
  static void forEach(Act act) {
    forEachOf(act, std::make_integer_sequence<int, kCount>());
  }

  static Double broadcast(double x) {
    return each<Double>([x](int) { return L::broadcast(x); });
  }
  static Double load(const double* p) {
    return each<Double>([p](int u) { return L::load(p + u * L::kWidth); });
  }
  static void store(double* p, Double v) {
    forEach([&](int u) { L::store(p + u * L::kWidth, v.part[u]); });
  }
  static Double loadFloats(const float* p) {
    return each<Double>([p](int u) { return L::loadFloats(p + u * L::kWidth); });
  }
  static Floats narrow(Double v) {
    return each<Floats>([&](int u) { return L::narrow(v.part[u]); });
  }
  static Double widen(Floats f) {
    return each<Double>([&](int u) { return L::widen(f.part[u]); });
  }
  static void storeFloats(float* p, Floats f) {
    forEach([&](int u) { L::storeFloats(p + u * L::kWidth, f.part[u]); });
  }
  static Double roundToFloat(Double v) {
    return each<Double>([&](int u) { return L::roundToFloat(v.part[u]); });
  }

  static Double add(Double a, Double b) {
    return each<Double>([&](int u) { return L::add(a.part[u], b.part[u]); });
  }
  static Double sub(Double a, Double b) {
    return each<Double>([&](int u) { return L::sub(a.part[u], b.part[u]); });
  }
  static Double mul(Double a, Double b) {
    return each<Double>([&](int u) { return L::mul(a.part[u], b.part[u]); });
  }
  static Double div(Double a, Double b) {
    return each<Double>([&](int u) { return L::div(a.part[u], b.part[u]); });
  }
  static Double mulAdd(Double a, Double b, Double c) {
    return each<Double>([&](int u) { return L::mulAdd(a.part[u], b.part[u], c.part[u]); });
  }
  static Double negMulAdd(Double a, Double b, Double c) {
    return each<Double>([&](int u) { return L::negMulAdd(a.part[u], b.part[u], c.part[u]); });
  }
  static Double max(Double a, Double b) {
    return each<Double>([&](int u) { return L::max(a.part[u], b.part[u]); });
  }

  static bool any(Mask m) {
    bool found = false;
    forEach([&](int u) { found = found || L::any(m.part[u]); });
    return found;
  }
  static std::uint64_t laneBits(Mask m) {
    std::uint64_t bits = 0;
    forEach([&](int u) { bits |= L::laneBits(m.part[u]) << (u * L::kWidth); });
    return bits;
  }

  static Double scaleByPowerOfTwo(Double x, Double shifted) {
    return each<Double>([&](int u) { return L::scaleByPowerOfTwo(x.part[u], shifted.part[u]); });
  }
  static Mask doubtfulSingleRounding(Double v, std::uint64_t tolerance) {
    return each<Mask>([&](int u) { return L::doubtfulSingleRounding(v.part[u], tolerance); });
  }

 private:
  template <class Bundle, class Make, int... u>
  static Bundle eachOf(Make make, std::integer_sequence<int, u...>) {
    return Bundle{{make(u)...}};
  }
  template <class Act, int... u>
  static void forEachOf(Act act, std::integer_sequence<int, u...>) {
    (act(u), ...);
  }
};

}  // namespace
