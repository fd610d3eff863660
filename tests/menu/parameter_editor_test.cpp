#include "menu/parameter_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "support/dialogue.h"

namespace {

const std::string kEditorScreen =
    "\n"
    "Ändern der Parameter (Ende mit 0):\n"
    "\n"
    "Aktuelle Parameter: Anzahl der Kanäle: 0\n"
    "                    Directory:         D:\\QX\\tof\\\n"
    "                    Flugstrecke:       0.300 m\n"
    "                    Chopperfrequenz:   200.00 Hz\n"
    "                    dwelltime:         2.50e-06 s\n"
    "                    Temperatur:        300.0 K\n"
    "\n"
    "0: Zurück\n"
    "1: Anzahl der Kanäle\n"
    "2: Flugstrecke\n"
    "3: Chopperfrequenz\n"
    "4: dwelltime\n"
    "5: Temperatur\n"
    "6: Directory ändern\n"
    "\n"
    "Welchen Parameter möchten Sie ändern: ";

DialogueResult edit(const std::string& input, Workspace workspace = {}) {
  return runOperation(editParameters, input, std::move(workspace));
}

Workspace withHeldChannels(std::int32_t channels) {
  Workspace workspace;
  workspace.counts.assign(static_cast<std::size_t>(channels) + 1, 1.0F);
  workspace.errors.assign(static_cast<std::size_t>(channels) + 1, 1.0F);
  workspace.channelCount = channels;
  return workspace;
}

TEST(ParameterEditor, ZeroReturnsAfterOneScreen) {
  const DialogueResult result = edit("0\n");
  EXPECT_EQ(kEditorScreen + "\n\n", result.out);
}

TEST(ParameterEditor, ChangesEachParameter) {
  const DialogueResult result =
      edit("2 1.5 3 100 4 1e-6 5 77.25 6 E:\\daten\\ 1 40 0", withHeldChannels(64));
  const Workspace& w = result.workspace;
  EXPECT_EQ(1.5F, w.flightPath);
  EXPECT_EQ(100.0F, w.chopperFrequency);
  EXPECT_EQ(1e-6F, w.dwellTime);
  EXPECT_EQ(77.25F, w.temperature);
  EXPECT_EQ("E:\\daten\\", w.directory);
  EXPECT_EQ(40, w.channelCount);
  // The last screen shows every new value.
  const std::string last = result.out.substr(result.out.rfind("Aktuelle Parameter"));
  EXPECT_NE(std::string::npos, last.find("Anzahl der Kanäle: 40\n"));
  EXPECT_NE(std::string::npos, last.find("Directory:         E:\\daten\\\n"));
  EXPECT_NE(std::string::npos, last.find("Flugstrecke:       1.500 m\n"));
  EXPECT_NE(std::string::npos, last.find("Chopperfrequenz:   100.00 Hz\n"));
  EXPECT_NE(std::string::npos, last.find("dwelltime:         1.00e-06 s\n"));
  EXPECT_NE(std::string::npos, last.find("Temperatur:        77.2 K\n"));  // %3.1f rounds to even
  for (const char* prompt :
       {"\nNeue Flugstrecke: ", "\nNeue Chopperfrequenz: ", "\nNeue dwelltime: ",
        "\nNeue Temperatur: ", "\nNeues Directory: ", "\nNeue Anzahl der Kanäle: "}) {
    EXPECT_NE(std::string::npos, result.out.find(prompt)) << prompt;
  }
}

TEST(ParameterEditor, DirectoryEndsAtTheFirstBlank) {
  // The rest of the line is read as the next choice: b is refused, then 0 returns.
  const DialogueResult result = edit("6 a b\n0\n");
  EXPECT_EQ("a", result.workspace.directory);
  EXPECT_NE(std::string::npos, result.out.find("Falsche Eingabe!!!\n"));
}

TEST(ParameterEditor, ChannelCountStaysWithinTheChannelsHeld) {
  const struct {
    std::int32_t held;  // -1: nothing loaded
    const char* answer;
    std::int32_t expected;
    bool refused;
  } cases[] = {
      {-1, "5", 0, true},  // nothing loaded: only 0 is allowed
      {-1, "0", 0, false},      {100, "101", 100, true}, {100, "-3", 100, true},
      {100, "100", 100, false}, {100, "0", 0, false},  // back to the no-data state
      {100, "x", 100, false},
  };
  for (const auto& c : cases) {
    Workspace start = c.held < 0 ? Workspace{} : withHeldChannels(c.held);
    const DialogueResult result = edit(std::string("1 ") + c.answer + "\n0\n", std::move(start));
    EXPECT_EQ(c.expected, result.workspace.channelCount) << c.answer;
    const bool refused =
        result.out.find("Die Anzahl der Kanäle muss zwischen 0 und ") != std::string::npos;
    EXPECT_EQ(c.refused, refused) << c.answer;
  }
}

TEST(ParameterEditor, InvalidAnswersAreRefusedAndNothingChanges) {
  // Out of range, negative, not a number; then a decimal comma as a real:
  // 0,5 stores 0 and the ",5" is refused as the next choice.
  const DialogueResult result = edit("7\n-2\nfoo\n2 0,5\n0\n");
  EXPECT_EQ(4U, [&] {
    std::size_t n = 0;
    for (auto at = result.out.find("Falsche Eingabe!!!\n"); at != std::string::npos;
         at = result.out.find("Falsche Eingabe!!!\n", at + 1)) {
      ++n;
    }
    return n;
  }());
  EXPECT_EQ(0.0F, result.workspace.flightPath);
  EXPECT_EQ(200.0F, result.workspace.chopperFrequency);
}

TEST(ParameterEditor, EndOfInputAtAnyPromptEndsTheDialogue) {
  for (const char* input : {"", "2", "2\n", "6", "1"}) {
    EXPECT_THROW(edit(input), InputEnded) << input;
  }
  // Through the main menu the end of input is a normal end.
  for (const char* input : {"5", "5 2", "5 6", "5 1"}) {
    const DialogueResult result = runDialogue(input);
    EXPECT_EQ(0, result.status) << input;
  }
}

}  // namespace
