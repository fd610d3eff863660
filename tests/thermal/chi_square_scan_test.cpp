#include "thermal/chi_square_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "support/synthetic_spectrum.h"

namespace {

constexpr InstrumentSettings kDefaults{.flightPath = 0.3F, .dwellTime = 2.5e-6F};
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(GridTemperature, ProductAndSumInDoubleRoundedOnce) {
  const TemperatureGrid grid{.start = 250.0F, .step = 5.0F, .steps = 3};
  EXPECT_EQ(250.0F, gridTemperature(grid, 1));
  EXPECT_EQ(255.0F, gridTemperature(grid, 2));
  EXPECT_EQ(260.0F, gridTemperature(grid, 3));
  // 6 x 0.1F + 0.1F: rounded once 0x3F333333; rounding the product first would
  // give 0x3F333334.
  const TemperatureGrid tenths{.start = 0.1F, .step = 0.1F, .steps = 7};
  EXPECT_EQ(0x3F333333U, std::bit_cast<std::uint32_t>(gridTemperature(tenths, 7)));
  // A falling grid.
  EXPECT_EQ(290.0F, gridTemperature({.start = 300.0F, .step = -2.5F, .steps = 5}, 5));
}

// Three arrays with index 0 unused, as the workspace holds them.
struct Spectrum {
  std::vector<float> counts;
  std::vector<float> errors;
  std::vector<float> model;
};

TEST(ModelChiSquare, DifferenceAndQuotientInDouble) {
  const struct {
    float count;
    float error;
    float model;
    double expected;
  } cases[] = {
      {0.5F, 0.25F, 0.25F, 1.0},
      {0.25F, 0.5F, 0.75F, 1.0},
      // 3 - 1e-8 in float is 3; in double it is not (Python: 0x1.1fffffdfc9a9bp+3).
      {3.0F, 1.0F, 1e-8F, 0x1.1fffffdfc9a9bp+3},
      // The quotient by 0.1F is not rounded to single: 0x1.8fffff3800004p+0, not 1.5625.
      {0.25F, 0.1F, 0.125F, 0x1.8fffff3800004p+0},
  };
  for (const auto& c : cases) {
    const Spectrum s{{9.0F, c.count}, {9.0F, c.error}, {9.0F, c.model}};
    EXPECT_EQ(c.expected, modelChiSquare(s.counts, s.errors, s.model, 1))
        << c.count << " " << c.error << " " << c.model;
  }
}

TEST(ModelChiSquare, SumsChannelsOneToLastOnly) {
  // Index 0 and the channels after the last one hold values that would show.
  const Spectrum s{{100.0F, 1.0F, 2.0F, 3.0F, 100.0F},
                   {100.0F, 1.0F, 1.0F, 1.0F, 100.0F},
                   {-100.0F, 0.0F, 0.0F, 0.0F, -100.0F}};
  EXPECT_EQ(14.0, modelChiSquare(s.counts, s.errors, s.model, 3));
  EXPECT_EQ(5.0, modelChiSquare(s.counts, s.errors, s.model, 2));
  for (const std::int32_t last : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
    EXPECT_EQ(0.0, modelChiSquare(s.counts, s.errors, s.model, last)) << last;
  }
}

TEST(ModelChiSquare, AnErrorOfZeroFollowsIeeeArithmetic) {
  // A difference over an error of 0 is infinite; 0 over 0 is not a number.
  const Spectrum differs{{0.0F, 0.5F, 0.25F}, {0.0F, 0.0F, 1.0F}, {0.0F, 0.25F, 0.25F}};
  EXPECT_EQ(std::numeric_limits<double>::infinity(),
            modelChiSquare(differs.counts, differs.errors, differs.model, 2));
  const Spectrum equal{{0.0F, 0.25F, 0.5F}, {0.0F, -0.0F, 1.0F}, {0.0F, 0.25F, 0.25F}};
  EXPECT_TRUE(std::isnan(modelChiSquare(equal.counts, equal.errors, equal.model, 2)));
  EXPECT_EQ(1, firstZeroErrorChannel(equal.errors, 2));
  EXPECT_EQ(0, firstZeroErrorChannel(equal.errors, 0));
  const std::vector<float> errors{0.0F, 1.0F, 2.0F, 0.0F, 0.0F};
  EXPECT_EQ(3, firstZeroErrorChannel(errors, 4));
  EXPECT_EQ(0, firstZeroErrorChannel(errors, 2));  // index 0 is no channel
}

// counts = the model of temperature over channels 1 .. channels, errors 1e-3.
Spectrum spectrumOfTemperature(float temperature, std::int32_t channels) {
  Spectrum s;
  s.model.assign(static_cast<std::size_t>(channels) + 1, 0.0F);
  EXPECT_EQ(ModelStatus::Ok, computeThermalModel(s.model, channels, temperature, kDefaults));
  s.counts = s.model;
  s.errors.assign(s.counts.size(), 1e-3F);
  return s;
}

std::vector<float> scan(Spectrum& s, std::int32_t fitEndChannel, const TemperatureGrid& grid,
                        ScanFindings* findings = nullptr,
                        InstrumentSettings instrument = kDefaults) {
  std::vector<float> chiSquare(static_cast<std::size_t>(grid.steps) + 1, -1.0F);
  const ScanFindings found =
      scanChiSquare(s.counts, s.errors, fitEndChannel, instrument, grid, s.model, chiSquare);
  if (findings != nullptr) {
    *findings = found;
  }
  return chiSquare;
}

TEST(ScanChiSquare, ZeroExactlyAtTheTemperatureOfTheCounts) {
  Spectrum s = spectrumOfTemperature(255.0F, 200);
  ScanFindings findings;
  const std::vector<float> chiSquare =
      scan(s, 200, {.start = 250.0F, .step = 5.0F, .steps = 3}, &findings);
  ASSERT_EQ(4U, chiSquare.size());
  EXPECT_EQ(-1.0F, chiSquare[0]);  // not part of the curve
  EXPECT_GT(chiSquare[1], 0.0F);
  EXPECT_EQ(0.0F, chiSquare[2]);
  EXPECT_GT(chiSquare[3], 0.0F);
  EXPECT_EQ(0, findings.unsoundTemperatures);
  EXPECT_EQ(0, findings.firstZeroErrorChannel);
  // Each point is the reference sum of its own model, rounded to single.
  std::vector<float> model(201);
  ASSERT_EQ(ModelStatus::Ok, computeThermalModel(model, 200, 260.0F, kDefaults));
  EXPECT_EQ(static_cast<float>(modelChiSquare(s.counts, s.errors, model, 200)), chiSquare[3]);
}

TEST(ScanChiSquare, NoFitChannelsGiveZeroEverywhere) {
  Spectrum s = spectrumOfTemperature(300.0F, 10);
  for (const std::int32_t fitEnd : {0, -3}) {
    EXPECT_EQ(std::vector<float>({-1.0F, 0.0F, 0.0F, 0.0F}),
              scan(s, fitEnd, {.start = 250.0F, .step = 5.0F, .steps = 3}))
        << fitEnd;
  }
  EXPECT_EQ(std::vector<float>({-1.0F}), scan(s, 10, {.start = 250.0F, .step = 5.0F, .steps = 0}));
}

TEST(ScanChiSquare, GridPointsWithoutAModelAreNanAndTheScanGoesOn) {
  Spectrum s = spectrumOfTemperature(10.0F, 100);
  ScanFindings findings;
  // -10, -5, 0 have no model; 5 and 10 have one.
  const std::vector<float> chiSquare =
      scan(s, 100, {.start = -10.0F, .step = 5.0F, .steps = 5}, &findings);
  for (std::size_t k = 1; k <= 3; ++k) {
    EXPECT_TRUE(std::isnan(chiSquare[k])) << k;
    EXPECT_FALSE(std::signbit(chiSquare[k])) << k;  // written +NAN
  }
  EXPECT_GT(chiSquare[4], 0.0F);
  EXPECT_EQ(0.0F, chiSquare[5]);
  EXPECT_EQ(3, findings.unsoundTemperatures);
  EXPECT_EQ(-10.0F, findings.firstUnsoundTemperature);
  EXPECT_EQ(ModelStatus::NonPositiveTemperature, findings.firstUnsoundStatus);

  // Four fit channels at 300 K underflow completely; a dwell time of 0 leaves no model at all.
  scan(s, 4, {.start = 300.0F, .step = 5.0F, .steps = 2}, &findings);
  EXPECT_EQ(2, findings.unsoundTemperatures);
  EXPECT_EQ(ModelStatus::AllZero, findings.firstUnsoundStatus);
  const std::vector<float> noDwell =
      scan(s, 100, {.start = 300.0F, .step = 5.0F, .steps = 2}, &findings, {0.3F, 0.0F});
  EXPECT_TRUE(std::isnan(noDwell[1]) && std::isnan(noDwell[2]));
  EXPECT_EQ(ModelStatus::NonPositiveDwellTime, findings.firstUnsoundStatus);
}

TEST(ScanChiSquare, AnErrorOfZeroIsFoundOnceAndGivesIeeeValues) {
  Spectrum s = spectrumOfTemperature(300.0F, 100);
  s.errors[40] = 0.0F;
  s.errors[70] = 0.0F;
  ScanFindings findings;
  const std::vector<float> chiSquare =
      scan(s, 100, {.start = 295.0F, .step = 5.0F, .steps = 2}, &findings);
  EXPECT_EQ(40, findings.firstZeroErrorChannel);
  EXPECT_EQ(kInf, chiSquare[1]);             // the model differs in channel 40
  EXPECT_TRUE(std::isnan(chiSquare[2]));     // the model equals the counts: 0 / 0
  EXPECT_FALSE(std::signbit(chiSquare[2]));  // shown as +NAN, whatever the hardware's sign
  // Outside the fitted channels an error of 0 is no concern.
  scan(s, 39, {.start = 295.0F, .step = 5.0F, .steps = 2}, &findings);
  EXPECT_EQ(0, findings.firstZeroErrorChannel);
}

// A measured-like spectrum of a known temperature, prepared; the model
// array is the scan's scratch.
Spectrum measuredOfTemperature(float temperature, std::int32_t channels, double neutrons,
                               double background) {
  SyntheticSpectrum synthetic =
      preparedSyntheticSpectrum(temperature, channels, kDefaults, neutrons, background);
  Spectrum s;
  s.counts = std::move(synthetic.counts);
  s.errors = std::move(synthetic.errors);
  s.model.assign(s.counts.size(), 0.0F);
  return s;
}

TEST(ScanChiSquare, MinimumLandsOnTheTemperatureOfASyntheticSpectrum) {
  for (const float temperature : {240.0F, 320.0F, 410.0F}) {
    Spectrum s = measuredOfTemperature(temperature, 400, 2e6, 40.0);
    const TemperatureGrid grid{.start = 200.0F, .step = 5.0F, .steps = 61};
    const std::vector<float> chiSquare = scan(s, 400, grid);
    const auto minimum = std::min_element(chiSquare.begin() + 1, chiSquare.end());
    EXPECT_EQ(temperature,
              gridTemperature(grid, static_cast<std::int32_t>(minimum - chiSquare.begin())));
    // A curve, not a lucky point: it rises on both sides.
    EXPECT_GT(*(minimum - 2), *(minimum - 1));
    EXPECT_GT(*(minimum + 2), *(minimum + 1));
  }
}

}  // namespace
