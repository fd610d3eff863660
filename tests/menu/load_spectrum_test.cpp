/*
 * Tests loadSpectrum, which asks for a channel count and then for a name of at most eight
 * characters. It reads count + 1 numbers from the matching .asc file into counts, sets each error
 * to the square root of its count, and clears spectrumPrepared. Every failure prints a message and
 * leaves the workspace with no data. Each negative number read writes a square-root line to the
 * error stream. Input that ends during the questions throws InputEnded and keeps the old spectrum.
 * A few tests run the loader through the main menu to see how later entries react to its result.
 */
#include "menu/load_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/dialogue.h"

namespace {

// The two prompts run together with no newline, because the answers come from the input and are
// not echoed.
const std::string kPrompts =
    "Geben Sie bitte die Anzahl der TOF-Kanäle an: "
    "Geben Sie bitte den Namen des TOF-Files an (maximal 8 Zeichen): ";
// Written to the error stream once for each negative number whose square root is taken.
const std::string kSquareRootLine = "\r\nsqrt: DOMAIN error\r\n";

// A workspace that already holds a prepared spectrum of two channels, so that
// every test sees whether loading replaced or dropped it.
Workspace heldSpectrum(const TemporaryDirectory& directory) {
  Workspace workspace;
  workspace.directory = directory.prefix();
  workspace.channelCount = 2;
  workspace.counts = {0.0F, 0.25F, 0.75F};
  workspace.errors = {0.0F, 0.01F, 0.02F};
  // Marked prepared so that each test can see whether loading cleared the flag.
  workspace.spectrumPrepared = true;
  return workspace;
}

TEST(LoadSpectrum, FileLayoutsGiveTheSameChannels) {
  TemporaryDirectory directory;
  const struct {
    std::string bytes;
    const char* why;
  } cases[] = {
      {"10 20 30 40 50 60", "all on one line, one number too many"},
      {"10\n20\n30\n40\n50\n", "one number per line"},
      {"10\r\n20\r\n30\r\n40\r\n50\r\n", "CR LF line ends"},
      {"1\r0 2\r0\r 30 40 50", "a carriage return is dropped, not a blank"},
      {"10 20 30 40 50\x1A"
       "60 garbage",
       "Ctrl-Z after the last number"},
      {"1e1 2.0E+1 3.0e01 4e+1 0.5e2", "exponent notation"},
      {"\t10 \v20\f 30  40\n\n\n50", "any whitespace"},
  };
  // Four channels means five numbers, for channels 0 to 4; a sixth number or anything after the
  // fifth is not read.
  for (const auto& c : cases) {
    directory.write("run1.asc", c.bytes);
    const DialogueResult result = runOperation(loadSpectrum, "4\nrun1\n", heldSpectrum(directory));
    EXPECT_EQ(kPrompts, result.out) << c.why;
    EXPECT_EQ("", result.err) << c.why;
    EXPECT_EQ(4, result.workspace.channelCount) << c.why;
    EXPECT_EQ((std::vector<float>{10, 20, 30, 40, 50}), result.workspace.counts) << c.why;
    // Each error is the float square root of its count, for example sqrt(10) = 3.1622777.
    EXPECT_EQ((std::vector<float>{3.1622777F, 4.4721360F, 5.4772258F, 6.3245554F, 7.0710678F}),
              result.workspace.errors)
        << c.why;
    EXPECT_FALSE(result.workspace.spectrumPrepared) << c.why;
  }
}

TEST(LoadSpectrum, InfinityIsANumber) {
  TemporaryDirectory directory;
  directory.write("inf.asc", "+INF 4 -INF");
  // Answers separated by a blank with no final newline are enough.
  const DialogueResult result = runOperation(loadSpectrum, "2 inf", heldSpectrum(directory));
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  EXPECT_EQ((std::vector<float>{kInfinity, 4, -kInfinity}), result.workspace.counts);
  // sqrt(+inf) is +inf and sqrt(−inf) is NaN, and the −INF gives the one line on the error stream.
  EXPECT_EQ(kInfinity, result.workspace.errors[0]);
  EXPECT_EQ(2.0F, result.workspace.errors[1]);
  EXPECT_TRUE(std::isnan(result.workspace.errors[2]));
  EXPECT_EQ(kSquareRootLine, result.err);
}

TEST(LoadSpectrum, OneSquareRootLinePerNegativeNumberNoneForNegativeZero) {
  TemporaryDirectory directory;
  directory.write("neg.asc", "-1\r\n-0\r\n4\r\n-2.5\r\n-0.0\r\n-7\r\n-3\r\n");
  // Channels 0 .. 5: the -3 after them is not read and gives no line.
  const DialogueResult result = runOperation(loadSpectrum, "5 neg", heldSpectrum(directory));
  // Among −1, −0, 4, −2.5, −0.0 and −7, only −1, −2.5 and −7 are negative; negative zero takes its
  // root without a line.
  EXPECT_EQ(kSquareRootLine + kSquareRootLine + kSquareRootLine, result.err);
  EXPECT_EQ(kPrompts, result.out);  // loading goes on without a word
  EXPECT_EQ(5, result.workspace.channelCount);
  const std::vector<float>& errors = result.workspace.errors;
  for (const std::size_t negative : {0U, 3U, 5U}) {
    // The NaN errors of negative counts have their sign bit clear.
    EXPECT_TRUE(std::isnan(errors[negative]) && !std::signbit(errors[negative])) << negative;
  }
  // sqrt(−0) is −0, which compares equal to 0.0F.
  EXPECT_EQ(0.0F, errors[1]);
  EXPECT_EQ(2.0F, errors[2]);
  EXPECT_EQ(0.0F, errors[4]);
}

// Zero channels still reads one number, channel 0, and stores it, but a channelCount of 0 means no
// data; the x is never reached.
TEST(LoadSpectrum, ChannelCountZeroReadsChannelZeroOnlyAndHoldsNoData) {
  TemporaryDirectory directory;
  directory.write("one.asc", "9 x");
  const DialogueResult result = runOperation(loadSpectrum, "0 one", heldSpectrum(directory));
  EXPECT_EQ(kPrompts, result.out);
  EXPECT_EQ(0, result.workspace.channelCount);
  EXPECT_EQ(std::vector<float>{9.0F}, result.workspace.counts);
  EXPECT_EQ(std::vector<float>{3.0F}, result.workspace.errors);
}

TEST(LoadSpectrum, EveryFailureLeavesTheNoDataState) {
  TemporaryDirectory directory;
  directory.write("short.asc", "1 2 3");
  directory.write("empty.asc", "");
  // Ctrl-Z ends the file, so only the 1 and the 2 count.
  directory.write("ctrlz.asc", "1 2\x1A 3 4 5");
  directory.write("word.asc", "1 2 drei 4 5");
  // A comma is not read as a decimal point: 1 is taken and the comma fails, so one valid number
  // comes before it.
  directory.write("comma.asc", "1,5 2 3 4 5");
  const struct {
    const char* answers;
    std::string message;
  } cases[] = {
      {"4 short",
       "\nDie Datei enthält zu wenige Zahlen (gelesen: 3, erwartet: 5 für die Kanäle 0 bis 4). "
       "Es wurde nichts geladen.\n"},
      {"4 empty",
       "\nDie Datei enthält zu wenige Zahlen (gelesen: 0, erwartet: 5 für die Kanäle 0 bis 4). "
       "Es wurde nichts geladen.\n"},
      {"4 ctrlz",
       "\nDie Datei enthält zu wenige Zahlen (gelesen: 2, erwartet: 5 für die Kanäle 0 bis 4). "
       "Es wurde nichts geladen.\n"},
      // Far more channels than the file holds: nothing is allocated for them.
      {"2147483647 short",
       "\nDie Datei enthält zu wenige Zahlen (gelesen: 3, erwartet: 2147483648 für die Kanäle 0 "
       "bis 2147483647). Es wurde nichts geladen.\n"},
      {"4 word",
       "\nDie Datei enthält einen Eintrag, der keine Zahl ist (gültige Zahlen davor: 2, erwartet: "
       "5 für die Kanäle 0 bis 4). Es wurde nichts geladen.\n"},
      {"4 comma",
       "\nDie Datei enthält einen Eintrag, der keine Zahl ist (gültige Zahlen davor: 1, erwartet: "
       "5 für die Kanäle 0 bis 4). Es wurde nichts geladen.\n"},
      {"4 missing", "\nDatei existiert nicht!\n"},
      {"-3 short",
       "\nEine negative Anzahl von TOF-Kanälen (-3) ist nicht möglich. Es wurde nichts geladen.\n"},
      // The rest of the line goes with the non-number; the name is asked on the next.
      {"vier 5\nshort",
       "\nDie Anzahl der TOF-Kanäle ist keine ganze Zahl. Es wurde nichts geladen.\n"},
  };
  // The message gives how many numbers were read and the expected count + 1; for 2147483647
  // channels it prints 2147483648, so the addition does not overflow an int.
  for (const auto& c : cases) {
    const DialogueResult result = runOperation(loadSpectrum, c.answers, heldSpectrum(directory));
    EXPECT_EQ(kPrompts + c.message, result.out) << c.answers;
    // Whatever failed, the old spectrum is gone: no channels, empty vectors and the flag cleared.
    EXPECT_EQ(0, result.workspace.channelCount) << c.answers;
    EXPECT_TRUE(result.workspace.counts.empty()) << c.answers;
    EXPECT_TRUE(result.workspace.errors.empty()) << c.answers;
    EXPECT_FALSE(result.workspace.spectrumPrepared) << c.answers;
  }
}

TEST(LoadSpectrum, NegativeNumbersBeforeAFailureStillReportTheirSquareRoot) {
  TemporaryDirectory directory;
  directory.write("bad.asc", "-1 -2 x");
  const DialogueResult result = runOperation(loadSpectrum, "4 bad", heldSpectrum(directory));
  // The two negatives are read and reported before the x makes the load fail.
  EXPECT_EQ(kSquareRootLine + kSquareRootLine, result.err);
  EXPECT_EQ(0, result.workspace.channelCount);
}

TEST(LoadSpectrum, InputThatEndsDuringTheQuestionsKeepsTheOldSpectrum) {
  TemporaryDirectory directory;
  // Input ends before the count, before the name, or after the count; each time the loader throws
  // and the held spectrum stays as it was.
  for (const char* answers : {"", "4", "4 "}) {
    std::istringstream in(answers);
    std::ostringstream out;
    std::ostringstream err;
    Console console(in, out, err);
    Workspace workspace = heldSpectrum(directory);
    EXPECT_THROW(loadSpectrum(workspace, console), InputEnded) << answers;
    EXPECT_EQ(2, workspace.channelCount) << answers;
    EXPECT_EQ((std::vector<float>{0.0F, 0.25F, 0.75F}), workspace.counts) << answers;
    EXPECT_TRUE(workspace.spectrumPrepared) << answers;
  }
}

TEST(LoadSpectrum, AFileNameOfTenCharactersUsesItsFirstEight) {
  TemporaryDirectory directory;
  directory.write("abcdefgh.asc", "1 2 3");
  // The last two characters are left for the next read: the main menu, which
  // refuses them and ends at the 0.
  Workspace workspace;
  workspace.directory = directory.prefix();
  // The file holds three numbers, enough for two channels, and the menu then shows the count of 2.
  const DialogueResult result = runDialogue("1 2 abcdefghij\n0\n", workspace);
  EXPECT_NE(std::string::npos, result.out.find("Anzahl der Kanäle: 2\n"));
  EXPECT_NE(std::string::npos, result.out.find("Falsche Eingabe!!!\n"));
}

TEST(LoadSpectrum, AMissingFileLeavesAMenuThatRefusesTheDataEntries) {
  TemporaryDirectory directory;
  Workspace workspace;
  workspace.directory = directory.prefix();
  // After the failed load, menu entries 2, 3, 4 and 6 each refuse for lack of data, which gives
  // four refusals.
  const DialogueResult result = runDialogue("1 4 nofile\n2\n3\n4\n6\n0\n", workspace);
  const std::string refusal = "Es wurden noch keine Meßdaten geladen!\n";
  std::size_t refusals = 0;
  for (std::size_t at = result.out.find(refusal); at != std::string::npos;
       at = result.out.find(refusal, at + 1)) {
    ++refusals;
  }
  EXPECT_NE(std::string::npos, result.out.find(kPrompts + "\nDatei existiert nicht!\n"));
  EXPECT_EQ(4U, refusals);
  EXPECT_NE(std::string::npos, result.out.find("Anzahl der Kanäle: 0\n"));
  // The failed load leaves the count at 0, not at the requested 4.
  EXPECT_EQ(std::string::npos, result.out.find("Anzahl der Kanäle: 4\n"));
}

TEST(LoadSpectrum, LoadingAfterAPreparationReplacesTheSpectrumCompletely) {
  TemporaryDirectory directory;
  directory.write("raw.asc", "5 6 7 8");
  Workspace workspace = heldSpectrum(directory);
  // These fields are set as a preparation would leave them; the load must still replace counts and
  // errors with four entries and clear the flag.
  workspace.channelZero = 62;
  workspace.backgroundMean = 3.5F;
  const DialogueResult result = runOperation(loadSpectrum, "3 raw", workspace);
  EXPECT_EQ(3, result.workspace.channelCount);
  EXPECT_EQ((std::vector<float>{5, 6, 7, 8}), result.workspace.counts);
  EXPECT_EQ(4U, result.workspace.errors.size());
  EXPECT_FALSE(result.workspace.spectrumPrepared);
}

}  // namespace
