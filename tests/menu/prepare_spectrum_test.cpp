#include "menu/prepare_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/dialogue.h"

namespace {

const std::string kPrompts =
    "\nGeben Sie bitte den Bereich des TOF-Spektrums an, aus dem der"
    "\nUntergrund ermittelt werden soll: "
    "\nuntere Kanalzahl: "
    "\nobere Kanalzahl: ";
const std::string kUnchanged = "Das Spektrum bleibt unverändert.\n";

// A loaded spectrum of eight channels whose background in channels 3 .. 5 is
// 10, 12, 14, with parameters that put time-of-flight zero at 3.11 channels.
Workspace loadedWorkspace() {
  Workspace workspace;
  workspace.channelCount = 8;
  workspace.counts = {1, 1, 1, 10, 12, 14, 30, 40, 60};
  for (const float count : workspace.counts) {
    workspace.errors.push_back(static_cast<float>(std::sqrt(static_cast<double>(count))));
  }
  workspace.chopperFrequency = 0.01F;
  workspace.dwellTime = 1.0F;
  workspace.backgroundMean = -1.0F;
  workspace.backgroundSigma = -2.0F;
  workspace.channelZero = 62;
  return workspace;
}

TEST(PrepareSpectrum, ThePromptsTheMessagesAndTheNewState) {
  const DialogueResult result = runOperation(prepareSpectrum, "3\n5\n", loadedWorkspace());
  EXPECT_EQ(kPrompts + "\nDer Untergrund betrug: 12.000000 +- 1.632993\nDer Kanal 0 war: 3\n",
            result.out);
  EXPECT_EQ("", result.err);
  const Workspace& workspace = result.workspace;
  EXPECT_EQ(12.0F, workspace.backgroundMean);
  EXPECT_EQ(1.63299322F, workspace.backgroundSigma);
  EXPECT_EQ(3, workspace.channelZero);
  EXPECT_EQ(5, workspace.channelCount);
  EXPECT_TRUE(workspace.spectrumPrepared);
  ASSERT_EQ(6U, workspace.counts.size());
  ASSERT_EQ(6U, workspace.errors.size());
  // Old channels 4 .. 8 less 12 are 0, 2, 18, 28, 48, which sum to 96.
  EXPECT_EQ((std::vector<float>{0, 0, 2.0F / 96, 18.0F / 96, 28.0F / 96, 48.0F / 96}),
            workspace.counts);
}

TEST(PrepareSpectrum, AnEmptyBackgroundRangeIsZero) {
  const DialogueResult result = runOperation(prepareSpectrum, "6 2", loadedWorkspace());
  EXPECT_EQ(kPrompts + "\nDer Untergrund betrug: 0.000000 +- 0.000000\nDer Kanal 0 war: 3\n",
            result.out);
  EXPECT_EQ(5, result.workspace.channelCount);
}

TEST(PrepareSpectrum, EveryRefusalLeavesTheWorkspaceAsItWas) {
  const struct {
    const char* answers;
    void (*setUp)(Workspace&);
    std::string message;
  } cases[] = {
      {"-1 3", nullptr, "\nDer Bereich -1 bis 3 liegt nicht innerhalb der Kanäle 0 bis 8!\n"},
      {"3 9", nullptr, "\nDer Bereich 3 bis 9 liegt nicht innerhalb der Kanäle 0 bis 8!\n"},
      {"0 2", [](Workspace& w) { w.spectrumPrepared = true; },
       "\nDas Spektrum ist schon aufbereitet, Kanal 0 enthält keinen Wert mehr; der Bereich muss "
       "bei Kanal 1 oder später beginnen!\n"},
      {"5 4", nullptr, "\nDer Bereich 5 bis 4 enthält keinen Kanal!\n"},
      {"3 5", [](Workspace& w) { w.chopperFrequency = 0.0F; },
       "\nChopperfrequenz und dwelltime dürfen nicht 0 sein!\n"},
      {"3 5", [](Workspace& w) { w.dwellTime = 0.0F; },
       "\nChopperfrequenz und dwelltime dürfen nicht 0 sein!\n"},
      {"3 5", [](Workspace& w) { w.dwellTime = std::numeric_limits<float>::quiet_NaN(); },
       "\nAus Chopperfrequenz und dwelltime lässt sich kein Kanal 0 berechnen (einer der Werte "
       "ist keine Zahl)!\n"},
      {"3 5", [](Workspace& w) { w.dwellTime = -1.0F; },
       "\nDer Kanal 0 wäre negativ: Chopperfrequenz und dwelltime müssen dasselbe Vorzeichen "
       "haben!\n"},
      {"3 5", [](Workspace& w) { w.dwellTime = 1e-30F; },
       "\nDer Kanal 0 liegt jenseits von 2147483647: Chopperfrequenz und dwelltime sind zu "
       "klein!\n"},
      {"3 5",
       [](Workspace& w) {
         w.chopperFrequency = 200.0F;
         w.dwellTime = 2.5e-6F;
       },
       "\nDer Kanal 0 (62) liegt hinter dem letzten Kanal (8)!\n"},
      {"3 5", [](Workspace& w) { w.counts = {1, 1, 1, 10, 12, 14, 12, 10, 12}; },
       "\nDie Kanäle nach dem Kanal 0 ergeben ohne Untergrund die Summe 0 und lassen sich nicht "
       "normieren!\n"},
      {"3 5", [](Workspace& w) { w.channelCount = -4; },
       "\nDie Anzahl der Kanäle (-4) passt nicht zu den geladenen Daten (8 Kanäle)!\n"},
      {"3 5", [](Workspace& w) { w.channelCount = 9; },
       "\nDie Anzahl der Kanäle (9) passt nicht zu den geladenen Daten (8 Kanäle)!\n"},
      {"x 5\n5", nullptr, "\nDie Kanalzahlen müssen ganze Zahlen sein!\n"},
      {"3 ,5", nullptr, "\nDie Kanalzahlen müssen ganze Zahlen sein!\n"},
  };
  for (const auto& c : cases) {
    Workspace before = loadedWorkspace();
    if (c.setUp != nullptr) {
      c.setUp(before);
    }
    const DialogueResult result = runOperation(prepareSpectrum, c.answers, before);
    EXPECT_EQ(kPrompts + c.message + kUnchanged, result.out) << c.answers;
    const Workspace& after = result.workspace;
    EXPECT_EQ(before.channelCount, after.channelCount) << c.answers;
    EXPECT_EQ(before.channelZero, after.channelZero) << c.answers;
    EXPECT_EQ(before.backgroundMean, after.backgroundMean) << c.answers;
    EXPECT_EQ(before.backgroundSigma, after.backgroundSigma) << c.answers;
    EXPECT_EQ(before.spectrumPrepared, after.spectrumPrepared) << c.answers;
    EXPECT_EQ(before.counts, after.counts) << c.answers;
    EXPECT_EQ(before.errors, after.errors) << c.answers;
  }
}

TEST(PrepareSpectrum, WithoutDataItRefusesAndReadsNothing) {
  std::istringstream in("3 5");
  std::ostringstream out;
  std::ostringstream err;
  Console console(in, out, err);
  Workspace workspace;
  prepareSpectrum(workspace, console);
  EXPECT_EQ("Es wurden noch keine Meßdaten geladen!\n", out.str());
  std::int32_t next = 0;
  ASSERT_TRUE(console.readInteger(next));
  EXPECT_EQ(3, next);
}

TEST(PrepareSpectrum, InputThatEndsBetweenTheQuestionsChangesNothing) {
  std::istringstream in("3");
  std::ostringstream out;
  std::ostringstream err;
  Console console(in, out, err);
  Workspace workspace = loadedWorkspace();
  EXPECT_THROW(prepareSpectrum(workspace, console), InputEnded);
  EXPECT_EQ(8, workspace.channelCount);
  EXPECT_EQ(9U, workspace.counts.size());
  EXPECT_FALSE(workspace.spectrumPrepared);
}

TEST(PrepareSpectrum, ChannelZeroAtTheLastChannelLeavesTheNoDataState) {
  Workspace workspace = loadedWorkspace();
  workspace.channelCount = 3;
  workspace.counts.resize(4);
  workspace.errors.resize(4);
  const DialogueResult result = runDialogue("2 1 2\n2\n0\n", workspace);
  EXPECT_NE(std::string::npos, result.out.find("Der Kanal 0 war: 3\n"));
  EXPECT_NE(std::string::npos, result.out.find("Anzahl der Kanäle: 0\n"));
  // The second entry 2 finds no data.
  EXPECT_NE(std::string::npos, result.out.find("Es wurden noch keine Meßdaten geladen!\n"));
  EXPECT_EQ(0, result.workspace.channelCount);
}

TEST(PrepareSpectrum, ASecondPreparationWorksOnThePreparedData) {
  // Prepared once from channels 3 .. 5, then again from channels 1 .. 1 of the
  // result: another 3 channels are cut.
  Workspace workspace = loadedWorkspace();
  workspace.channelCount = 8;
  const DialogueResult once = runOperation(prepareSpectrum, "3 5", workspace);
  ASSERT_EQ(5, once.workspace.channelCount);
  const DialogueResult twice = runOperation(prepareSpectrum, "1 1", once.workspace);
  EXPECT_EQ(kPrompts + "\nDer Untergrund betrug: 0.000000 +- 0.000000\nDer Kanal 0 war: 3\n",
            twice.out);
  EXPECT_EQ(2, twice.workspace.channelCount);
  // 28/96 and 48/96 less channel 1, which is 0, normalised again: 28/76 and 48/76.
  EXPECT_FLOAT_EQ(28.0F / 76, twice.workspace.counts[1]);
  EXPECT_FLOAT_EQ(48.0F / 76, twice.workspace.counts[2]);
}

}  // namespace
