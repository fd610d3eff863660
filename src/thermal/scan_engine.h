#pragma once

#include <cstdint>
#include <span>

#include "thermal/chi_square_scan.h"
#include "thermal/engine/scan_kernel.h"
#include "thermal/thermal_model.h"
#include "thermal/vector_unit.h"

// The fast evaluation behind scanChiSquare and computeThermalModel, with the
// choices that tests and benchmarks vary. No choice changes a result: every
// temperature sums its channels in channel order in one lane of one thread,
// exactly as the reference does.
//
// Speed comes from three things. What does not depend on the temperature
// (t * t, t^-5, the chi-square of the leading channels whose model is 0) is
// computed once per scan. Temperatures share vector lanes, and the lanes run
// on several threads. The exponential is a polynomial with a known error
// bound instead of the C library's exp; a model value whose bound reaches a
// rounding boundary of single precision (about 6 in 100 000 values in the
// scan benchmark, plus values in the subnormal single range, about 3 in
// 100 000 there) is recomputed with exp itself.
//
// What the fast evaluation leaves to the reference as a whole: temperatures
// that are not positive and finite, instruments without a positive finite
// dwell time or a finite flight path, empty channel ranges, and scans whose
// tables do not fit in memory.
struct ScanEngine {
  VectorUnit unit = widestVectorUnit();  // must be available on this machine
  unsigned threads = 0;                  // 0: one per hardware thread
};

// scanChiSquare on engine; tally, when given, receives what the kernel met.
ScanFindings scanChiSquareWith(const ScanEngine& engine, std::span<const float> counts,
                               std::span<const float> errors, std::int32_t fitEndChannel,
                               InstrumentSettings instrument, const TemperatureGrid& grid,
                               std::span<float> model, std::span<float> chiSquare,
                               KernelTally* tally = nullptr);

// computeThermalModel on unit (one thread; the lanes hold channels).
ModelStatus computeThermalModelWith(VectorUnit unit, std::span<float> model, std::int32_t channels,
                                    float temperature, InstrumentSettings instrument,
                                    KernelTally* tally = nullptr);
