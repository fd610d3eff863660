// The chi-square scan and the thermal model: the fast evaluation against the
// straightforward reference, on the sizes the performance targets name.
// Every result of every run must equal the reference to the bit; the exit
// status says whether it did.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_timing.h"
#include "support/synthetic_spectrum.h"
#include "thermal/chi_square_scan.h"
#include "thermal/scan_engine.h"
#include "thermal/thermal_model.h"
#include "thermal/vector_unit.h"
#include "workspace/number_format.h"

namespace {

constexpr InstrumentSettings kInstrument{.flightPath = 0.3F, .dwellTime = 2.5e-6F};

bool sameFindings(const ScanFindings& a, const ScanFindings& b) {
  return a.unsoundTemperatures == b.unsoundTemperatures &&
         std::memcmp(&a.firstUnsoundTemperature, &b.firstUnsoundTemperature, sizeof(float)) == 0 &&
         a.firstUnsoundStatus == b.firstUnsoundStatus &&
         a.firstZeroErrorChannel == b.firstZeroErrorChannel;
}

std::string count(std::int64_t n) { return formatInteger(n); }

// Times one scan size; false when any fast result differs from the reference.
// The targets are ratios for all hardware threads and for one thread (0:
// none).
bool benchmarkScan(const SyntheticSpectrum& spectrum, std::int32_t channels,
                   const TemperatureGrid& grid, int referenceRuns, int fastRuns, double target,
                   double oneThreadTarget) {
  std::vector<float> model(static_cast<std::size_t>(channels) + 1);
  const std::size_t points = static_cast<std::size_t>(grid.steps) + 1;
  std::vector<float> expected(points);
  ScanFindings expectedFindings;
  const double referenceTime = fastestRun(referenceRuns, [&] {
    expectedFindings = scanChiSquareReference(spectrum.counts, spectrum.errors, channels,
                                              kInstrument, grid, model, expected);
  });

  bool same = true;
  std::vector<float> curve(points);
  auto fastScan = [&](const ScanEngine& engine, KernelTally* tally) {
    const ScanFindings findings = scanChiSquareWith(
        engine, spectrum.counts, spectrum.errors, channels, kInstrument, grid, model, curve, tally);
    same = same && sameFindings(findings, expectedFindings) &&
           std::memcmp(curve.data(), expected.data(), points * sizeof(float)) == 0;
  };
  const ScanEngine allThreads{};
  const ScanEngine oneThread{.unit = widestVectorUnit(), .threads = 1};
  const double fastTime = fastestRun(fastRuns, [&] { fastScan(allThreads, nullptr); });
  const double oneThreadTime = fastestRun(fastRuns, [&] { fastScan(oneThread, nullptr); });
  KernelTally tally;
  fastScan(allThreads, &tally);

  const std::string size =
      "scan " + count(channels) + " channels x " + count(grid.steps) + " temperatures";
  const unsigned threads = std::max(1U, std::thread::hardware_concurrency());
  reportRatio(size, "reference", referenceTime, "fast (" + count(threads) + " threads)", fastTime,
              target);
  reportRatio(size, "reference", referenceTime, "fast (1 thread)", oneThreadTime, oneThreadTarget);
  report("  exact fallbacks: " + count(tally.exactNearMidpoint) +
         " near a single rounding boundary, " + count(tally.exactSubnormal) +
         " subnormal as single, of " + count(tally.laneValues) + " values computed in lanes (" +
         count(tally.skippedValues) + " skipped as certainly 0, " +
         count(tally.referenceTemperatures) + " temperatures left to the reference), " +
         count(tally.dividedTerms) + " chi-square terms divided");

  // Every other vector unit of this machine must agree too.
  for (const VectorUnit unit : {VectorUnit::Portable, VectorUnit::Avx2, VectorUnit::Avx512}) {
    if (vectorUnitAvailable(unit)) {
      const double unitTime =
          fastestRun(1, [&] { fastScan({.unit = unit, .threads = 0}, nullptr); });
      report("  " + std::string(vectorUnitName(unit)) + ": " + formatFixed(unitTime * 1e3, 2) +
             " ms");
    }
  }
  report(same ? "  every value equals the reference" : "  MISMATCH against the reference");
  return same;
}

// The model of one temperature, as the generator computes it.
bool benchmarkModel(std::int32_t channels) {
  std::vector<float> expected(static_cast<std::size_t>(channels) + 1);
  std::vector<float> values(expected.size());
  const double referenceTime =
      fastestRun(5, [&] { computeThermalModelReference(expected, channels, 300.0F, kInstrument); });
  const double fastTime =
      fastestRun(5, [&] { computeThermalModel(values, channels, 300.0F, kInstrument); });
  reportRatio("model of " + count(channels) + " channels (one temperature)", "reference",
              referenceTime, "fast (1 thread)", fastTime);
  const bool same = values == expected;
  report(same ? "  every value equals the reference" : "  MISMATCH against the reference");
  return same;
}

}  // namespace

int main() {
  report("vector unit: " + std::string(vectorUnitName(widestVectorUnit())) +
         ", hardware threads: " + count(std::thread::hardware_concurrency()));
  constexpr std::int32_t kChannels = 8000;
  // The model of 300 K scaled to two million neutrons over a background of 40.
  const SyntheticSpectrum spectrum =
      preparedSyntheticSpectrum(300.0F, kChannels, kInstrument, 2e6, 40.0);
  bool same = benchmarkScan(spectrum, kChannels, {.start = 100.0F, .step = 0.1F, .steps = 4000}, 2,
                            10, 35, 18);
  same = benchmarkScan(spectrum, kChannels, {.start = 250.0F, .step = 5.0F, .steps = 200}, 5, 40,
                       30, 0) &&
         same;
  same = benchmarkModel(100000) && same;
  return same ? 0 : 1;
}
