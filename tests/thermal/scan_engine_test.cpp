#include "thermal/scan_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "thermal/chi_square_scan.h"
#include "thermal/engine/scan_kernel.h"
#include "thermal/model_formula.h"
#include "thermal/thermal_model.h"
#include "thermal/vector_unit.h"

namespace {

constexpr InstrumentSettings kDefaults{.flightPath = 0.3F, .dwellTime = 2.5e-6F};
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::vector<VectorUnit> availableUnits() {
  std::vector<VectorUnit> units;
  for (const VectorUnit unit : {VectorUnit::Portable, VectorUnit::Avx2, VectorUnit::Avx512}) {
    if (vectorUnitAvailable(unit)) {
      units.push_back(unit);
    }
  }
  return units;
}

std::string describe(VectorUnit unit, InstrumentSettings instrument, float temperature,
                     std::int32_t channels) {
  return std::string(vectorUnitName(unit)) + ": L " + std::to_string(instrument.flightPath) +
         " m, dwell " + std::to_string(instrument.dwellTime) + " s, T " +
         std::to_string(temperature) + " K, " + std::to_string(channels) + " channels";
}

// Same bits, so that a not-a-number equals itself and -0 differs from 0.
bool sameFloats(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Random but repeatable parameters over the ranges the program meets, and
// beyond them where the fast path must hand over to the reference.
class Cases {
 public:
  explicit Cases(std::uint64_t seed) : random_(seed) {}

  double uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random_);
  }
  // Spread evenly over the orders of magnitude between low and high.
  double logUniform(double low, double high) {
    return std::exp(uniform(std::log(low), std::log(high)));
  }
  bool oneIn(int n) { return std::uniform_int_distribution<int>(1, n)(random_) == 1; }
  // One of 0 .. n - 1.
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  std::int32_t channels(std::int32_t most) {
    return static_cast<std::int32_t>(std::lround(logUniform(1.0, most)));
  }

  // Mostly as measured; now and then one of the kinds below, or every value
  // infinite (a very short dwell time).
  InstrumentSettings instrument() {
    if (oneIn(4)) {
      return kDefaults;
    }
    switch (pick(30)) {
      case 0:
        return {.flightPath = flightPath(),
                .dwellTime = static_cast<float>(logUniform(1e-40, 1e-20))};
      case 1:
      case 2:
        return hugeValuesInstrument();
      case 3:
      case 4:
        return tinyValuesInstrument();
      default:
        return {.flightPath = flightPath(),
                .dwellTime = static_cast<float>(logUniform(1e-7, 1e-4))};
    }
  }
  // Values near the top of the single range, sums just within it or beyond:
  // a flight path of a fraction of a millimetre moves the peak to a few tens
  // of nanoseconds.
  InstrumentSettings hugeValuesInstrument() {
    return {.flightPath = static_cast<float>(logUniform(1e-5, 1e-3)),
            .dwellTime = static_cast<float>(logUniform(5e-9, 5e-8))};
  }
  // Subnormal values, sums near the smallest single: a very long dwell time.
  InstrumentSettings tinyValuesInstrument() {
    return {.flightPath = flightPath(), .dwellTime = static_cast<float>(logUniform(1e5, 1e8))};
  }
  float flightPath() { return static_cast<float>(oneIn(30) ? 0.0 : logUniform(0.05, 5.0)); }
  // A float anywhere in its range, subnormals included, with random
  // significand bits.
  float anyMagnitude() {
    const auto exponent = std::uniform_int_distribution<int>(-149, 127)(random_);
    return static_cast<float>(std::ldexp(uniform(1.0, 2.0), exponent));
  }
  float temperature() { return static_cast<float>(logUniform(1.0, 5000.0)); }

 private:
  std::mt19937_64 random_;
};

// ---------------------------------------------------------------------------
// The model of one temperature

TEST(FastModel, EqualsTheReferenceBitForBitOnEveryVectorUnit) {
  Cases cases(20240611);
  std::vector<KernelTally> tallies(availableUnits().size());
  for (int n = 0; n < 150; ++n) {
    const InstrumentSettings instrument = cases.instrument();
    const float temperature = cases.temperature();
    const std::int32_t channels = cases.channels(20000);
    std::vector<float> expected(static_cast<std::size_t>(channels) + 1, -7.0F);
    const ModelStatus status =
        computeThermalModelReference(expected, channels, temperature, instrument);
    for (std::size_t u = 0; u < tallies.size(); ++u) {
      const VectorUnit unit = availableUnits()[u];
      std::vector<float> values(expected.size(), -7.0F);
      ASSERT_EQ(status, computeThermalModelWith(unit, values, channels, temperature, instrument,
                                                &tallies[u]))
          << describe(unit, instrument, temperature, channels);
      // A model without status Ok has unspecified values.
      if (status == ModelStatus::Ok) {
        ASSERT_TRUE(sameFloats(expected, values))
            << describe(unit, instrument, temperature, channels);
      }
    }
  }
  // Each unit met both kinds of doubtful values and recomputed them; the two
  // fused-multiply-add units compute the same fast values, so they doubt the
  // same ones.
  for (std::size_t u = 0; u < tallies.size(); ++u) {
    EXPECT_GT(tallies[u].exactNearMidpoint, 0) << vectorUnitName(availableUnits()[u]);
    EXPECT_GT(tallies[u].exactSubnormal, 0) << vectorUnitName(availableUnits()[u]);
    EXPECT_GT(tallies[u].skippedValues, 0) << vectorUnitName(availableUnits()[u]);
  }
  if (tallies.size() == 3) {
    EXPECT_EQ(tallies[1].exactNearMidpoint, tallies[2].exactNearMidpoint);
    EXPECT_EQ(tallies[1].exactSubnormal, tallies[2].exactSubnormal);
  }
}

TEST(FastModel, ParametersWithoutAModelGiveTheReferenceStatus) {
  const struct {
    float temperature;
    std::int32_t channels;
    InstrumentSettings instrument;
  } cases[] = {
      {0.0F, 100, kDefaults},        {-300.0F, 100, kDefaults},
      {kNan, 100, kDefaults},        {300.0F, 100, {0.3F, 0.0F}},
      {300.0F, 100, {0.3F, kNan}},   {300.0F, 4, kDefaults},
      {300.0F, 100, {0.3F, kInf}},   {300.0F, 100, {kNan, 2.5e-6F}},
      {300.0F, 100, {0.0F, 1e-10F}},  // t^-5 beyond the single range: not finite
      {kInf, 10, kDefaults},          // the pure power law
      {1.0F, 3, {5.0F, 1e-6F}},       // everything below the cutoff
  };
  for (const VectorUnit unit : availableUnits()) {
    for (const auto& c : cases) {
      std::vector<float> expected(static_cast<std::size_t>(c.channels) + 1, -7.0F);
      std::vector<float> values(expected);
      const ModelStatus status =
          computeThermalModelReference(expected, c.channels, c.temperature, c.instrument);
      EXPECT_EQ(status,
                computeThermalModelWith(unit, values, c.channels, c.temperature, c.instrument))
          << describe(unit, c.instrument, c.temperature, c.channels);
      if (status == ModelStatus::Ok) {
        EXPECT_TRUE(sameFloats(expected, values))
            << describe(unit, c.instrument, c.temperature, c.channels);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The scan

struct Spectrum {
  std::vector<float> counts;
  std::vector<float> errors;
};

// The model of some temperature with noise on top, as a prepared spectrum
// roughly looks; a few channels get an error of 0, a zero or negative count.
Spectrum noisySpectrum(Cases& cases, std::int32_t channels, InstrumentSettings instrument) {
  const auto entries = static_cast<std::size_t>(channels) + 1;
  Spectrum s{std::vector<float>(entries, 0.0F), std::vector<float>(entries, 0.0F)};
  std::vector<float> model(entries, 0.0F);
  computeThermalModelReference(model, channels, cases.temperature(), instrument);
  for (std::size_t i = 1; i < entries; ++i) {
    const double level = std::isfinite(model[i]) ? model[i] : 0.0;
    s.counts[i] = static_cast<float>(level * cases.uniform(0.9, 1.1) + cases.uniform(-1e-6, 1e-6));
    s.errors[i] = static_cast<float>(level * 0.05 + 1e-5);
  }
  // Channels whose terms a multiplication by the error's reciprocal cannot
  // give (the count not finite, the error 0 or not finite) and channels at
  // the ends of the ranges where it still must.
  const bool unusual = cases.oneIn(3);
  for (int special = 0; special < 4; ++special) {
    const auto i = static_cast<std::size_t>(cases.channels(channels));
    if (unusual) {
      const struct {
        float count;
        float error;
      } kUnusual[] = {
          {s.counts[i], 0.0F}, {s.counts[i], -0.0F},  {s.counts[i], kInf},
          {s.counts[i], kNan}, {kNan, s.errors[i]},   {kInf, s.errors[i]},
          {-kInf, 0.0F},       {s.counts[i], 1e-45F}, {s.counts[i], 1.1754942e-38F},
          {3.4e38F, 1e-45F},   {-3.4e38F, 3.4e38F},   {s.counts[i], 3.4e38F},
      };
      const auto& chosen = kUnusual[cases.pick(std::size(kUnusual))];
      s.counts[i] = chosen.count;
      s.errors[i] = chosen.error;
    } else {
      s.counts[i] = cases.oneIn(2) ? 0.0F : -s.counts[i];
    }
  }
  return s;
}

TemperatureGrid randomGrid(Cases& cases) {
  TemperatureGrid grid{.start = cases.temperature(),
                       .step = static_cast<float>(cases.uniform(-50.0, 50.0)),
                       .steps = static_cast<std::int32_t>(cases.uniform(0.0, 41.0))};
  if (cases.oneIn(5)) {
    grid.start = static_cast<float>(cases.uniform(-100.0, 20.0));  // through 0 K
  }
  return grid;
}

void expectScansAgree(const Spectrum& s, std::int32_t fitEndChannel, InstrumentSettings instrument,
                      const TemperatureGrid& grid, std::vector<KernelTally>* tallies = nullptr) {
  const auto points = static_cast<std::size_t>(std::max(grid.steps, 0)) + 1;
  std::vector<float> model(static_cast<std::size_t>(std::max(fitEndChannel, 0)) + 1);
  std::vector<float> expected(points, -1.0F);
  const ScanFindings findings =
      scanChiSquareReference(s.counts, s.errors, fitEndChannel, instrument, grid, model, expected);
  const std::vector<VectorUnit> units = availableUnits();
  for (std::size_t u = 0; u < units.size(); ++u) {
    for (const unsigned threads : {1U, 2U}) {
      std::vector<float> chiSquare(points, -1.0F);
      const ScanFindings found = scanChiSquareWith(
          {.unit = units[u], .threads = threads}, s.counts, s.errors, fitEndChannel, instrument,
          grid, model, chiSquare, tallies != nullptr ? &(*tallies)[u] : nullptr);
      const std::string what = describe(units[u], instrument, grid.start, fitEndChannel) +
                               ", step " + std::to_string(grid.step) + " x " +
                               std::to_string(grid.steps) + ", " + std::to_string(threads) +
                               " threads";
      ASSERT_TRUE(sameFloats(expected, chiSquare)) << what;
      EXPECT_EQ(findings.unsoundTemperatures, found.unsoundTemperatures) << what;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(findings.firstUnsoundTemperature),
                std::bit_cast<std::uint32_t>(found.firstUnsoundTemperature))
          << what;
      EXPECT_EQ(findings.firstUnsoundStatus, found.firstUnsoundStatus) << what;
      EXPECT_EQ(findings.firstZeroErrorChannel, found.firstZeroErrorChannel) << what;
    }
  }
}

TEST(FastScan, EqualsTheReferenceBitForBitOnEveryVectorUnit) {
  Cases cases(77031);
  std::vector<KernelTally> tallies(availableUnits().size());
  for (int n = 0; n < 40; ++n) {
    const InstrumentSettings instrument = cases.instrument();
    const std::int32_t fitEndChannel = cases.channels(20000);
    const Spectrum s = noisySpectrum(cases, fitEndChannel, instrument);
    expectScansAgree(s, fitEndChannel, instrument, randomGrid(cases), &tallies);
  }
  for (std::size_t u = 0; u < tallies.size(); ++u) {
    EXPECT_GT(tallies[u].exactNearMidpoint, 0) << vectorUnitName(availableUnits()[u]);
    EXPECT_GT(tallies[u].exactSubnormal, 0) << vectorUnitName(availableUnits()[u]);
    EXPECT_GT(tallies[u].referenceTemperatures, 0) << vectorUnitName(availableUnits()[u]);
    EXPECT_GT(tallies[u].dividedTerms, 0) << vectorUnitName(availableUnits()[u]);
  }
}

TEST(FastScan, ErrorsAndCountsOfEveryMagnitudeGiveTheReferenceQuotients) {
  // Errors across the whole float range and counts up to the largest float,
  // through the whole scan with its table of reciprocals and its threads:
  // terms that overflow, curves that reach infinity. The kernels' quotients
  // themselves are checked to the last bit of the double sums below.
  Cases cases(4111);
  for (int n = 0; n < 6; ++n) {
    const InstrumentSettings instrument = n % 2 == 0 ? kDefaults : cases.instrument();
    const std::int32_t fitEndChannel = 3000 + n;
    Spectrum s = noisySpectrum(cases, fitEndChannel, instrument);
    for (std::size_t i = 1; i < s.errors.size(); ++i) {
      s.errors[i] = cases.anyMagnitude();
      if (cases.oneIn(4)) {
        s.counts[i] = cases.oneIn(2) ? cases.anyMagnitude() : -cases.anyMagnitude();
      }
    }
    expectScansAgree(s, fitEndChannel, instrument,
                     {.start = cases.temperature(), .step = 7.0F, .steps = 19});
  }
}

TEST(FastScan, EdgesOfGridsChannelsAndInstruments) {
  Cases cases(5);
  const Spectrum s = noisySpectrum(cases, 300, kDefaults);
  const struct {
    std::int32_t fitEndChannel;
    InstrumentSettings instrument;
    TemperatureGrid grid;
  } edges[] = {
      // channel counts around every lane width and step of channels
      {1, kDefaults, {250.0F, 5.0F, 9}},
      {7, kDefaults, {250.0F, 5.0F, 9}},
      {9, kDefaults, {250.0F, 5.0F, 17}},
      {17, kDefaults, {250.0F, 5.0F, 3}},
      {33, kDefaults, {250.0F, 5.0F, 8}},
      // sums of 0: four channels at 300 K underflow entirely, between sound points
      {4, kDefaults, {200.0F, 100.0F, 11}},
      {5, kDefaults, {1.0F, 150.0F, 20}},
      // grid points at and below 0 K, not a number, infinite
      {300, kDefaults, {-20.0F, 5.0F, 12}},
      {300, kDefaults, {300.0F, kNan, 3}},
      {300, kDefaults, {3e38F, 3e38F, 3}},
      // instruments the lanes leave to the reference
      {300, {0.3F, 0.0F}, {300.0F, 5.0F, 3}},
      {300, {0.3F, kInf}, {300.0F, 5.0F, 3}},
      {300, {kNan, 2.5e-6F}, {300.0F, 5.0F, 3}},
      {300, {0.0F, 2.5e-6F}, {300.0F, 5.0F, 3}},
      // no channels, no temperatures
      {0, kDefaults, {300.0F, 5.0F, 3}},
      {-5, kDefaults, {300.0F, 5.0F, 3}},
      {300, kDefaults, {300.0F, 5.0F, 0}},
  };
  for (const auto& edge : edges) {
    expectScansAgree(s, edge.fitEndChannel, edge.instrument, edge.grid);
  }
}

TEST(FastScan, ErrorsOfZeroGiveTheReferenceInfinityAndNotANumber) {
  Cases cases(11);
  Spectrum s = noisySpectrum(cases, 400, kDefaults);
  std::vector<float> model(401);
  computeThermalModelReference(model, 400, 300.0F, kDefaults);
  std::copy(model.begin(), model.end(), s.counts.begin());
  s.errors[3] = 0.0F;    // the model is 0 there at every grid point: 0/0
  s.errors[200] = 0.0F;  // and positive here: infinity, except where counts match exactly
  expectScansAgree(s, 400, kDefaults, {.start = 280.0F, .step = 10.0F, .steps = 5});
}

TEST(FastScan, ManyTemperaturesShareTheThreads) {
  // Enough work for every thread, and lanes padded in the last block.
  Cases cases(3);
  const Spectrum s = noisySpectrum(cases, 3000, kDefaults);
  expectScansAgree(s, 3000, kDefaults, {.start = 100.0F, .step = 0.7F, .steps = 203});
}

// ---------------------------------------------------------------------------
// The kernels' sums in double, before the scan rounds chi-square to a single:
// a quotient one unit in the last place off shows here, where the rounded
// curve would almost always hide it.

struct LaneSums {
  std::vector<double> modelSum;
  std::vector<double> chiSquare;
};

// What the reference forms for each thermal energy, in double, by the
// formulas it is written with.
LaneSums referenceLaneSums(const Spectrum& s, std::int32_t channels, InstrumentSettings instrument,
                           const std::vector<double>& energies) {
  LaneSums sums;
  const double numerator = modelExponentNumerator(instrument.flightPath);
  std::vector<float> values(static_cast<std::size_t>(channels) + 1);
  for (const double energy : energies) {
    double sum = 0.0;
    for (std::size_t i = 1; i < values.size(); ++i) {
      values[i] = unnormalisedModelValue(numerator, energy, flightTime(i, instrument.dwellTime));
      sum += static_cast<double>(values[i]);
    }
    double chi = 0.0;
    for (std::size_t i = 1; i < values.size(); ++i) {
      const auto model = static_cast<float>(static_cast<double>(values[i]) / sum);
      chi += chiSquareTerm(s.counts[i], s.errors[i], model);
    }
    sums.modelSum.push_back(sum);
    sums.chiSquare.push_back(chi);
  }
  return sums;
}

// The same from one call of a unit's kernel per group of lanes, on tables
// built as the scan builds them (no channel skipped).
LaneSums kernelLaneSums(VectorUnit unit, const Spectrum& s, std::int32_t channels,
                        InstrumentSettings instrument, const std::vector<double>& energies,
                        KernelTally& tally) {
  const ScanKernel& kernel = scanKernelFor(unit);
  const auto entries = static_cast<std::size_t>(channels) + 1;
  std::vector<double> inverseSquared(entries, 1.0);
  std::vector<double> power(entries, 0.0);
  std::vector<double> inverseErrors(entries, 0.0);
  for (std::size_t i = 1; i < entries; ++i) {
    const double t = flightTime(i, instrument.dwellTime);
    inverseSquared[i] = 1.0 / (t * t);
    power[i] = 1.0 / (t * t * (t * t) * t);
    if (std::isfinite(s.counts[i]) && std::isfinite(s.errors[i]) && s.errors[i] != 0.0F) {
      inverseErrors[i] = 1.0 / static_cast<double>(s.errors[i]);
    }
  }
  const double noSkippedChannels = 0.0;
  const ScanChannels tables{.channels = channels,
                            .exponentNumerator = modelExponentNumerator(instrument.flightPath),
                            .dwellTime = instrument.dwellTime,
                            .inverseSquaredFlightTime = inverseSquared.data(),
                            .power = power.data(),
                            .counts = s.counts.data(),
                            .errors = s.errors.data(),
                            .inverseErrors = inverseErrors.data(),
                            .zeroModelChiSquare = &noSkippedChannels};
  LaneSums sums{std::vector<double>(energies.size()), std::vector<double>(energies.size())};
  std::vector<float> scratch(kernel.width * entries);
  for (std::size_t begin = 0; begin < energies.size(); begin += kernel.width) {
    kernel.scanTemperatureLanes(tables, 1, energies.data() + begin, scratch.data(),
                                sums.modelSum.data() + begin, sums.chiSquare.data() + begin, tally);
  }
  return sums;
}

TEST(ScanKernels, ModelSumsAndChiSquareEqualTheReferenceInDouble) {
  // Divisors of every significand: sums of models of many temperatures,
  // errors anywhere in the float range; dividends from the model's scale to
  // the largest float, and the channels the kernels must divide in.
  Cases cases(99173);
  std::vector<KernelTally> tallies(availableUnits().size());
  for (int n = 0; n < 40; ++n) {
    const InstrumentSettings instrument = n % 4 == 0   ? kDefaults
                                          : n % 4 == 1 ? cases.hugeValuesInstrument()
                                          : n % 4 == 2 ? cases.tinyValuesInstrument()
                                                       : cases.instrument();
    const std::int32_t channels = cases.channels(600);
    Spectrum s = noisySpectrum(cases, channels, instrument);
    for (std::size_t i = 1; i < s.errors.size(); ++i) {
      if (cases.oneIn(2)) {
        s.errors[i] = cases.anyMagnitude();
      }
      if (cases.oneIn(8)) {
        s.counts[i] = cases.oneIn(2) ? cases.anyMagnitude() : -cases.anyMagnitude();
      }
    }
    // A multiple of every kernel's width: 64 temperatures.
    std::vector<double> energies;
    for (int k = 0; k < 64; ++k) {
      energies.push_back(modelThermalEnergy(cases.temperature()));
    }
    const LaneSums expected = referenceLaneSums(s, channels, instrument, energies);
    for (std::size_t u = 0; u < tallies.size(); ++u) {
      const VectorUnit unit = availableUnits()[u];
      const LaneSums found = kernelLaneSums(unit, s, channels, instrument, energies, tallies[u]);
      for (std::size_t k = 0; k < energies.size(); ++k) {
        const std::string what =
            describe(unit, instrument, 0.0F, channels) + ", energy " + std::to_string(energies[k]);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(expected.modelSum[k]),
                  std::bit_cast<std::uint64_t>(found.modelSum[k]))
            << what;
        // A sum that cannot normalise leaves chi-square without meaning.
        if (modelSumStatus(expected.modelSum[k]) == ModelStatus::Ok) {
          ASSERT_EQ(std::bit_cast<std::uint64_t>(expected.chiSquare[k]),
                    std::bit_cast<std::uint64_t>(found.chiSquare[k]))
              << what << ": " << expected.chiSquare[k] << " against " << found.chiSquare[k];
        }
      }
    }
  }
  for (std::size_t u = 0; u < tallies.size(); ++u) {
    EXPECT_GT(tallies[u].dividedTerms, 0) << vectorUnitName(availableUnits()[u]);
  }
}

TEST(VectorUnits, TheWidestIsAvailableAndPortableAlwaysIs) {
  EXPECT_TRUE(vectorUnitAvailable(VectorUnit::Portable));
  EXPECT_TRUE(vectorUnitAvailable(widestVectorUnit()));
  EXPECT_EQ("AVX-512", vectorUnitName(VectorUnit::Avx512));
}

}  // namespace
