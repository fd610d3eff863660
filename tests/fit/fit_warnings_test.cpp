// The warnings before wrong answers: each on a spectrum made to trigger it
// and on spectra that must not, fitted as tofspek-fit fits them.
#include "fit/fit_warnings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fit/spectrum_file.h"
#include "support/synthetic_counts.h"
#include "workspace/workspace.h"

namespace {

constexpr std::int32_t kChannels = 1024;
// At the default 200 Hz the cut falls at this channel. At 50 Hz it falls four times as late, at
// 248, which is behind the 300 K peak.
constexpr std::int32_t kRuleChannelZero = 62;  // of the default chopper and dwell time

// The first words of each warning, as the notes show it.
constexpr const char* kEarlyCounts =
    "Zählwerte vor der Zeitnull weit über dem Untergrund: "
    "Chopperfrequenz, Dwelltime, Flugstrecke, Zeitnull prüfen";
// Only the start is compared, because the fitted flux's value follows it.
constexpr const char* kTinyFlux = "gefitteter Fluss nur ";
constexpr const char* kPeakAtEdge = "Maximum des Flusses am Rand der Fitkanäle";

struct WarningCase {
  const char* why;
  double temperature;
  double neutrons;
  double background;
  float chopperFrequency;                // the setting the fit is given
  // nullopt leaves the window's start or end to the fit. The numbers in the cases put it behind
  // the peak (80) or before it (25).
  std::optional<std::int32_t> fitStart;  // counted after the cut
  std::optional<std::int32_t> fitEnd;
  // Empty when the spectrum must give no warning at all.
  std::vector<std::string> expected;  // the warnings' first words, in order
};

bool startsWith(const std::string& text, const std::string& start) {
  // rfind from position 0 can match only at index 0, so this is a prefix test.
  return text.rfind(start, 0) == 0;
}

TEST(FitWarnings, EachOnTheSpectrumThatCallsForItAndNoneOnTheOthers) {
  const Workspace defaults;
  const WarningCase cases[] = {
      {"a clean spectrum", 300.0, 2e5, 10.0, 200.0F, std::nullopt, std::nullopt, {}},
      {"a hot one, its peak a few channels behind time zero",
       3000.0,
       2e5,
       10.0,
       200.0F,
       std::nullopt,
       std::nullopt,
       {}},
      {"a weak flux on a strong background, still 7 % of the counts",
       300.0,
       3e4,
       400.0,
       200.0F,
       std::nullopt,
       std::nullopt,
       {}},
      {"the chopper at a quarter of its frequency cuts at channel 248, behind the peak",
       300.0,
       2e5,
       10.0,
       50.0F,
       std::nullopt,
       std::nullopt,
       {kEarlyCounts}},
      {"2000 neutrons among a million background counts",
       300.0,
       2e3,
       1000.0,
       200.0F,
       std::nullopt,
       std::nullopt,
       {kTinyFlux}},
      {"a window that starts behind the peak",
       300.0,
       2e5,
       10.0,
       200.0F,
       80,
       std::nullopt,
       {kPeakAtEdge}},
      {"a window that ends before the peak",
       300.0,
       2e5,
       10.0,
       200.0F,
       std::nullopt,
       25,
       {kPeakAtEdge}},
  };
  // A fixed seed makes the drawn counts the same on every run. The generator is shared, so each
  // case's draws depend on the cases before it.
  std::mt19937_64 generator(20);
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(c.why);
    const std::vector<double> expected = expectedCounts(
        {.temperature = c.temperature, .neutrons = c.neutrons, .background = c.background},
        kChannels, kRuleChannelZero, defaults.flightPath, defaults.dwellTime);
    FitOptions options;
    options.chopperFrequency = c.chopperFrequency;
    options.fitStartChannel = c.fitStart;
    options.fitEndChannel = c.fitEnd;
    const FileOutcome outcome = fitSpectrumNumbers(
        "synthetisch", spectrumReadingOf(drawCounts(expected, generator)), options, 1);
    // The warnings are checked only on a fit that succeeded.
    ASSERT_TRUE(outcome.fitted()) << outcome.error;
    // The count is checked first so that the loop below never reads past either list. The first
    // warning is printed to show what came instead.
    ASSERT_EQ(outcome.warnings.size(), c.expected.size())
        << (outcome.warnings.empty() ? "" : outcome.warnings.front());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_TRUE(startsWith(outcome.warnings[i], c.expected[i])) << outcome.warnings[i];
    }
  }
}

// With an epithermal term the whole flux rises towards short wavelengths,
// the window's first channels, by nature: the peak that tells a window in
// the wrong place is the Maxwellian part's.
TEST(FitWarnings, TheFluxPeakIsTheMaxwellianPart) {
  // The fit window is modelled by 200 channels whose first one is spectrum channel 63 (firstFitted
  // below).
  constexpr std::size_t kFitted = 200;
  // A Maxwellian bump at channel 60 (of 0 .. 199) and an epithermal part
  // falling from the window's start, larger there than the bump.
  std::vector<double> maxwellian(kFitted);
  std::vector<double> epithermal(kFitted);
  for (std::size_t k = 0; k < kFitted; ++k) {
    const double x = static_cast<double>(k) / 30.0;
    // x squared times exp(-x) peaks at x = 2, that is k = 60, at about 541. The epithermal part
    // there is about 33.
    maxwellian[k] = 1000.0 * x * x * std::exp(-x);
    // At k = 0 the epithermal part is 2000, well above the sum of about 574 at the Maxwellian
    // peak.
    epithermal[k] = 2000.0 / (1.0 + static_cast<double>(k));
  }
  std::vector<double> flux(kFitted);
  std::vector<double> counts(kFitted);
  for (std::size_t k = 0; k < kFitted; ++k) {
    flux[k] = maxwellian[k] + epithermal[k];
    // The counts are the flux over a background of 10, rounded to whole counts.
    counts[k] = std::round(flux[k] + 10.0);
  }
  // The total flux peaks on the window's first channel, yet no warning must follow from that.
  ASSERT_GT(flux.front(), *std::max_element(flux.begin() + 1, flux.end()));  // the case this checks
  const auto warnings = [&](std::span<const double> thermal) {
    return spectrumWarnings({.beforeTimeZero = {},
                             .counts = counts,
                             .flux = flux,
                             .maxwellianFlux = thermal,
                             .background = 10.0,
                             .firstFitted = 63});
  };
  // The Maxwellian peak at 60 lies inside the window, so nothing is wrong.
  EXPECT_TRUE(warnings(maxwellian).empty());
  // A Maxwellian part that still rises at the window's end lies beyond it.
  const std::vector<double> rising(maxwellian.begin(), maxwellian.begin() + 50);
  const std::vector<double> risingCounts(counts.begin(), counts.begin() + 50);
  const std::vector<double> risingFlux(flux.begin(), flux.begin() + 50);
  const std::vector<std::string> cut = spectrumWarnings({.beforeTimeZero = {},
                                                         .counts = risingCounts,
                                                         .flux = risingFlux,
                                                         .maxwellianFlux = rising,
                                                         .background = 10.0,
                                                         .firstFitted = 63});
  ASSERT_EQ(cut.size(), 1U);
  EXPECT_EQ(cut.front(), std::string(kPeakAtEdge) + " (Kanal 112)");
}

struct LengthCase {
  const char* why;
  // A file whose length is nullopt was not read.
  std::vector<RunFileLength> files;
  // One string per file, in the files' order: "" for none.
  std::vector<std::string> expected;
};

// The reference instrument. No channel count is asked for, so only its files' lengths set the
// norm.
constexpr RunInstrument kShortPath{.flightPath = 0.3F,
                                   .chopperFrequency = 200.0F,
                                   .dwellTime = 2.5e-6F,
                                   .channelCount = std::nullopt};

std::string shortWarning(std::string_view channels, std::string_view median) {
  return "Datei kürzer als die anderen des Laufs am selben Instrument (" + std::string(channels) +
         " Kanäle, Median " + std::string(median) + "): abgeschnitten?";
}

TEST(FitWarnings, AFileMuchShorterThanTheMedianOfItsInstrument) {
  // Each variant differs from kShortPath in one setting, which is enough to make it a separate
  // instrument.
  RunInstrument longPath = kShortPath;
  longPath.flightPath = 1.5F;
  RunInstrument otherFrequency = kShortPath;
  otherFrequency.chopperFrequency = 100.0F;
  RunInstrument finerChannels = kShortPath;
  finerChannels.dwellTime = 1.25e-6F;
  RunInstrument asked1024 = kShortPath;
  asked1024.channelCount = 1024;
  RunInstrument asked2048 = kShortPath;
  asked2048.channelCount = 2048;
  // With two files the median is their mean: (499 + 1024) / 2 = 761.5. A file at 1000 of 1024
  // passes, while 900 of 2048 is flagged. Once the unread files are dropped, the 499 stands alone
  // and is not compared.
  const LengthCase cases[] = {
      {"one truncated among three",
       {{1024, kShortPath}, {499, kShortPath}, {1024, kShortPath}},
       {"", shortWarning("499", "1024"), ""}},
      {"two files: the median lies between them",
       {{499, kShortPath}, {1024, kShortPath}},
       {shortWarning("499", "761.5"), ""}},
      {"a little shorter is no warning",
       {{1024, kShortPath}, {1000, kShortPath}, {1024, kShortPath}},
       {"", "", ""}},
      {"one file alone has nothing to compare", {{499, kShortPath}}, {""}},
      {"files not read take no part",
       {{std::nullopt, kShortPath}, {499, kShortPath}, {std::nullopt, kShortPath}},
       {"", "", ""}},
      {"each instrument's channel count asked for is its own norm",
       {{1024, asked1024}, {2048, asked2048}, {2048, asked2048}, {1024, asked1024}},
       {"", "", "", ""}},
      {"another flight path, frequency or dwell time is another instrument",
       {{499, longPath},
        {1024, kShortPath},
        {499, otherFrequency},
        {1024, kShortPath},
        {499, finerChannels}},
       {"", "", "", "", ""}},
      {"a truncated file is still found among its own instrument's",
       {{2048, longPath},
        {1024, kShortPath},
        {900, longPath},
        {1024, kShortPath},
        {2048, longPath},
        {500, kShortPath}},
       {"", "", shortWarning("900", "2048"), "", "", shortWarning("500", "1024")}},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.why);
    // The whole list is compared, so a warning on the wrong file fails the case as well.
    EXPECT_EQ(shortFileWarnings(c.files), c.expected);
  }
}

}  // namespace
