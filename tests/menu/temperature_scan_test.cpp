/*
 * Checks the chi-square temperature scan through scripted answers for the fit end channel, start
 * temperature, step and number of steps. spectrumOfTemperature fills the counts with the thermal
 * model at one temperature, so a grid point at exactly that temperature fits with chi-square 0.
 * The tests check the stored settings and a curve of steps + 1 entries whose first grid point is
 * index 1. They also cover refusal without data, replacement by a second scan, rejected settings
 * that keep the earlier curve, warnings about zero errors and grid points without a model, and the
 * release of the scratch model.
 */
#include "menu/temperature_scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/dialogue.h"
#include "thermal/thermal_model.h"

namespace {

// No prompt ends in a newline. The first names channelZero, which spectrumOfTemperature leaves at
// its default; these expectations take that default to be 62.
const std::string kPrompts =
    "Ab welchem Kanal wird nur noch Untergrund beobachtet (Kanal0 = 62): "
    "Bei welcher Temperatur soll die chi^2 Parabel beginnen: "
    "Welche Temperaturschrittweite wird gewünscht: "
    "Wieviele Temperaturschritte sollen erfolgen: ";

// A spectrum whose counts are the thermal model of temperature over all its
// channels, with errors of 1e-3, as a prepared spectrum would be held.
Workspace spectrumOfTemperature(float temperature, std::int32_t channels) {
  Workspace workspace;
  // Index 0 is not a channel, so channels + 1 entries are made. The model uses the workspace's own
  // flight path and dwell time, and every error is 1e-3.
  workspace.counts.assign(static_cast<std::size_t>(channels) + 1, 0.0F);
  computeThermalModel(workspace.counts, channels, temperature,
                      {.flightPath = workspace.flightPath, .dwellTime = workspace.dwellTime});
  workspace.errors.assign(workspace.counts.size(), 1e-3F);
  workspace.channelCount = channels;
  return workspace;
}

// The workspace is taken by value, so a test can scan again from an earlier result's workspace and
// still compare against that result.
DialogueResult scan(const std::string& input, Workspace workspace) {
  return runOperation(scanTemperatures, input, std::move(workspace));
}

TEST(TemperatureScan, AsksFourQuestionsAndKeepsTheCurve) {
  const DialogueResult result = scan("100 250 5 3\n", spectrumOfTemperature(255.0F, 100));
  EXPECT_EQ(kPrompts, result.out);
  const Workspace& w = result.workspace;
  EXPECT_EQ(100, w.fitEndChannel);
  EXPECT_EQ(250.0F, w.scanStart);
  EXPECT_EQ(5.0F, w.scanStep);
  EXPECT_EQ(3, w.scanSteps);
  ASSERT_EQ(4U, w.chiSquare.size());
  EXPECT_GT(w.chiSquare[1], 0.0F);
  // Grid point k is scanStart + (k - 1) * scanStep. Index 2 is therefore 255 K, the temperature
  // the counts came from, and every residual there is exactly 0.
  EXPECT_EQ(0.0F, w.chiSquare[2]);
  EXPECT_GT(w.chiSquare[3], 0.0F);
  // The scratch model is given back.
  EXPECT_TRUE(w.model.empty());
  // A capacity of 0 shows that the memory was freed, not just cleared.
  EXPECT_EQ(0U, w.model.capacity());
}

TEST(TemperatureScan, PromptShowsTheCurrentChannelZero) {
  Workspace workspace = spectrumOfTemperature(300.0F, 10);
  workspace.channelZero = 124;
  const DialogueResult result = scan("10 250 5 1\n", std::move(workspace));
  EXPECT_EQ(
      0U, result.out.find("Ab welchem Kanal wird nur noch Untergrund beobachtet (Kanal0 = 124): "));
}

TEST(TemperatureScan, RefusesWithoutDataAndAsksNothing) {
  const DialogueResult result = scan("100 250 5 3\n", Workspace{});
  EXPECT_EQ("Es wurden noch keine Meßdaten geladen!\n", result.out);
  EXPECT_TRUE(result.workspace.chiSquare.empty());
  EXPECT_EQ(0, result.workspace.fitEndChannel);
}

TEST(TemperatureScan, ASecondScanReplacesCurveAndSettings) {
  const DialogueResult first = scan("100 250 5 3\n", spectrumOfTemperature(255.0F, 100));
  const DialogueResult second = scan("50 200 10 5\n", first.workspace);
  const Workspace& w = second.workspace;
  EXPECT_EQ(50, w.fitEndChannel);
  EXPECT_EQ(200.0F, w.scanStart);
  EXPECT_EQ(10.0F, w.scanStep);
  EXPECT_EQ(5, w.scanSteps);
  // Five steps give six entries; indices 1 to 5 hold 200, 210, 220, 230 and 240 K.
  ASSERT_EQ(6U, w.chiSquare.size());
  for (std::size_t k = 1; k <= 5; ++k) {
    EXPECT_GT(w.chiSquare[k], 0.0F) << k;  // 255 K is not on this grid
  }
}

TEST(TemperatureScan, NoStepsLeavesAnEmptyCurveThatCountsAsAFit) {
  const DialogueResult result = scan("100 250 5 0\n", spectrumOfTemperature(255.0F, 100));
  EXPECT_EQ(kPrompts, result.out);
  // Zero steps still store a curve, made of just the unused entry 0.
  EXPECT_EQ(std::vector<float>(1, 0.0F), result.workspace.chiSquare);
  EXPECT_EQ(0, result.workspace.scanSteps);
}

TEST(TemperatureScan, NoFitChannelsGiveZeroWithoutMessage) {
  // A fit end of 0 or below leaves no channels to sum, so every point is 0 and nothing is
  // reported.
  for (const char* fitEnd : {"0", "-7"}) {
    const DialogueResult result =
        scan(std::string(fitEnd) + " 250 5 3\n", spectrumOfTemperature(255.0F, 100));
    EXPECT_EQ(kPrompts, result.out) << fitEnd;
    EXPECT_EQ(std::vector<float>({0.0F, 0.0F, 0.0F, 0.0F}), result.workspace.chiSquare) << fitEnd;
  }
}

TEST(TemperatureScan, SettingsBeyondTheDataKeepTheLastCurve) {
  const DialogueResult first = scan("100 250 5 3\n", spectrumOfTemperature(255.0F, 100));
  // Every setting is checked before anything is stored: the last case reports both faults. In each
  // case the first scan's curve and settings survive. The limit is the channel count, which is 100
  // here.
  const struct {
    const char* input;
    std::string message;
  } cases[] = {
      {"101 300 1 4\n", "\nDer Fit kann höchstens bis Kanal 100 reichen, nicht bis Kanal 101.\n"},
      {"50 300 1 -1\n", "\nDie Anzahl der Temperaturschritte darf nicht negativ sein (-1).\n"},
      {"2147483647 300 1 -5\n",
       "\nDer Fit kann höchstens bis Kanal 100 reichen, nicht bis Kanal 2147483647.\n"
       "\nDie Anzahl der Temperaturschritte darf nicht negativ sein (-5).\n"},
  };
  for (const auto& c : cases) {
    const DialogueResult result = scan(c.input, first.workspace);
    EXPECT_EQ(kPrompts + c.message +
                  "Die bisherige chi^2 Parabel und ihre Einstellungen bleiben erhalten.\n",
              result.out);
    const Workspace& w = result.workspace;
    EXPECT_EQ(first.workspace.chiSquare, w.chiSquare) << c.input;
    EXPECT_EQ(100, w.fitEndChannel);
    EXPECT_EQ(250.0F, w.scanStart);
    EXPECT_EQ(5.0F, w.scanStep);
    EXPECT_EQ(3, w.scanSteps);
    EXPECT_TRUE(w.model.empty());
  }
}

TEST(TemperatureScan, FitEndStaysWithinTheChannelsCountedAfterPreparation) {
  // The arrays still hold 100 channels, but the spectrum now counts 60.
  Workspace workspace = spectrumOfTemperature(255.0F, 100);
  workspace.channelCount = 60;
  const DialogueResult result = scan("61 250 5 3\n", std::move(workspace));
  EXPECT_NE(std::string::npos, result.out.find("höchstens bis Kanal 60 reichen"));
  EXPECT_TRUE(result.workspace.chiSquare.empty());
}

TEST(TemperatureScan, AnswerThatIsNoNumberKeepsThePreviousSetting) {
  Workspace workspace = spectrumOfTemperature(255.0F, 100);
  workspace.fitEndChannel = 80;
  // The line holding abc is dropped, so the fit end keeps 80 and the next line answers the other
  // three questions. Two steps give a curve of three entries.
  const DialogueResult result = scan("abc\n260 5 2\n", std::move(workspace));
  EXPECT_EQ(kPrompts, result.out);
  EXPECT_EQ(80, result.workspace.fitEndChannel);
  EXPECT_EQ(260.0F, result.workspace.scanStart);
  EXPECT_EQ(3U, result.workspace.chiSquare.size());
}

TEST(TemperatureScan, WarnsOnceAboutTheFirstErrorOfZero) {
  Workspace workspace = spectrumOfTemperature(255.0F, 100);
  // Only channel 30 is named, although channel 31 also has an error of 0.
  workspace.errors[30] = 0.0F;
  workspace.errors[31] = 0.0F;
  const DialogueResult result = scan("100 250 5 3\n", std::move(workspace));
  EXPECT_EQ(kPrompts +
                "\nWarnung: Kanal 30 hat den Fehler 0; chi^2 wird dadurch unendlich (+INF) oder "
                "unbestimmt (+NAN).\n",
            result.out);
  const std::vector<float>& chiSquare = result.workspace.chiSquare;
  EXPECT_TRUE(std::isinf(chiSquare[1]));
  EXPECT_TRUE(std::isnan(chiSquare[2]));  // counts equal the model there: 0 / 0
  EXPECT_TRUE(std::isinf(chiSquare[3]));
}

TEST(TemperatureScan, GridPointsWithoutAModelAreNamedOnce) {
  // Each case reports once how many grid points had no model, the first such temperature and the
  // reason; chi^2 is NaN at exactly those points. With -5, 0, 5 and 10 K, the first two are not
  // above 0. A fit end of 4 leaves a model that sums to 0 everywhere. A dwell time of 0 fails
  // every point.
  const struct {
    const char* input;
    float dwellTime;
    std::string message;
    std::size_t nanPoints;
  } cases[] = {
      {"100 -5 5 4\n", 2.5e-6F,
       "\nBei 2 von 4 Temperaturen gibt es kein Modell, zuerst bei -5.0 K: die Temperatur ist "
       "nicht "
       "größer als 0. Dort steht chi^2 = +NAN.\n",
       2},
      {"4 250 5 3\n", 2.5e-6F,
       "\nBei 3 von 3 Temperaturen gibt es kein Modell, zuerst bei 250.0 K: alle Modellwerte sind "
       "0, "
       "die Summe zum Normieren ist 0. Dort steht chi^2 = +NAN.\n",
       3},
      {"100 250 5 2\n", 0.0F,
       "\nBei 2 von 2 Temperaturen gibt es kein Modell, zuerst bei 250.0 K: die dwelltime ist "
       "nicht "
       "größer als 0. Dort steht chi^2 = +NAN.\n",
       2},
  };
  for (const auto& c : cases) {
    Workspace workspace = spectrumOfTemperature(255.0F, 100);
    workspace.dwellTime = c.dwellTime;
    const DialogueResult result = scan(c.input, std::move(workspace));
    EXPECT_EQ(kPrompts + c.message, result.out);
    std::size_t nanPoints = 0;
    for (std::size_t k = 1; k < result.workspace.chiSquare.size(); ++k) {
      nanPoints += std::isnan(result.workspace.chiSquare[k]) ? 1 : 0;
    }
    EXPECT_EQ(c.nanPoints, nanPoints) << c.input;
  }
}

}  // namespace
