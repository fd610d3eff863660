// The fit on spectra whose temperature is known: measured spectra made from
// the thermal model itself, a flat background and counting noise, each with
// its own fixed seed. The recovered temperatures must scatter around the
// truth without bias, and the one-sigma intervals must hold the truth about
// as often as one sigma promises.
//
// The counts are high on purpose. The errors of a measured spectrum are the
// square roots of the counts observed, not of the counts expected, and such a
// chi-square leans towards channels that happened to count low: the fitted
// temperature comes out higher by about 0.17 sigma at 50000 neutrons per
// spectrum and 0.05 sigma at 500000 (a property of the program's chi-square,
// the same in the dialogue). At 500000 that lies below what 300 spectra can
// resolve, so what is left to see is the fit itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fit/spectrum_file.h"
#include "support/dialogue.h"
#include "thermal/thermal_model.h"
#include "workspace/number_format.h"

namespace {

constexpr std::int32_t kChannels = 400;    // after channel 0
constexpr std::int32_t kCutChannels = 62;  // channel zero with the default chopper and dwell time
constexpr double kBackground = 200.0;      // mean counts per channel
constexpr double kNeutrons = 500000.0;     // mean counts in the time-of-flight peak
constexpr int kSpectraPerTemperature = 100;
constexpr float kGridHalfWidth = 20.0F;  // kelvin either side of the truth
constexpr float kGridStep = 1.0F;  // about the one-sigma width: both ways of finding it are used

// A raw spectrum file as an acquisition writes it: channel 0 first, one
// Poisson count per line; the peak starts after channel zero, where the
// preparation puts model channel 1.
std::string syntheticSpectrum(float temperature, std::uint32_t seed) {
  const Workspace defaults;
  std::vector<float> shape(static_cast<std::size_t>(kChannels - kCutChannels) + 1, 0.0F);
  const ModelStatus status =
      computeThermalModel(shape, kChannels - kCutChannels, temperature,
                          {.flightPath = defaults.flightPath, .dwellTime = defaults.dwellTime});
  EXPECT_EQ(status, ModelStatus::Ok);
  std::mt19937 generator(seed);
  std::string text;
  for (std::int32_t channel = 0; channel <= kChannels; ++channel) {
    double expected = kBackground;
    if (channel > kCutChannels) {
      expected += kNeutrons * shape[static_cast<std::size_t>(channel - kCutChannels)];
    }
    std::poisson_distribution<std::int64_t> counts(expected);
    text += formatInteger(counts(generator)) + "\n";
  }
  return text;
}

struct Recovery {
  double deviation;  // fitted less true temperature
  double below;      // one sigma below the fitted temperature
  double above;      // one sigma above it
};

std::vector<Recovery> recoverTemperature(float temperature, std::uint32_t firstSeed) {
  TemporaryDirectory directory;
  FitOptions options;
  options.method = FitMethod::Classic;
  options.gridStart = temperature - kGridHalfWidth;
  options.gridStep = kGridStep;
  options.gridSteps = static_cast<std::int32_t>(2 * kGridHalfWidth / kGridStep) + 1;
  // Before time-of-flight zero there is background only. (The last tenth of
  // so short a spectrum still holds a trace of the slowest neutrons of a cold
  // peak, which would raise the background and the temperature with it.)
  options.background = BackgroundRange{1, 50};
  std::vector<Recovery> recoveries;
  for (int n = 0; n < kSpectraPerTemperature; ++n) {
    // Appended piece by piece: GCC 12 at -O3 reports a false overlap in
    // "s" + std::string (-Wrestrict).
    std::string name = "s";
    name += formatInteger(n);
    name += ".asc";
    directory.write(name,
                    syntheticSpectrum(temperature, firstSeed + static_cast<std::uint32_t>(n)));
    const FileOutcome outcome = fitSpectrumFile((directory.path() / name).string(), options);
    EXPECT_TRUE(outcome.classic) << outcome.error;
    if (!outcome.classic) {
      continue;
    }
    const ChiSquareMinimum& minimum = outcome.classic->minimum;
    EXPECT_EQ(minimum.place, MinimumPlace::Interior);
    EXPECT_TRUE(minimum.lower.reached && minimum.upper.reached);
    recoveries.push_back({minimum.temperature - temperature,
                          minimum.temperature - minimum.lower.temperature,
                          minimum.upper.temperature - minimum.temperature});
  }
  return recoveries;
}

// Mean and sample spread of values.
struct Spread {
  double mean;
  double deviation;
};

Spread spreadOf(const std::vector<double>& values) {
  double sum = 0.0;
  double sumOfSquares = 0.0;
  for (const double value : values) {
    sum += value;
    sumOfSquares += value * value;
  }
  const double n = static_cast<double>(values.size());
  const double mean = sum / n;
  return {mean, std::sqrt((sumOfSquares - n * mean * mean) / (n - 1))};
}

TEST(SyntheticSpectra, RecoveredTemperaturesAreUnbiasedAndTheirIntervalsHold) {
  std::vector<Recovery> all;
  std::uint32_t seed = 1000;
  for (const float temperature : {200.0F, 300.0F, 500.0F}) {
    SCOPED_TRACE(temperature);
    const std::vector<Recovery> recoveries = recoverTemperature(temperature, seed);
    seed += kSpectraPerTemperature;
    ASSERT_EQ(recoveries.size(), static_cast<std::size_t>(kSpectraPerTemperature));
    std::vector<double> deviations;
    for (const Recovery& r : recoveries) {
      deviations.push_back(r.deviation);
    }
    // No bias beyond three standard errors of the mean.
    const Spread spread = spreadOf(deviations);
    EXPECT_LT(std::abs(spread.mean), 3.0 * spread.deviation / std::sqrt(deviations.size()))
        << "mean " << spread.mean << " K, spread " << spread.deviation << " K";
    all.insert(all.end(), recoveries.begin(), recoveries.end());
  }

  // In units of the reported sigma (of the side towards the truth), the
  // deviations must look like draws of a unit normal distribution.
  std::vector<double> pulls;
  int insideOneSigma = 0;
  int insideThreeSigma = 0;
  for (const Recovery& r : all) {
    const double sigma = r.deviation > 0.0 ? r.below : r.above;
    pulls.push_back(r.deviation / sigma);
    insideOneSigma += std::abs(r.deviation) <= sigma ? 1 : 0;
    insideThreeSigma += std::abs(r.deviation) <= 3.0 * sigma ? 1 : 0;
  }
  const Spread pull = spreadOf(pulls);
  const double n = static_cast<double>(all.size());
  EXPECT_LT(std::abs(pull.mean), 3.0 * pull.deviation / std::sqrt(n)) << pull.mean;
  // A sigma off by a factor of 1.25 either way would show here.
  EXPECT_GT(pull.deviation, 0.8);
  EXPECT_LT(pull.deviation, 1.25);
  // One sigma holds 68 %, three sigma 99.7 %; 300 spectra allow a few percent.
  EXPECT_GE(insideOneSigma / n, 0.60) << insideOneSigma;
  EXPECT_GE(insideThreeSigma / n, 0.98) << insideThreeSigma;
}

}  // namespace
