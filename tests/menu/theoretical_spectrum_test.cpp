/*
 * Checks generation of a theoretical spectrum file. The dialogue asks for a temperature, a channel
 * count and a file name, then writes one line per channel with the channel number and a normalised
 * model value, each line ending in CR LF. The tests compare values with an independent calculation
 * and check the sum and the peak. They also cover an empty file for a non-positive count, refusals
 * that keep an existing file, a dwell time set through the menu, Latin-1 output and a file that
 * cannot be created. After every run the scratch model must be freed.
 */
#include "menu/theoretical_spectrum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "support/dialogue.h"
#include "workspace/console.h"
#include "workspace/token_reader.h"

namespace {

const std::string kPrompts =
    "Für welche Temperatur soll das Spektrum erzeugt werden: "
    "Für wieviele Kanäle sollen Werte generiert werden: "
    "\nGeben Sie bitte den Namen des Files an (maximal 8 Zeichen): ";

Workspace inDirectory(const TemporaryDirectory& directory) {
  Workspace workspace;
  workspace.directory = directory.prefix();
  return workspace;
}

DialogueResult generate(const std::string& input, Workspace workspace) {
  return runOperation(generateTheoreticalSpectrum, input, std::move(workspace));
}

// An empty file gives no lines. The loop stops at the first missing CR LF and marks the test
// failed, so even the last line must end in CR LF.
std::vector<std::string> lines(const std::string& file) {
  std::vector<std::string> result;
  for (std::size_t from = 0; from < file.size();) {
    const std::size_t end = file.find("\r\n", from);
    if (end == std::string::npos) {
      ADD_FAILURE() << "line without CR LF at the end of the file";
      break;
    }
    result.push_back(file.substr(from, end - from));
    from = end + 2;
  }
  return result;
}

TEST(TheoreticalSpectrum, HundredChannelsAtRoomTemperature) {
  TemporaryDirectory directory;
  const DialogueResult result = generate("300\n100\nmodel\n", inDirectory(directory));
  EXPECT_EQ(kPrompts, result.out);
  EXPECT_TRUE(result.workspace.model.empty());
  EXPECT_EQ(0U, result.workspace.model.capacity());

  const std::vector<std::string> table = lines(directory.read("model.dat"));
  ASSERT_EQ(100U, table.size());
  for (std::size_t line = 1; line <= 5; ++line) {
    EXPECT_EQ(std::to_string(line) + "   0.00000000E+00", table[line - 1]);
  }
  // Values from an independent calculation in Python.
  EXPECT_EQ("6   1.69729306E-32", table[5]);
  EXPECT_EQ("34   3.11342627E-02", table[33]);
  EXPECT_EQ("100   1.31223688E-03", table[99]);
  // The largest value is in line 34; the values sum to 1.
  std::stringbuf source(directory.read("model.dat"));
  TokenReader reader(source);
  std::int32_t largest = 0;
  float largestValue = -1.0F;
  double sum = 0.0;
  std::int32_t channel = 0;
  float value = 0.0F;
  while (reader.readInteger(channel) == TokenReader::Result::Ok &&
         reader.readReal(value) == TokenReader::Result::Ok) {
    sum += value;
    if (value > largestValue) {
      largestValue = value;
      largest = channel;
    }
  }
  EXPECT_EQ(34, largest);
  EXPECT_NEAR(1.0, sum, 1e-6);
}

// Unlike the refusals below, a count of 0 or below still writes the file and empties its old
// contents.
TEST(TheoreticalSpectrum, NoChannelsGiveAnEmptyFile) {
  TemporaryDirectory directory;
  for (const char* channels : {"0", "-5"}) {
    directory.write("model.dat", "old contents\r\n");
    const DialogueResult result =
        generate(std::string("300 ") + channels + " model\n", inDirectory(directory));
    EXPECT_EQ(kPrompts, result.out) << channels;
    EXPECT_EQ("", directory.read("model.dat")) << channels;
    EXPECT_TRUE(result.workspace.model.empty());
  }
}

TEST(TheoreticalSpectrum, OnlyTheTypedTemperatureCounts) {
  TemporaryDirectory directory;
  Workspace other = inDirectory(directory);
  // The workspace's stored temperature is not used: 77 K there gives the same file as a default
  // workspace, while typing 600 changes the file.
  other.temperature = 77.0F;
  generate("300 100 plain\n", inDirectory(directory));
  generate("300 100 other\n", std::move(other));
  EXPECT_EQ(directory.read("plain.dat"), directory.read("other.dat"));
  generate("600 100 hot\n", inDirectory(directory));
  EXPECT_NE(directory.read("plain.dat"), directory.read("hot.dat"));
}

TEST(TheoreticalSpectrum, AShorterDwellTimeStretchesTheSpectrum) {
  TemporaryDirectory directory;
  // Entry 5 sets the dwell time to 1e-6 s, entry 8 writes the model.
  runDialogue("8 300 100 before\n5 4 1e-6 0\n8 300 100 after\n0\n", inDirectory(directory));
  const std::string before = directory.read("before.dat");
  const std::string after = directory.read("after.dat");
  ASSERT_FALSE(after.empty());
  EXPECT_NE(before, after);
  // 8.53e-5 s is now channel 85 (Python: 2.60099079E-02, the largest value).
  EXPECT_NE(std::string::npos, after.find("\r\n85   2.60099079E-02\r\n"));
  // Channel 12 is still exactly 0 and is followed directly by channel 13.
  EXPECT_NE(std::string::npos, after.find("\r\n12   0.00000000E+00\r\n13   "));
}

TEST(TheoreticalSpectrum, NoModelMeansNoFile) {
  // Each refusal prints the temperature, the reason and that no file was written, and leaves the
  // kept file in place. NaN fails the greater-than-0 test, as any comparison with NaN does. Four
  // channels give no nonzero model value, so the sum used for normalising is 0.
  const struct {
    const char* input;
    float dwellTime;
    std::string message;
  } cases[] = {
      {"0 100 model\n", 2.5e-6F,
       "\nFür T = 0.0 K gibt es kein Spektrum: die Temperatur ist nicht größer als 0."},
      {"-20 100 model\n", 2.5e-6F,
       "\nFür T = -20.0 K gibt es kein Spektrum: die Temperatur ist nicht größer als 0."},
      {"+NAN 100 model\n", 2.5e-6F,
       "\nFür T = +NAN K gibt es kein Spektrum: die Temperatur ist nicht größer als 0."},
      // A temperature that is not a number is none: its line is dropped.
      {"warm\n100 model\n", 2.5e-6F,
       "\nFür T = +NAN K gibt es kein Spektrum: die Temperatur ist nicht größer als 0."},
      {"300 100 model\n", 0.0F,
       "\nFür T = 300.0 K gibt es kein Spektrum: die dwelltime ist nicht größer als 0."},
      {"300 4 model\n", 2.5e-6F,
       "\nFür T = 300.0 K gibt es kein Spektrum: alle Modellwerte sind 0, die Summe zum Normieren "
       "ist 0."},
  };
  for (const auto& c : cases) {
    TemporaryDirectory directory;
    directory.write("model.dat", "kept\r\n");
    Workspace workspace = inDirectory(directory);
    workspace.dwellTime = c.dwellTime;
    const DialogueResult result = generate(c.input, std::move(workspace));
    EXPECT_EQ(kPrompts + c.message + " Es wurde keine Datei geschrieben.\n", result.out) << c.input;
    EXPECT_EQ("kept\r\n", directory.read("model.dat")) << c.input;
    EXPECT_TRUE(result.workspace.model.empty());
  }
}

TEST(TheoreticalSpectrum, TheReasonReachesALatin1TerminalInLatin1) {
  std::istringstream in("-1 10 model\n");
  std::ostringstream out;
  std::ostringstream err;
  // Latin-1 turns ü, ö and ß into single bytes. The literal is split after \xDF because hex
  // escapes keep consuming hex digits, and \xDFe would be read as one escape.
  Console console(in, out, err, TextEncoding::Latin1);
  Workspace workspace;
  generateTheoreticalSpectrum(workspace, console);
  EXPECT_NE(std::string::npos,
            out.str().find("\nF\xFCr T = -1.0 K gibt es kein Spektrum: die Temperatur ist nicht "
                           "gr\xF6\xDF"
                           "er als 0. Es wurde keine Datei geschrieben.\n"));
}

TEST(TheoreticalSpectrum, AFileThatCannotBeCreatedIsReported) {
  TemporaryDirectory directory;
  Workspace workspace = inDirectory(directory);
  workspace.directory += "missing/";
  // The missing/ subdirectory does not exist, so the file cannot be opened. The exact comparison
  // shows that no other message is printed.
  const DialogueResult result = generate("300 10 model\n", std::move(workspace));
  EXPECT_EQ(kPrompts + "\nDie Datei " + directory.prefix() +
                "missing/model.dat konnte nicht angelegt werden!\n",
            result.out);
  EXPECT_TRUE(result.workspace.model.empty());
}

}  // namespace
