/*
 * Runs the spectrum save and list operations on scripted console answers and checks the exact
 * transcript, the written file and the workspace afterwards. threeChannels builds a three-channel
 * workspace in a temporary directory. saveCounts and listCounts adapt saveSpectrum and
 * listSpectrum to the operation signature that runOperation takes, and both pass the workspace's
 * own counts. The save dialogue asks for a file name, whether to add the error column and whether
 * the channel count is right, and asks for a new count after a no. The tests follow each of these
 * paths, the number formats, failed or unfinished saves, and refusal on an empty workspace.
 */
#include "menu/spectrum_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/dialogue.h"

namespace {

// Each expected prompt starts with its own newline, so joining them in dialogue order gives the
// exact output of a run.
const std::string kNamePrompt = "\nGeben Sie bitte den Namen des Files an (maximal 8 Zeichen): ";
const std::string kErrorPrompt = "\nSind Fehlerbalken mitabzuspeichern (j/n): ";
const std::string kCountPrompt =
    "\nIst die Anzahl der abzuspeichernden Werte (aktuell: 3) korrekt (j/n): ";
const std::string kNewCountPrompt = "\nGeben Sie bitte eine neue Anzahl an: ";
const std::string kNoData = "Es wurden noch keine Meßdaten geladen!\n";

// Index 0 holds 9 and 3, values that no expected line shows, so any output that began at channel 0
// would fail. Channels 1 to 3 hold 1, 2 and 3, with errors 0.5, 0.25 and 0.125.
Workspace threeChannels(const TemporaryDirectory& directory) {
  Workspace workspace;
  workspace.directory = directory.prefix();
  workspace.channelCount = 3;
  workspace.counts = {9, 1, 2, 3};
  workspace.errors = {3, 0.5F, 0.25F, 0.125F};
  return workspace;
}

void saveCounts(Workspace& workspace, Console& console) {
  saveSpectrum(workspace, console, workspace.counts);
}

void listCounts(Workspace& workspace, Console& console) {
  listSpectrum(workspace, console, workspace.counts);
}

TEST(SaveSpectrum, AnswersDecideColumnsAndLines) {
  const std::string plain =
      "1   1.00000000E+00\r\n"
      "2   2.00000000E+00\r\n"
      "3   3.00000000E+00\r\n";
  const std::string withErrors =
      "1   1.00000000E+00   5.00000000E-01\r\n"
      "2   2.00000000E+00   2.50000000E-01\r\n"
      "3   3.00000000E+00   1.25000000E-01\r\n";
  const std::string asked = kNamePrompt + kErrorPrompt + kCountPrompt;
  // The answers come in order: name, error column, count correct, then a new count. A plain line
  // is 20 characters and one with errors 37, so substr(0, 40) and substr(0, 74) keep exactly the
  // first two lines. A new count above 3 writes all three channels and adds a notice.
  const struct {
    const char* answers;
    std::string file;
    std::string out;
  } cases[] = {
      {"tab n j", plain, asked},
      {"tab j j", withErrors, asked},
      {"tab n n 2", plain.substr(0, 40), asked + kNewCountPrompt},
      {"tab J j", plain, asked},  // only the lower-case j means yes
      // The a of ja answers the count question: not yes, so a new number is asked.
      {"tab ja 2", withErrors.substr(0, 74), asked + kNewCountPrompt},
      {"tab j n 0", "", asked + kNewCountPrompt},
      {"tab j n -5", "", asked + kNewCountPrompt},
      {"tab n n 5", plain,
       asked + kNewCountPrompt +
           "\nEs sind nur 3 Kanäle vorhanden; nur diese werden abgespeichert.\n"},
  };
  for (const auto& c : cases) {
    TemporaryDirectory directory;
    // The file already exists in every case, so each expectation also shows that it is replaced
    // rather than appended to. With a new count of 0 or -5 it ends up empty, not untouched.
    directory.write("tab.dat", "old content\r\n");
    const DialogueResult result = runOperation(saveCounts, c.answers, threeChannels(directory));
    EXPECT_EQ(c.out, result.out) << c.answers;
    EXPECT_EQ(c.file, directory.read("tab.dat")) << c.answers;
    EXPECT_EQ(3, result.workspace.channelCount) << c.answers;  // N belongs to this export only
  }
}

TEST(SaveSpectrum, ANonNumberAsTheNewCountWritesNothing) {
  TemporaryDirectory directory;
  const DialogueResult result = runOperation(saveCounts, "tab n n zwei", threeChannels(directory));
  EXPECT_EQ(kNamePrompt + kErrorPrompt + kCountPrompt + kNewCountPrompt +
                "\nDie Anzahl ist keine ganze Zahl; es wird nichts abgespeichert.\n",
            result.out);
  EXPECT_FALSE(directory.exists("tab.dat"));
}

TEST(SaveSpectrum, ErrorColumnShowsNonFiniteValuesAsWords) {
  TemporaryDirectory directory;
  Workspace workspace = threeChannels(directory);
  // Negative zero in channel 2 is written as 0.00000000E+00 in both columns. copysign fixes the
  // NaN's sign bit as positive, so +NAN is the expected spelling whatever sign quiet_NaN()
  // carries.
  workspace.counts = {0, -4, -0.0F, std::numeric_limits<float>::infinity()};
  workspace.errors = {0, std::copysign(std::numeric_limits<float>::quiet_NaN(), 1.0F), -0.0F,
                      std::numeric_limits<float>::infinity()};
  runOperation(saveCounts, "tab j j", workspace);
  EXPECT_EQ(
      "1   -4.00000000E+00   +NAN\r\n"
      "2   0.00000000E+00   0.00000000E+00\r\n"
      "3   +INF   +INF\r\n",
      directory.read("tab.dat"));
}

TEST(SaveSpectrum, AFileNameOfTenCharactersUsesItsFirstEight) {
  TemporaryDirectory directory;
  // "ij" answers the error question (i: no) and leaves j for the count (yes).
  runOperation(saveCounts, "abcdefghij", threeChannels(directory));
  EXPECT_EQ("1   1.00000000E+00\r\n2   2.00000000E+00\r\n3   3.00000000E+00\r\n",
            directory.read("abcdefgh.dat"));
}

TEST(SaveSpectrum, AFileThatCannotBeCreatedIsReportedWithItsPath) {
  TemporaryDirectory directory;
  Workspace workspace = threeChannels(directory);
  workspace.directory = directory.prefix() + "fehlt/";
  const DialogueResult result = runOperation(saveCounts, "tab n j", workspace);
  // find is used because the prompts come before the message. The directory fehlt/ was never
  // created, so opening the file fails.
  EXPECT_NE(std::string::npos, result.out.find("\nDie Datei " + workspace.directory +
                                               "tab.dat konnte nicht angelegt werden!\n"))
      << result.out;
  EXPECT_EQ(3, result.workspace.channelCount);
}

// The console is built by hand so that the InputEnded thrown by saveCounts reaches EXPECT_THROW.
// The answers stop after the name, after the error answer, and after a no to the count question.
TEST(SaveSpectrum, InputThatEndsDuringTheQuestionsWritesNoFile) {
  TemporaryDirectory directory;
  for (const char* answers : {"tab", "tab j", "tab j n"}) {
    std::istringstream in(answers);
    std::ostringstream out;
    std::ostringstream err;
    Console console(in, out, err);
    Workspace workspace = threeChannels(directory);
    EXPECT_THROW(saveCounts(workspace, console), InputEnded) << answers;
    EXPECT_FALSE(directory.exists("tab.dat")) << answers;
  }
}

// The listing skips index 0, which holds 5. It prints four significant digits and a blank after
// each value, writes negative zero without a sign and writes NaN as +NAN.
TEST(ListSpectrum, OneLinePerChannelWithTheTrailingBlank) {
  TemporaryDirectory directory;
  Workspace workspace = threeChannels(directory);
  workspace.counts = {5, 1.234e-3F, -0.0F, std::numeric_limits<float>::quiet_NaN()};
  const DialogueResult result = runOperation(listCounts, "", workspace);
  EXPECT_EQ(
      "Kanal 1 = 1.234E-03 \n"
      "Kanal 2 = 0.000E+00 \n"
      "Kanal 3 = +NAN \n",
      result.out);
}

// 123456 rounds to 1.235E+05, and 9.9996e-7 rounds up across the exponent to 1.000E-06.
TEST(ListSpectrum, ShowsWhateverCountsHold) {
  TemporaryDirectory directory;
  Workspace workspace = threeChannels(directory);
  workspace.counts = {0, 123456, -0.5F, 9.9996e-7F};
  const DialogueResult result = runOperation(listCounts, "", workspace);
  EXPECT_EQ(
      "Kanal 1 = 1.235E+05 \n"
      "Kanal 2 = -5.000E-01 \n"
      "Kanal 3 = 1.000E-06 \n",
      result.out);
}

// A default Workspace holds no data. The 4 is still readable afterwards, which proves that neither
// operation read any input before refusing.
TEST(SpectrumOutput, BothRefuseWithoutDataAndReadNothing) {
  for (void (*operation)(Workspace&, Console&) : {saveCounts, listCounts}) {
    std::istringstream in("4");
    std::ostringstream out;
    std::ostringstream err;
    Console console(in, out, err);
    Workspace workspace;
    operation(workspace, console);
    EXPECT_EQ(kNoData, out.str());
    std::int32_t next = 0;
    ASSERT_TRUE(console.readInteger(next));
    EXPECT_EQ(4, next);
  }
}

}  // namespace
