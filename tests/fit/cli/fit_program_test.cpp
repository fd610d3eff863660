// tofspek-fit as its user meets it: command lines, files good and bad,
// exit status, what goes to which stream.
#include "fit/cli/fit_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "fit/spectrum_file.h"
#include "fit_run.h"
#include "support/dialogue.h"
#include "workspace/stop_request.h"

namespace {

std::size_t lineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(FitProgram, GoodFilesGiveATableAndStatusZero) {
  const FitRun run =
      runTofspekFit({"--method", "classic", exampleFile("sample.asc"), exampleFile("t450.asc")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("Datei ", 0), 0U);
  EXPECT_EQ(lineCount(run.out), 3U);
  // Names longer than their column push only their own row.
  EXPECT_NE(run.out.find(exampleFile("sample.asc") + "    299.631"), std::string::npos);
  EXPECT_NE(run.out.find(exampleFile("t450.asc") + "    449.949"), std::string::npos);
}

// An output that, whenever a line of results reaches it, notes which of the
// inputs have their tables written already: with one job the files are done
// in order, so what stood on standard output before the last file was
// fitted is what an interruption then would have left.
class WatchingOutput : public std::streambuf {
 public:
  explicit WatchingOutput(std::vector<std::filesystem::path> watched)
      : watched_(std::move(watched)) {}

  // For each line printed: the line, and how many watched files existed then.
  std::vector<std::pair<std::string, std::size_t>> lines;

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) {
      return traits_type::not_eof(c);
    }
    pending_ += traits_type::to_char_type(c);
    if (c == '\n') {
      const auto existing = std::count_if(watched_.begin(), watched_.end(), [](const auto& path) {
        return std::filesystem::exists(path);
      });
      lines.emplace_back(pending_, static_cast<std::size_t>(existing));
      pending_.clear();
    }
    return c;
  }

 private:
  std::vector<std::filesystem::path> watched_;
  std::string pending_;
};

TEST(FitProgram, EachFormatPrintsAFilesRowBeforeTheNextFileIsFitted) {
  const std::vector<std::string> files = {exampleFile("sample.asc"), exampleFile("t450.asc"),
                                          exampleFile("t700.asc")};
  for (const char* format : {"table", "csv", "json"}) {
    SCOPED_TRACE(format);
    TemporaryDirectory directory;
    const std::filesystem::path tables = directory.path() / "tabellen";
    WatchingOutput watching(
        {tables / "sample-modell.dat", tables / "t450-modell.dat", tables / "t700-modell.dat"});
    std::ostream out(&watching);
    std::ostringstream err;
    std::vector<const char*> argv = {"tofspek-fit", "-F", format, "-j", "1", "-o", tables.c_str()};
    for (const std::string& file : files) {
      argv.push_back(file.c_str());
    }
    const int status = runFitProgram(
        static_cast<int>(argv.size()), argv.data(),
        {.out = out, .err = err, .errorIsTerminal = false, .encoding = TextEncoding::Utf8});
    ASSERT_EQ(status, 0) << err.str();
    // The line that names file i came while only files 0 .. i had been fitted.
    for (std::size_t i = 0; i < files.size(); ++i) {
      const auto row =
          std::find_if(watching.lines.begin(), watching.lines.end(), [&](const auto& line) {
            return line.first.find(printableText(files[i])) != std::string::npos;
          });
      ASSERT_NE(row, watching.lines.end()) << files[i];
      EXPECT_EQ(row->second, i + 1) << row->first;
    }
  }
}

TEST(FitProgram, BadFilesAreNamedWithTheirReasonAndTheOthersStillFitted) {
  TemporaryDirectory directory;
  const auto file = [&directory](const std::string& name) {
    return (directory.path() / name).string();
  };
  directory.write("eins.asc", "7\n");
  directory.write("kurz.asc", "5 6 7\n");
  directory.write("wort.asc", "1 2 x 4\n");
  // The sample with a count below zero in channel 0.
  std::ifstream sample(exampleFile("sample.asc"), std::ios::binary);
  const std::string counts{std::istreambuf_iterator<char>(sample),
                           std::istreambuf_iterator<char>()};
  directory.write("negativ.asc", "-3\r\n" + counts.substr(counts.find('\n') + 1));
  const FitRun run =
      runTofspekFit({"--method", "classic", file("fehlt.asc"), exampleFile("sample.asc"),
                     file("eins.asc"), file("kurz.asc"), file("wort.asc"), file("negativ.asc")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tofspek-fit: " + file("fehlt.asc") +
                ": Datei existiert nicht oder ist nicht lesbar (No such file or directory)\n"
                "tofspek-fit: " +
                file("eins.asc") +
                ": zu wenige Zahlen (gelesen: 1, nötig: mindestens 2 für Kanal 0 und einen Kanal)\n"
                "tofspek-fit: " +
                file("kurz.asc") +
                ": der Kanal 0 (62) liegt hinter dem letzten Kanal (2)\n"
                "tofspek-fit: " +
                file("wort.asc") +
                ": Zeile 1: »x« ist keine Zahl\n"
                "tofspek-fit: " +
                file("negativ.asc") +
                ": negative Zählwerte (Anzahl: 1), deren Fehler, die Wurzel, nicht bestimmt ist\n");
  // The heading and every file in its place, those without fit with their reason.
  std::istringstream lines(run.out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) {
    rows.push_back(line);
  }
  ASSERT_EQ(rows.size(), 7U) << run.out;
  EXPECT_EQ(rows[2].rfind(exampleFile("sample.asc"), 0), 0U);
  EXPECT_NE(rows[2].find("  299.631"), std::string::npos);
  EXPECT_EQ(rows[1].rfind(file("fehlt.asc"), 0), 0U);
  EXPECT_NE(rows[1].find("  Fehler: Datei existiert nicht oder ist nicht lesbar"),
            std::string::npos);
  EXPECT_NE(rows[5].find("  Fehler: Zeile 1: »x« ist keine Zahl"), std::string::npos);
  // Nothing stands between a failed file's name and its reason.
  EXPECT_EQ(rows[3].find_first_not_of(' ', file("eins.asc").size()), rows[3].find("Fehler: "))
      << rows[3];
}

struct SettingCase {
  std::vector<std::string> options;
  std::string reason;
};

TEST(FitProgram, SettingsThatDoNotFitAFileAreThatFilesFault) {
  const SettingCase cases[] = {
      {{"-n", "1030"},
       "zu wenige Zahlen (gelesen: 1025, erwartet: 1031 für die Kanäle 0 bis 1030)"},
      {{"-b", "1000:1100"},
       "der Untergrundbereich 1000:1100 liegt nicht innerhalb der Kanäle 0 bis 1024"},
      {{"-e", "963"}, "der letzte Fitkanal 963 liegt hinter dem letzten aufbereiteten Kanal 962"},
      {{"-f", "10"}, "der Kanal 0 (1244) liegt hinter dem letzten Kanal (1024)"},
      // So cold that every model value underflows to 0.
      {{"-g", "0.001:0.001:3"},
       "bei keiner Temperatur des Gitters gibt es ein Modell, zuerst bei 0.001 K: alle "
       "Modellwerte sind 0, die Summe zum Normieren ist 0"},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.reason);
    std::vector<std::string> arguments = {"--method", "classic"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(exampleFile("sample.asc"));
    const FitRun run = runTofspekFit(arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tofspek-fit: " + exampleFile("sample.asc") + ": " + c.reason + "\n");
    // The heading and the file's row with its reason.
    EXPECT_EQ(lineCount(run.out), 2U);
    EXPECT_NE(run.out.find("Fehler: " + c.reason + "\n"), std::string::npos) << run.out;
  }
}

TEST(FitProgram, BadCommandLinesProcessNothingAndGiveStatusTwo) {
  TemporaryDirectory directory;
  const std::string output = (directory.path() / "neu").string();
  const std::vector<std::string> commandLines[] = {
      {"--bogus", "-o", output, exampleFile("sample.asc")},
      {"-g", "250:5", "-o", output, exampleFile("sample.asc")},
      {"-o", output},
  };
  for (const auto& arguments : commandLines) {
    const FitRun run = runTofspekFit(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("\nAufruf: tofspek-fit [OPTIONEN] [DATEI...]\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(output));
  }
  // Two inputs with one base name would overwrite each other's tables.
  const FitRun clash =
      runTofspekFit({"-o", output, exampleFile("sample.asc"), "anders/sample.asc"});
  EXPECT_EQ(clash.status, 2);
  EXPECT_EQ(clash.err,
            "tofspek-fit: Die Dateien " + exampleFile("sample.asc") +
                " und anders/sample.asc ergäben dieselben Ausgabedateien (sample...).\n");

  const FitRun help = runTofspekFit({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_NE(help.out.find("Aufruf: tofspek-fit"), std::string::npos);
}

// More files than the workers may start ahead of the first one not done, so
// that some wait for the printing to catch up.
TEST(FitProgram, ResultsKeepTheInputOrderWhateverFinishesFirst) {
  std::vector<std::string> files;
  for (int copy = 0; copy < 12; ++copy) {
    for (const char* name : {"t700.asc", "sample.asc", "t200.asc", "t450.asc"}) {
      files.push_back(exampleFile(name));
    }
  }
  std::vector<std::string> parallel = {"-F", "csv", "-j", "3"};
  parallel.insert(parallel.end(), files.begin(), files.end());
  std::vector<std::string> serial = {"-F", "csv", "-j", "1"};
  serial.insert(serial.end(), files.begin(), files.end());

  const FitRun many = runTofspekFit(parallel);
  EXPECT_EQ(many.status, 0);
  EXPECT_EQ(many.out, runTofspekFit(serial).out);
  std::istringstream lines(many.out);
  std::string line;
  std::getline(lines, line);  // header
  for (const std::string& file : files) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.rfind(file + ",", 0), 0U) << line;
  }
}

// Files whose lines end in CR alone: the rule that drops every CR (the
// dialogue's) merges numbers; the user is told, whether the file then fits
// or not.
TEST(FitProgram, CarriageReturnsThatMergeNumbersAreNamed) {
  const std::string counts = readWholeFile(exampleFile("t700.asc"));
  std::string oneALine;  // "47\r41\r...": everything one number
  std::string twoALine;  // "47 41\r37 36\r...": pairs run together
  std::size_t number = 0;
  for (std::size_t at = 0; at < counts.size();) {
    const std::size_t end = counts.find("\r\n", at);
    const std::string value = counts.substr(at, end - at);
    oneALine += value + "\r";
    twoALine += value + (number++ % 2 == 0 ? " " : "\r");
    at = end + 2;
  }
  TemporaryDirectory directory;
  directory.write("eins.asc", oneALine);
  directory.write("zwei.asc", twoALine);
  const std::string hint = "Zeilenenden aus CR allein verbinden Zahlen";
  const FitRun one = runTofspekFit({"-F", "csv", (directory.path() / "eins.asc").string()});
  EXPECT_EQ(one.status, 1);
  EXPECT_NE(one.err.find("zu wenige Zahlen (gelesen: 1, nötig: mindestens 2 für Kanal 0 und "
                         "einen Kanal); " +
                         hint + " (1024-mal)"),
            std::string::npos)
      << one.err;
  const FitRun two = runTofspekFit({"-F", "csv", (directory.path() / "zwei.asc").string()});
  EXPECT_NE((two.out + two.err).find(hint + " (512-mal)"), std::string::npos) << two.out << two.err;
  // Files with CR LF, like the samples, get no hint.
  EXPECT_EQ(runTofspekFit({"-F", "csv", exampleFile("t700.asc")}).out.find(hint),
            std::string::npos);
}

// An infinite count far into the spectrum is named where it is, not as the
// error of 0 it would make of channel 1 after the normalisation.
TEST(FitProgram, ClassicNamesTheChannelThatIsNotFinite) {
  std::string counts = readWholeFile(exampleFile("t700.asc"));
  std::size_t start = 0;
  for (int line = 0; line < 300; ++line) {
    start = counts.find('\n', start) + 1;
  }
  counts.replace(start, counts.find('\r', start) - start, "+INF");
  TemporaryDirectory directory;
  directory.write("inf.asc", counts);
  const std::string file = (directory.path() / "inf.asc").string();
  const FitRun run = runTofspekFit({"--method", "classic", file});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tofspek-fit: " + file + ": Kanal 300 enthält +INF, keine endliche Zahl\n");
}

// A file's words as the program reads them are what its user sees in an
// editor: a fault names its line and the word as it stands there, whichever
// method reads it.
TEST(FitProgram, ReadingFaultsNameTheirLineAndWord) {
  const std::string counts = readWholeFile(exampleFile("t700.asc"));
  // Line 500 of the sample (CR LF line ends), replaced by word.
  const auto withLine500 = [&counts](const std::string& word) {
    std::size_t start = 0;
    for (int line = 1; line < 500; ++line) {
      start = counts.find('\n', start) + 1;
    }
    std::string changed = counts;
    return changed.replace(start, counts.find('\r', start) - start, word);
  };
  const struct {
    std::string word;
    std::string reason;
  } cases[] = {
      {"12,5", "Zeile 500: »12,5« ist keine Zahl (das Dezimalzeichen ist der Punkt)"},
      {"zwölf", "Zeile 500: »zwölf« ist keine Zahl"},
      // Below the smallest single it would read as 0: no count is that.
      {"1e-99999999999999999999",
       "Zeile 500: »1e-99999999999999999999« ist kein Zählwert: nicht 0, aber kleiner als jede "
       "darstellbare Zahl, sie würde als 0 gelesen"},
  };
  TemporaryDirectory directory;
  const std::string file = (directory.path() / "fehler.asc").string();
  for (const auto& c : cases) {
    directory.write("fehler.asc", withLine500(c.word));
    for (const char* method : {"poisson", "classic"}) {
      SCOPED_TRACE(c.word + " " + method);
      const FitRun run = runTofspekFit({"--method", method, file});
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "tofspek-fit: " + file + ": " + c.reason + "\n");
    }
  }
  // A true 0 is a count.
  directory.write("fehler.asc", withLine500("0.000"));
  EXPECT_EQ(runTofspekFit({file}).status, 0);
}

TEST(FitProgram, ProgressOnlyOnATerminal) {
  const std::vector<std::string> files = {exampleFile("sample.asc"), exampleFile("t450.asc")};
  EXPECT_EQ(runTofspekFit(files, false).err, "");
  const std::string err = runTofspekFit(files, true).err;
  EXPECT_NE(err.find("\rtofspek-fit: 1 von 2 Dateien bearbeitet"), std::string::npos);
  EXPECT_NE(err.find("\rtofspek-fit: 2 von 2 Dateien bearbeitet"), std::string::npos);
  // The line is blanked at the end, so that the messages and the table start clean.
  EXPECT_EQ(err.substr(err.size() - 1), "\r");
}

TEST(FitProgram, TablesThatCannotBeWrittenAreReportedAndTheFitStands) {
  TemporaryDirectory directory;
  directory.write("belegt", "a file where the directory should be");
  const std::string blocked = (directory.path() / "belegt").string();
  const FitRun run = runTofspekFit({"-o", blocked, exampleFile("sample.asc")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("tofspek-fit: " + exampleFile("sample.asc") + ": Die Datei " + blocked +
                         "/sample-spektrum.dat konnte nicht angelegt werden (Not a directory)!\n"),
            std::string::npos);
  EXPECT_NE(run.out.find("Ausgabedateien unvollständig"), std::string::npos);
}

TEST(FitProgram, ProgramTextsFollowTheTerminalsEncoding) {
  const FitRun table = runTofspekFit({"--method", "classic", exampleFile("sample.asc")}, false,
                                     TextEncoding::Latin1);
  EXPECT_NE(table.out.find("chi\xB2/FG"), std::string::npos);
  EXPECT_EQ(table.out.find("chi\xC2\xB2"), std::string::npos);
  const FitRun csv = runTofspekFit({"-F", "csv", "-n", "1030", exampleFile("sample.asc")}, false,
                                   TextEncoding::Latin1);
  EXPECT_NE(csv.err.find("f\xFCr die Kan\xE4le"), std::string::npos);
  // CSV (and JSON) stay UTF-8, for other programs to read.
  EXPECT_NE(csv.out.find("f\xC3\xBCr die Kan\xC3\xA4le"), std::string::npos);
}

// A caller that no longer wants the result (Ctrl-C in Python) stops a fit
// within its minimisation and a run before its next file; without the
// request the same work runs to its end.
TEST(FitProgram, AStopRequestEndsAFitAndARun) {
  std::atomic<bool> stop{true};
  const StopScope stopping(&stop);
  EXPECT_THROW(fitSpectrumFile(exampleFile("t700.asc"), FitOptions{}), WorkStopped);
  EXPECT_THROW(runTofspekFit({exampleFile("t700.asc"), exampleFile("sample.asc")}), WorkStopped);
  stop = false;
  EXPECT_TRUE(fitSpectrumFile(exampleFile("t700.asc"), FitOptions{}).fitted());
  EXPECT_EQ(runTofspekFit({exampleFile("t700.asc")}).status, 0);
}

}  // namespace
