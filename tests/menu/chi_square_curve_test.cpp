/*
 * Tests saveChiSquareCurve, which writes one line per scan step: the temperature and its
 * chi-square in fixed scientific notation, ending in CR LF. The function is run directly through
 * runOperation and also through the main menu through runDialogue, where a scan comes first.
 * Further cases cover rounding of temperatures, non-finite values written as text, the refusal
 * when no scan exists and the report when the file cannot be created. Output is compared whole, so
 * every prompt and line end counts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

#include "menu/save_chi_square_curve.h"
#include "support/dialogue.h"
#include "thermal/thermal_model.h"

namespace {

// Kept with its leading newline because the tests compare the entire output stream against it.
const std::string kNamePrompt = "\nGeben Sie bitte den Namen des Files an (maximal 8 Zeichen): ";

// The state a scan of 250, 255, 260 K leaves, with chosen chi-square values.
Workspace fittedWorkspace(const TemporaryDirectory& directory) {
  Workspace workspace;
  workspace.directory = directory.prefix();
  workspace.scanStart = 250.0F;
  workspace.scanStep = 5.0F;
  workspace.scanSteps = 3;
  // chiSquare holds scanSteps + 1 entries and entry 0 is never written: 1.5, 0 and 2.25 pair with
  // 250, 255 and 260 K, while the −9 never appears.
  workspace.chiSquare = {-9.0F, 1.5F, 0.0F, 2.25F};
  return workspace;
}

TEST(ChiSquareCurve, WritesTemperatureAgainstChiSquare) {
  TemporaryDirectory directory;
  const DialogueResult result =
      runOperation(saveChiSquareCurve, "curve\n", fittedWorkspace(directory));
  EXPECT_EQ(kNamePrompt, result.out);
  EXPECT_EQ(
      "2.50000000E+02   1.50000000E+00\r\n"
      "2.55000000E+02   0.00000000E+00\r\n"
      "2.60000000E+02   2.25000000E+00\r\n",
      directory.read("curve.dat"));
}

TEST(ChiSquareCurve, TemperaturesAreRoundedOnceAndValuesMayBeNonFinite) {
  TemporaryDirectory directory;
  Workspace workspace = fittedWorkspace(directory);
  workspace.scanStart = 0.1F;
  workspace.scanStep = 0.1F;
  workspace.scanSteps = 7;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Eight entries for seven steps; the first is again skipped, so the infinity lands on 0.1 K.
  workspace.chiSquare = {0.0F, inf, nan, -nan, 1.0F, 1.0F, 1.0F, 1.0F};
  runOperation(saveChiSquareCurve, "odd\n", std::move(workspace));
  const std::string file = directory.read("odd.dat");
  // NaN is written with its sign, so −nan prints as −NAN rather than +NAN.
  EXPECT_EQ(0U, file.find("1.00000001E-01   +INF\r\n"
                          "2.00000003E-01   +NAN\r\n"
                          "3.00000012E-01   -NAN\r\n"));
  // 6 x 0.1F + 0.1F rounded once; rounding the product first would give 7.00000048E-01.
  EXPECT_NE(std::string::npos, file.find("\r\n6.99999988E-01   1.00000000E+00\r\n"));
}

TEST(ChiSquareCurve, BeforeAnyScanRefusesAndAsksNothing) {
  TemporaryDirectory directory;
  Workspace workspace;
  workspace.directory = directory.prefix();
  // Counts and errors hold channelCount + 1 entries, so data counts as loaded even though no scan
  // has run.
  workspace.counts.assign(11, 1.0F);
  workspace.errors.assign(11, 1.0F);
  workspace.channelCount = 10;
  // The 9 after the 7 is the next menu choice, so entry 7 read nothing.
  const DialogueResult result = runDialogue("7 9\n0\n", std::move(workspace));
  const std::size_t refusal =
      result.out.find("Was möchten Sie: \nEs wurde noch kein Fit generiert!\n");
  ASSERT_NE(std::string::npos, refusal);
  EXPECT_NE(std::string::npos, result.out.find("Was möchten Sie: \nFalsche Eingabe!!!\n", refusal));
  EXPECT_EQ(std::string::npos, result.out.find("Namen des Files"));
  // The refusal must leave the folder untouched: no file is created.
  EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

TEST(ChiSquareCurve, TheScanThroughTheMenuAndItsCurve) {
  TemporaryDirectory directory;
  Workspace workspace;
  workspace.directory = directory.prefix();
  workspace.counts.assign(101, 0.0F);
  // The counts come from the thermal model at 255 K, so the scan point at 255 K fits them exactly
  // and gets a chi-square of 0.
  computeThermalModel(workspace.counts, 100, 255.0F, {.flightPath = 0.3F, .dwellTime = 2.5e-6F});
  workspace.errors.assign(101, 1e-3F);
  workspace.channelCount = 100;
  // Scan, save twice, scan again with no steps, save once more.
  const DialogueResult result = runDialogue(
      "6 100 250 5 3\n7 first\n7 second\n6 100 250 5 0\n7 empty\n0\n", std::move(workspace));
  const std::string first = directory.read("first.dat");
  EXPECT_EQ(first, directory.read("second.dat"));
  EXPECT_EQ(0U, first.find("2.50000000E+02   "));
  EXPECT_NE(std::string::npos,
            first.find("\r\n2.55000000E+02   0.00000000E+00\r\n2.60000000E+02   "));
  // Each line is 14 + 3 + 14 characters plus CR LF, which is 33 bytes.
  EXPECT_EQ(3 * 33U, first.size());  // three lines of two numbers
  // A scan with zero steps still creates the file, but with no lines in it.
  EXPECT_TRUE(directory.exists("empty.dat"));
  EXPECT_EQ("", directory.read("empty.dat"));
}

TEST(ChiSquareCurve, AFileThatCannotBeCreatedIsReported) {
  TemporaryDirectory directory;
  Workspace workspace = fittedWorkspace(directory);
  // The folder does not exist, so opening fails and the message names the full path.
  workspace.directory = directory.prefix() + "missing/";
  const DialogueResult result = runOperation(saveChiSquareCurve, "curve\n", std::move(workspace));
  EXPECT_EQ(kNamePrompt + "\nDie Datei " + directory.prefix() +
                "missing/curve.dat konnte nicht angelegt werden!\n",
            result.out);
}

}  // namespace
