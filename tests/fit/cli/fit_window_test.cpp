// Time zero in seconds and the window of fitted channels, as the user of
// tofspek-fit meets them: the fit, its table and data files, its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "fit_run.h"
#include "support/dialogue.h"
#include "support/synthetic_counts.h"
#include "workspace/number_format.h"
#include "workspace/workspace.h"

namespace {

// A 300 K spectrum whose time zero lies 0.3 channels behind the middle of
// channel 100, far from the rule's channel 62.
constexpr std::int32_t kChannels = 1024;
constexpr std::int32_t kTrueChannelZero = 100;
constexpr double kTrueOffset = 0.3;
constexpr double kTemperature = 300.0;

std::string lateTimeZeroFile(const TemporaryDirectory& directory) {
  const Workspace defaults;
  const std::vector<double> expected = expectedCounts(
      {.temperature = kTemperature, .neutrons = 2e5, .background = 10.0, .timeOffset = kTrueOffset},
      kChannels, kTrueChannelZero, defaults.flightPath, defaults.dwellTime);
  std::mt19937_64 generator(2020);
  const std::string file = (directory.path() / "spaet.asc").string();
  std::ofstream(file, std::ios::binary) << spectrumFileText(drawCounts(expected, generator));
  return file;
}

// Seconds after the start of channel 0, as typed.
std::string trueTimeZero() {
  const double channels = kTrueChannelZero + 0.5 + kTrueOffset;
  return formatScientific(channels * static_cast<double>(Workspace{}.dwellTime), 8, false);
}

nlohmann::json firstRecord(const FitRun& run) { return nlohmann::json::parse(run.out).at(0); }

TEST(TimeZero, GivenInSecondsItReplacesTheRuleForBothMethods) {
  TemporaryDirectory directory;
  const std::string file = lateTimeZeroFile(directory);

  const FitRun given = runTofspekFit({"-F", "json", "--time-zero", trueTimeZero(), file});
  ASSERT_EQ(given.status, 0) << given.err;
  const nlohmann::json record = firstRecord(given);
  EXPECT_EQ(record.at("kanal0"), kTrueChannelZero);
  EXPECT_LT(std::abs(pull(record, kTemperature)), 4.0);
  EXPECT_GT(record.at("p_wert").get<double>(), 1e-3);

  // The rule cuts at channel 62 and reads the late peak as a cold gas.
  const FitRun rule = runTofspekFit({"-F", "json", file});
  ASSERT_EQ(rule.status, 0) << rule.err;
  EXPECT_EQ(firstRecord(rule).at("kanal0"), 62);
  EXPECT_GT(std::abs(pull(firstRecord(rule), kTemperature)), 20.0);

  // A free offset stays relative to the time given: it finds nothing to move.
  const FitRun free =
      runTofspekFit({"-F", "json", "--time-zero", trueTimeZero(), "--t0-offset", "free", file});
  ASSERT_EQ(free.status, 0) << free.err;
  const nlohmann::json freeRecord = firstRecord(free);
  EXPECT_LT(std::abs(freeRecord.at("t0_versatz_kanaele").get<double>()),
            4.0 * freeRecord.at("t0_sigma_oben").get<double>());

  // The classic method cuts at the same channel; its model takes time zero
  // at that channel's middle, 0.3 channels off, which costs it little at 300 K.
  const FitRun classic =
      runTofspekFit({"-F", "json", "--method", "classic", "--time-zero", trueTimeZero(), file});
  ASSERT_EQ(classic.status, 0) << classic.err;
  EXPECT_EQ(firstRecord(classic).at("kanal0"), kTrueChannelZero);
  EXPECT_LT(std::abs(firstRecord(classic).at("temperatur_k").get<double>() - kTemperature), 15.0);
}

// The records' zeitnull_s is the time zero the fit used: typed back as
// --time-zero, it fits the file alike, whether the rule placed it (the middle
// of channel 62) or a free offset moved it.
TEST(TimeZero, TheRecordsTimeZeroTypedBackFitsAlike) {
  const std::string file = exampleFile("sample.asc");
  const struct {
    std::vector<std::string> offset;
    bool atTheRulesPlace;
  } cases[] = {{{}, true}, {{"--t0-offset", "free"}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset.empty() ? "rule" : "free offset");
    std::vector<std::string> arguments = {"-F", "json", file};
    arguments.insert(arguments.end(), c.offset.begin(), c.offset.end());
    const FitRun first = runTofspekFit(arguments);
    ASSERT_EQ(first.status, 0) << first.err;
    const nlohmann::json record = firstRecord(first);
    const double timeZero = record.at("zeitnull_s").get<double>();
    if (c.atTheRulesPlace) {
      EXPECT_NEAR(timeZero, 62.5 * static_cast<double>(Workspace{}.dwellTime), 1e-9);  // in ns
    }
    const FitRun given =
        runTofspekFit({"-F", "json", "--time-zero", formatScientific(timeZero, 8, false), file});
    ASSERT_EQ(given.status, 0) << given.err;
    const nlohmann::json again = firstRecord(given);
    EXPECT_EQ(again.at("kanal0"), record.at("kanal0"));
    // zeitnull_s has nanoseconds, the typed value single precision: both far
    // below what moves the temperature by a hundredth of its interval.
    EXPECT_NEAR(again.at("temperatur_k").get<double>(), record.at("temperatur_k").get<double>(),
                0.01 * record.at("sigma_oben_k").get<double>());
    EXPECT_NEAR(again.at("zeitnull_s").get<double>(), timeZero, 2e-9);
  }
}

TEST(TimeZero, BeyondTheFileTheFileFailsWithItsReason) {
  for (const char* method : {"poisson", "classic"}) {
    SCOPED_TRACE(method);
    const FitRun run = runTofspekFit({"--method", method, "--time-zero", "1",
                                      exampleFile("sample.asc"), exampleFile("t200.asc")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tofspek-fit: " + exampleFile("sample.asc") +
                           ": der Kanal 0 (400000) liegt hinter dem letzten Kanal (1024)\n"
                           "tofspek-fit: " +
                           exampleFile("t200.asc") +
                           ": der Kanal 0 (400000) liegt hinter dem letzten Kanal (1024)\n");
  }
}

TEST(FitWindow, AStartBesideTheEndFitsOnlyTheChannelsBetween) {
  TemporaryDirectory directory;
  const std::string out = (directory.path() / "aus").string();
  const FitRun run = runTofspekFit({"-F", "json", "--fit-start", "20", "-e", "400", "-o", out, "-p",
                                    out, exampleFile("sample.asc")});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json record = firstRecord(run);
  EXPECT_EQ(record.at("freiheitsgrade"), 381 - 3);
  EXPECT_LT(std::abs(pull(record, kTemperature)), 4.0);
  // One numbering everywhere: the file's, channel 0 first. 62 + 20 = 82.
  const std::string spectrum = readWholeFile(out + "/sample-spektrum.dat");
  const std::string model = readWholeFile(out + "/sample-modell.dat");
  EXPECT_EQ(spectrum.rfind("82   ", 0), 0U) << spectrum.substr(0, 40);
  EXPECT_EQ(model.rfind("82   ", 0), 0U);
  EXPECT_NE(spectrum.find("\r\n462   "), std::string::npos);
  EXPECT_EQ(spectrum.find("\r\n463   "), std::string::npos);
  EXPECT_EQ(std::count(spectrum.begin(), spectrum.end(), '\n'), 381);
  const std::string picture = readWholeFile(out + "/sample.svg");
  EXPECT_NE(picture.find("gefittet: Kanäle 82 bis 462"), std::string::npos);
  EXPECT_NE(picture.find("vor dem Fitbereich, nicht gefittet"), std::string::npos);

  // Without a start the tables begin behind channel zero, as the picture says.
  const FitRun plain = runTofspekFit({"-o", out, "-p", out, exampleFile("sample.asc")});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(readWholeFile(out + "/sample-spektrum.dat").rfind("63   ", 0), 0U);
  EXPECT_NE(readWholeFile(out + "/sample.svg").find("gefittet: Kanäle 63 bis 1024"),
            std::string::npos);
}

TEST(FitWindow, AStartNotBeforeTheEndOfTheFileIsTheFilesFailure) {
  // -e is not given, so the refusal can only come with the file's channels.
  const FitRun run = runTofspekFit({"--fit-start", "962", exampleFile("sample.asc")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tofspek-fit: " + exampleFile("sample.asc") +
                         ": der erste Fitkanal 962 liegt nicht vor dem letzten Fitkanal 962\n");
}

}  // namespace
