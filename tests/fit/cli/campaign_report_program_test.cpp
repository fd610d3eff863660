// The campaign page as the user of tofspek-fit --report meets it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fit/cli/command_line.h"
#include "fit_run.h"
#include "support/dialogue.h"

namespace {

TEST(CampaignReport, TheOptionTakesADirectoryThatIsNotEmpty) {
  // The program name is inserted as argv[0] into the lambda's own copy of the arguments. data()
  // stays valid for the call because the vector lives until the lambda returns.
  const auto parse = [](std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "tofspek-fit");
    return parseFitCommandLine(static_cast<int>(arguments.size()), arguments.data());
  };
  EXPECT_EQ(parse({"--report", "bericht", "a.asc"}).options.reportDirectory, "bericht");
  EXPECT_EQ(parse({"-r", "b2", "a.asc"}).options.reportDirectory, "b2");
  // Without -r the report directory is left unset and converts to false.
  EXPECT_FALSE(parse({"a.asc"}).options.reportDirectory);
  const ParsedCommandLine empty = parse({"-r", "", "a.asc"});
  EXPECT_EQ(empty.action, ParsedCommandLine::Action::Refuse);
  // rfind with position 0 checks only that the text begins with this line; the usage lines after
  // it are not compared here.
  EXPECT_EQ(empty.text.rfind("tofspek-fit: Ein Verzeichnis darf nicht leer sein.\n", 0), 0U);
  EXPECT_NE(parse({"--help"}).text.find("-r,--report VERZEICHNIS"), std::string::npos);
}

TEST(CampaignReport, WritesThePageTheOverviewAndEveryPicture) {
  TemporaryDirectory directory;
  // Neither bericht nor tag1 exists yet, so the run has to create nested directories for the
  // report.
  const std::string report = (directory.path() / "bericht" / "tag1").string();
  const FitRun run = runTofspekFit(
      {"--report", report, exampleFile("sample.asc"), exampleFile("t450.asc"), "fehlt.asc"});
  // One of the three inputs cannot be read, yet the other two are still fitted, drawn and put on
  // the page.
  EXPECT_EQ(run.status, 1);  // the missing file
  EXPECT_EQ(run.err,
            "tofspek-fit: fehlt.asc: Datei existiert nicht oder ist nicht lesbar "
            "(No such file or directory)\n");
  // The same figure the blocked-directory test expects in the sample's table row, so the fits
  // reach standard output as well as the page.
  EXPECT_NE(run.out.find("299.525"), std::string::npos);
  // Each picture is named after its input's base name with .svg in place of .asc, beside the page
  // and its overview.
  for (const char* name : {"index.html", "uebersicht.svg", "sample.svg", "t450.svg"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(report) / name)) << name;
  }
  // Without monitor counts no picture of the flux per count.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(report) / "fluss.svg"));
  const std::string html = readWholeFile(std::filesystem::path(report) / "index.html");
  EXPECT_NE(html.find("<img src=\"sample.svg\""), std::string::npos);
  EXPECT_NE(html.find("<a href=\"#bild-2\">"), std::string::npos);
  // The second file on the command line is captioned with number 2 and its path exactly as given.
  EXPECT_NE(html.find("2: " + exampleFile("t450.asc") + " ("), std::string::npos);
  EXPECT_NE(html.find("nicht ausgewertet: Datei existiert nicht oder ist nicht lesbar"),
            std::string::npos);
  // Nothing to fetch from anywhere.
  EXPECT_EQ(html.find("http"), std::string::npos);
  // No "//" either, so no reference without a scheme slips in where "http" would not show.
  EXPECT_EQ(html.find("//"), std::string::npos);
}

TEST(CampaignReport, PicturesDrawnElsewhereAreCopiedBesideThePage) {
  TemporaryDirectory directory;
  const std::filesystem::path report = directory.path() / "bericht";
  const std::filesystem::path plots = directory.path() / "bilder";
  // The plot directory and the report directory differ, so the report must obtain its picture from
  // the plot directory.
  const FitRun run =
      runTofspekFit({"-p", plots.string(), "--report", report.string(), exampleFile("t700.asc")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The report's picture matches the one in the plot directory byte for byte.
  EXPECT_EQ(readWholeFile(report / "t700.svg"), readWholeFile(plots / "t700.svg"));
}

TEST(CampaignReport, AnUnusableDirectoryIsNamedAndTheFitsStillReported) {
  TemporaryDirectory directory;
  // A regular file named belegt sits where a directory would be needed, so creating belegt/bericht
  // fails with ENOTDIR, whose text appears in parentheses in the message.
  directory.write("belegt", "a file where the directory should be");
  const std::string blocked = (directory.path() / "belegt" / "bericht").string();
  const FitRun run = runTofspekFit({"--report", blocked, exampleFile("sample.asc")});
  // Status 1, not 2: the directory failure does not stop the fit, whose row still reaches standard
  // output.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tofspek-fit: Das Verzeichnis " + blocked +
                         " für den Bericht konnte nicht angelegt werden "
                         "(Not a directory)!\n");
  EXPECT_NE(run.out.find(exampleFile("sample.asc") + "  poisson    299.525"), std::string::npos);

  // Files with one base name would share a picture: refused before any work.
  const std::string report = (directory.path() / "neu").string();
  const FitRun clash =
      runTofspekFit({"--report", report, exampleFile("sample.asc"), "anders/sample.asc"});
  // Status 2 and no report directory: the shared base name is caught before any directory is made
  // or any file is read, so anders/sample.asc need not exist.
  EXPECT_EQ(clash.status, 2);
  EXPECT_NE(clash.err.find("ergäben dieselben Ausgabedateien"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(report));
}

TEST(CampaignReport, WarnedFitsAreReportedButLeftOutOfTheMean) {
  // A wrong chopper frequency: the fit is reported, with what to check.
  const FitRun wrong = runTofspekFit({"-F", "csv", "-f", "50", exampleFile("sample.asc")});
  EXPECT_EQ(wrong.status, 0) << wrong.err;
  EXPECT_NE(wrong.out.find("Zählwerte vor der Zeitnull weit über dem Untergrund: "
                           "Chopperfrequenz, Dwelltime, Flugstrecke, Zeitnull prüfen"),
            std::string::npos)
      << wrong.out;

  // The sample, a copy cut to 499 channels, and the sample again: the cut
  // one is warned of, marked in the overview and not in the mean.
  TemporaryDirectory directory;
  const std::string sample = readWholeFile(exampleFile("sample.asc"));
  std::size_t end = 0;
  // Each pass moves end to just past the next newline; after 500 passes the cut keeps the first
  // 500 lines, which the expected warning counts as 499 channels.
  for (int line = 0; line < 500; ++line) {
    end = sample.find('\n', end) + 1;
  }
  directory.write("kurz.asc", sample.substr(0, end));
  // A second full copy makes two of the three files 1024 channels long, so the median is 1024 and
  // the cut file is the odd one out.
  directory.write("nochmal.asc", sample);
  const std::string report = (directory.path() / "bericht").string();
  const FitRun run = runTofspekFit({"--report", report, exampleFile("sample.asc"),
                                    (directory.path() / "kurz.asc").string(),
                                    (directory.path() / "nochmal.asc").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(
      run.out.find(
          "Datei kürzer als die anderen des Laufs am selben Instrument (499 Kanäle, Median 1024)"),
      std::string::npos)
      << run.out;
  const std::string html = readWholeFile(std::filesystem::path(report) / "index.html");
  // The mean is taken over the two full files only; the warned file is counted separately below.
  EXPECT_NE(html.find("aus 2 Dateien"), std::string::npos);
  EXPECT_NE(html.find("Nicht im Mittel und in der Übersicht markiert: 1 Datei (1 Datei mit "
                      "einer Warnung)"),
            std::string::npos);
  const std::string overview = readWholeFile(std::filesystem::path(report) / "uebersicht.svg");
  EXPECT_NE(overview.find("bezweifelt (Hinweis), nicht im Mittel"), std::string::npos);
  // The overview carries both the label of the doubted point and this colour value.
  EXPECT_NE(overview.find("#e65100"), std::string::npos);
}

TEST(CampaignReport, ACampaignWhereEveryFileFailedStillGetsItsPage) {
  TemporaryDirectory directory;
  // Three numbers are too few for any fit; the page must still give this file's reason.
  directory.write("kurz.asc", "5 6 7\n");
  const std::string report = (directory.path() / "bericht").string();
  const FitRun run =
      runTofspekFit({"--report", report, (directory.path() / "kurz.asc").string(), "fehlt.asc"});
  EXPECT_EQ(run.status, 1);
  // Even with no file fitted, standard output opens with a per-file line.
  EXPECT_EQ(run.out.rfind("Datei ", 0), 0U);
  const std::string html = readWholeFile(std::filesystem::path(report) / "index.html");
  EXPECT_NE(html.find("Keine der 2 Dateien konnte ausgewertet werden."), std::string::npos);
  EXPECT_NE(html.find("der Kanal 0 (62) liegt hinter dem letzten Kanal (2)"), std::string::npos);
  // Without a single successful fit there is nothing to draw, so no overview is written, though
  // index.html is.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(report) / "uebersicht.svg"));
}

// The page says what made it: the program and its version, when, and the
// command line, quoted as a shell takes it and escaped as the page escapes.
TEST(CampaignReport, ThePageNamesTheProgramTheDateAndTheCommandLine) {
  TemporaryDirectory directory;
  const std::string report = (directory.path() / "bericht").string();
  // The file name holds <, &, ' and >, which tests both shell quoting and HTML escaping; the file
  // does not exist, hence status 1.
  const FitRun run = runTofspekFit({"--report", report, "-j", "1", "<a&b's>.asc"});
  EXPECT_EQ(run.status, 1);
  const std::string html = readWholeFile(std::filesystem::path(report) / "index.html");
  EXPECT_NE(html.find("<dt>Programm</dt><dd>" + programAndVersion() + "</dd>"), std::string::npos);
  // Shell quoting wraps the name in single quotes and writes its inner ' as '"'"'; the page then
  // escapes ' as &apos;, " as &quot;, < as &lt;, > as &gt; and & as &amp;.
  EXPECT_NE(html.find("<dt>Aufruf</dt><dd>tofspek-fit --report " + report +
                      " -j 1 &apos;&lt;a&amp;b&apos;&quot;&apos;&quot;&apos;s&gt;.asc&apos;</dd>"),
            std::string::npos)
      << html;
  const std::size_t date = html.find("<dt>Gestartet</dt><dd>");
  ASSERT_NE(date, std::string::npos);
  // "2026-12-12 22:58:03": digits where a date and time have them.
  const std::string shown = html.substr(date + 22, 19);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // A character must be '-', ' ' or ':' exactly at positions 4, 7, 10, 13 and 16, and none of
    // these anywhere else.
    EXPECT_EQ(std::string("-- :: ").find(shown[i]) != std::string::npos,
              i == 4 || i == 7 || i == 10 || i == 13 || i == 16)
        << shown;
  }

  const FitRun version = runTofspekFit({"--version"});
  EXPECT_EQ(version.status, 0);
  // --version prints only the same program-and-version text that the page shows, followed by a
  // newline.
  EXPECT_EQ(version.out, programAndVersion() + "\n");
  EXPECT_EQ(version.out.rfind("tofspek-fit ", 0), 0U);
}

// While another run writes its report into a directory, a second is
// refused at once and writes nothing there; once the first has ended, the
// directory takes a report again.
TEST(CampaignReport, OneReportPerDirectoryAtATime) {
  TemporaryDirectory directory;
  const std::filesystem::path report = directory.path() / "bericht";
  std::filesystem::create_directories(report);
  // O_CLOEXEC keeps this descriptor from passing into any process started through exec while the
  // lock is held.
  const int otherRun = ::open(report.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(otherRun, 0);
  // While this exclusive lock is held on the directory, the program must refuse to write a report
  // there.
  ASSERT_EQ(::flock(otherRun, LOCK_EX | LOCK_NB), 0);

  const FitRun refused = runTofspekFit({"--report", report.string(), exampleFile("t700.asc")});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "tofspek-fit: In das Verzeichnis " + report.string() +
                             " schreibt gerade ein anderer Lauf von tofspek-fit seinen Bericht; "
                             "ein Verzeichnis nimmt nur einen Bericht zugleich auf.\n");
  // The refusal happens before anything is written; the directory stays empty.
  EXPECT_TRUE(std::filesystem::is_empty(report));

  ::close(otherRun);
  const FitRun after = runTofspekFit({"--report", report.string(), exampleFile("t700.asc")});
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(report / "index.html"));
}

}  // namespace
