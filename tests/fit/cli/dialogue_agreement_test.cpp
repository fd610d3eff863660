// The batch fit and the interactive program, given the same answers, must
// write the same files byte for byte: the prepared spectrum of entry 3, the
// chi-square curve of entry 7 and the model of entry 8 at the fitted
// temperature. The dialogue runs in-process, menu and all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fit/cli/command_line.h"
#include "fit/spectrum_file.h"
#include "support/dialogue.h"
#include "workspace/number_format.h"

namespace {

struct AgreementCase {
  const char* name;
  std::vector<std::string> arguments;  // the batch command line without the file
  // The dialogue's answers for the same settings, blank-separated.
  std::string parameters;  // to the parameter editor (entry 5)
  std::string channels;    // to the loader (entry 1)
  std::string background;  // lo and hi to the preparation (entry 2)
  std::string grid;        // start, step and steps to the scan (entry 6)
};

std::string answers(const AgreementCase& c, const std::string& directory, std::int32_t fitEnd,
                    const std::string& temperature) {
  const std::string end = formatInteger(fitEnd);
  std::string input;
  input += "5 " + c.parameters + " 6 " + directory + " 0\n";
  input += "1 " + c.channels + " sample\n";
  input += "2 " + c.background + "\n";
  input += "6 " + end + " " + c.grid + "\n";
  input += "3 spek j j\n";  // with errors, all channels
  input += "7 chi\n";
  input += "8 " + temperature + " " + end + " mod\n";  // the model at the fitted temperature
  input += "0\n";
  return input;
}

TEST(DialogueAgreement, SameAnswersGiveTheSameFiles) {
  const AgreementCase cases[] = {
      {"the worked session", {"-n", "1024", "-b", "1:50"}, "", "1024", "1 50", "250 5 200"},
      {"every setting changed",
       {"-n", "1000", "-l", "0.5", "-f", "100", "-d", "3e-6", "-b", "900:1000", "-e", "400", "-g",
        "100:7.5:60"},
       "2 0.5 3 100 4 3e-6",
       "1000",
       "900 1000",
       "100 7.5 60"},
      // No channel count and no background range: every number of the file
      // (1025) and its last tenth, as the help says.
      {"the defaults", {}, "", "1024", "923 1024", "250 5 200"},
  };
  for (const AgreementCase& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory directory;
    // The dialogue reads and writes in one directory of at most 32 characters.
    ASSERT_LE(directory.prefix().size(), 32U);
    std::filesystem::copy_file(std::filesystem::path(TOFSPEK_EXAMPLES_DIR) / "sample.asc",
                               directory.path() / "sample.asc");

    std::vector<std::string> arguments = {"tofspek-fit", "--method", "classic"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    arguments.insert(arguments.end(), {"-o", (directory.path() / "batch").string(),
                                       (directory.path() / "sample.asc").string()});
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
      argv.push_back(argument.c_str());
    }
    const ParsedCommandLine parsed =
        parseFitCommandLine(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(parsed.action, ParsedCommandLine::Action::Run) << parsed.text;
    std::filesystem::create_directory(directory.path() / "batch");
    const FileOutcome outcome = fitSpectrumFile(parsed.options.files[0], parsed.options);
    ASSERT_TRUE(outcome.classic) << outcome.error;
    ASSERT_TRUE(outcome.writeFailures.empty());
    const ClassicFit& fit = *outcome.classic;

    // Entry 8 gets the fitted temperature typed in full (nine digits give
    // back the same single-precision value).
    char typed[kDataRealMaxLength];
    const std::string temperature(
        typed, formatDataReal(typed, static_cast<float>(fit.minimum.temperature)));
    const DialogueResult dialogue =
        runDialogue(answers(c, directory.prefix(), fit.fitEndChannel, temperature));
    EXPECT_EQ(dialogue.err, "");
    EXPECT_NE(dialogue.out.find("Der Untergrund betrug: " + formatFixed(fit.backgroundMean, 6) +
                                " +- " + formatFixed(fit.backgroundSigma, 6) + "\n"),
              std::string::npos);
    EXPECT_NE(dialogue.out.find("Der Kanal 0 war: " + formatInteger(fit.channelZero) + "\n"),
              std::string::npos);

    const std::pair<const char*, const char*> files[] = {
        {"spek.dat", "batch/sample-spektrum.dat"},
        {"chi.dat", "batch/sample-chi2.dat"},
        {"mod.dat", "batch/sample-modell.dat"},
    };
    for (const auto& [fromDialogue, fromBatch] : files) {
      SCOPED_TRACE(fromBatch);
      const std::string expected = directory.read(fromDialogue);
      ASSERT_FALSE(expected.empty());
      EXPECT_TRUE(expected == directory.read(fromBatch));
    }
  }
}

}  // namespace
