// One file through a method: reading is a step of its own before the fit of
// the numbers, the outcome names what was written, and file errors give the
// system's reason.
#include "fit/spectrum_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/dialogue.h"

namespace {

// Paths into the example spectra, a directory fixed when the tests are built.
std::string example(const char* name) {
  return (std::filesystem::path(TOFSPEK_EXAMPLES_DIR) / name).string();
}

// Reads t450.asc first and then fits its counts again through fitSpectrumNumbers. EXPECT_EQ on
// doubles demands bit-identical results, so both ways must run exactly the same computation.
TEST(SpectrumFile, NumbersInMemoryFitAsTheFileDoesWithEitherMethod) {
  for (const FitMethod method : {FitMethod::Poisson, FitMethod::Classic}) {
    SCOPED_TRACE(method == FitMethod::Poisson ? "poisson" : "classic");
    FitOptions options;
    options.method = method;
    const std::string path = example("t450.asc");
    const SpectrumFileReading reading = readSpectrumFile(path, options);
    // An empty problem means the reading succeeded. ASSERT leaves the whole test, not only this
    // method's pass.
    ASSERT_EQ(reading.problem, "");
    const FileOutcome fromFile = fitSpectrumFile(path, options, 1);
    // As a caller holding the counts in memory would hand them over.
    const FileOutcome fromNumbers =
        fitSpectrumNumbers("im Speicher", spectrumReadingOf(reading.numbers.counts), options, 1);
    ASSERT_TRUE(fromFile.fitted()) << fromFile.error;
    ASSERT_TRUE(fromNumbers.fitted()) << fromNumbers.error;
    EXPECT_EQ(fromNumbers.file, "im Speicher");
    // Only the chosen method's result is filled in; the other stays empty.
    if (method == FitMethod::Poisson) {
      EXPECT_EQ(fromNumbers.poisson->result.temperature, fromFile.poisson->result.temperature);
      EXPECT_EQ(fromNumbers.poisson->result.deviance, fromFile.poisson->result.deviance);
      EXPECT_FALSE(fromNumbers.classic);
    } else {
      EXPECT_EQ(fromNumbers.classic->minimum.temperature, fromFile.classic->minimum.temperature);
      EXPECT_EQ(fromNumbers.classic->chiSquare, fromFile.classic->chiSquare);
      EXPECT_FALSE(fromNumbers.poisson);
    }
  }
}

// Two refusals: a single number, which holds channel 0 and no channel after it, and negative
// counts under Classic. negativeNumbers is set by hand because the message reports that count.
TEST(SpectrumFile, NumbersThatCannotBeASpectrumAreRefusedBeforeTheMethod) {
  FitOptions options;
  SpectrumReading one;
  one.counts = {5.0F};
  one.errors = {2.0F};
  EXPECT_EQ(fitSpectrumNumbers("x", one, options).error,
            "zu wenige Zahlen (gelesen: 1, nötig: mindestens 2 für Kanal 0 und einen Kanal)");
  options.method = FitMethod::Classic;
  SpectrumReading negative;
  negative.counts = {1.0F, -2.0F, 3.0F};
  negative.errors = {1.0F, 0.0F, 1.7F};
  negative.negativeNumbers = 1;
  EXPECT_EQ(fitSpectrumNumbers("x", negative, options).error,
            "negative Zählwerte (Anzahl: 1), deren Fehler, die Wurzel, nicht bestimmt ist");
}

TEST(SpectrumFile, TheOutcomeNamesTheFilesItWrote) {
  // Both methods write into the same directories; only the third table's name depends on the
  // method.
  TemporaryDirectory directory;
  for (const FitMethod method : {FitMethod::Poisson, FitMethod::Classic}) {
    FitOptions options;
    options.method = method;
    options.tableDirectory = (directory.path() / "tabellen").string();
    options.plotDirectory = (directory.path() / "bilder").string();
    std::filesystem::create_directories(*options.tableDirectory);
    std::filesystem::create_directories(*options.plotDirectory);
    const FileOutcome outcome = fitSpectrumFile(example("t700.asc"), options, 1);
    ASSERT_TRUE(outcome.fitted()) << outcome.error;
    const std::string third = method == FitMethod::Poisson ? "t700-devianz.dat" : "t700-chi2.dat";
    // The spectrum table comes first. The method's own table may stand second or third, so both
    // places are accepted.
    ASSERT_EQ(outcome.tables.size(), 3U);
    for (const std::filesystem::path& table : outcome.tables) {
      EXPECT_TRUE(std::filesystem::is_regular_file(table)) << table;
      EXPECT_EQ(table.parent_path(), *options.tableDirectory);
    }
    EXPECT_EQ(outcome.tables[0].filename(), "t700-spektrum.dat");
    EXPECT_TRUE(outcome.tables[1].filename() == third || outcome.tables[2].filename() == third);
    ASSERT_TRUE(outcome.picture);
    EXPECT_EQ(*outcome.picture, std::filesystem::path(*options.plotDirectory) / "t700.svg");
    EXPECT_TRUE(std::filesystem::is_regular_file(*outcome.picture));
  }
}

// The system's reason follows the program's own words, before the closing mark.
TEST(SpectrumFile, FileErrorsNameThePathAndTheSystemsReason) {
  // "datei" is an ordinary file, so a path through it fails with "Not a directory". "ordner.asc"
  // is a directory with a spectrum's name, so opening it fails with "Is a directory".
  TemporaryDirectory directory;
  directory.write("datei", "");
  std::filesystem::create_directory(directory.path() / "ordner.asc");
  const FitOptions defaults;
  EXPECT_EQ(fitSpectrumFile((directory.path() / "fehlt.asc").string(), defaults).error,
            "Datei existiert nicht oder ist nicht lesbar (No such file or directory)");
  EXPECT_EQ(fitSpectrumFile((directory.path() / "ordner.asc").string(), defaults).error,
            "Datei existiert nicht oder ist nicht lesbar (Is a directory)");

  FitOptions blocked;
  blocked.method = FitMethod::Classic;
  blocked.plotDirectory = (directory.path() / "datei").string();  // a file, not a directory
  const FileOutcome notCreated = fitSpectrumFile(example("t700.asc"), blocked, 1);
  // A picture that cannot be written does not undo the fit; it only adds a write failure and
  // leaves the picture unset.
  ASSERT_TRUE(notCreated.fitted());
  ASSERT_EQ(notCreated.writeFailures.size(), 1U);
  EXPECT_EQ(notCreated.writeFailures[0], "Die Datei " + *blocked.plotDirectory +
                                             "/t700.svg konnte nicht geschrieben werden "
                                             "(Not a directory)!");
  EXPECT_FALSE(notCreated.picture);

  // A disk that takes only a few bytes more: every table is cut short, and
  // none of them appears under its name.
  {
    FitOptions full;
    full.tableDirectory = (directory.path() / "voll").string();
    std::filesystem::create_directory(*full.tableDirectory);
    // Limits file size to 1000 bytes. SIGXFSZ is ignored so that an oversized write returns an
    // error instead of ending the process. The limit and the handler are restored before any
    // ASSERT below, because a failing ASSERT returns at once and would leave them in place.
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 1000;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const FileOutcome notWritten = fitSpectrumFile(example("t700.asc"), full, 1);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    // One failure per table. Each one is reported as incomplete, and a file that was cut short is
    // not left under its own name.
    ASSERT_EQ(notWritten.writeFailures.size(), 3U);
    EXPECT_EQ(notWritten.writeFailures[1],
              "Die Datei " + *full.tableDirectory +
                  "/t700-modell.dat konnte nicht vollständig geschrieben werden "
                  "(File too large)!");
    EXPECT_TRUE(notWritten.tables.empty());
    EXPECT_TRUE(std::filesystem::is_empty(*full.tableDirectory));
  }
}

}  // namespace
