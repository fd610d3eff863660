// A run list (--runs) as the user of tofspek-fit meets it: two instruments
// in one run, set temperatures and monitor counts, the rows it refuses, and
// lists that would fit another file than the one named or would not end.

#include "fit/cli/run_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "fit_run.h"
#include "support/dialogue.h"
#include "support/synthetic_counts.h"
#include "workspace/workspace.h"

namespace {

// A spectrum of temperature behind flightPath with the default chopper,
// written into directory as name.
void writeSpectrum(const TemporaryDirectory& directory, const std::string& name, double temperature,
                   double flightPath, std::uint64_t seed) {
  const std::vector<double> expected =
      expectedCounts({.temperature = temperature, .neutrons = 2e5, .background = 10.0}, 1024, 62,
                     flightPath, Workspace{}.dwellTime);
  std::mt19937_64 generator(seed);
  directory.write(name, spectrumFileText(drawCounts(expected, generator)));
}

TEST(RunList, TwoInstrumentsInOneRunEachFittedWithItsOwnSettings) {
  TemporaryDirectory directory;
  std::filesystem::create_directories(directory.path() / "daten");
  writeSpectrum(directory, "daten/kurz.asc", 300.0, 0.30000001192092896, 1);
  writeSpectrum(directory, "daten/lang.asc", 450.0, 0.6000000238418579, 2);
  // Relative to the run list's folder, not to where the program runs.
  directory.write("lauf.csv",
                  "datei,flugstrecke,soll_k,monitor\r\n"
                  "# the short flight path is the command line's\r\n"
                  "daten/kurz.asc,,300,1e6\r\n"
                  "\r\n"
                  "daten/lang.asc,0.6,450,2e6\r\n");
  const std::string list = (directory.path() / "lauf.csv").string();
  const std::string report = (directory.path() / "bericht").string();

  const FitRun run = runTofspekFit({"-F", "json", "--runs", list, "--report", report});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json records = nlohmann::json::parse(run.out);
  ASSERT_EQ(records.size(), 2U);
  EXPECT_LT(std::abs(pull(records[0], 300.0)), 4.0);
  EXPECT_LT(std::abs(pull(records[1], 450.0)), 4.0);
  EXPECT_EQ(records[1].at("datei"), (directory.path() / "daten/lang.asc").string());
  // The short flight path's cell is empty where the other row fills it.
  EXPECT_EQ(records[0].at("hinweis"), "Flugstrecke aus der Vorgabe: 0.3 m");
  EXPECT_EQ(records[1].at("hinweis"), nullptr);
  for (std::size_t i = 0; i < 2; ++i) {
    const double monitor = i == 0 ? 1e6 : 2e6;
    EXPECT_NEAR(records[i].at("amplitude_pro_monitor").get<double>(),
                records[i].at("amplitude").get<double>() / monitor, 1e-6);
    EXPECT_GT(records[i].at("amplitude_pro_monitor_sigma").get<double>(), 0.0);
    EXPECT_EQ(records[i].at("fluss_pro_monitor"), records[i].at("amplitude_pro_monitor"));
  }

  // The long flight path read as the short one: a quarter of the temperature.
  const FitRun wrong =
      runTofspekFit({"-F", "json", (directory.path() / "daten/lang.asc").string()});
  EXPECT_LT(nlohmann::json::parse(wrong.out).at(0).at("temperatur_k").get<double>(), 150.0);

  // Set temperatures: T against T_soll, each deviation in sigmas.
  const std::string html = readWholeFile(std::filesystem::path(report) / "index.html");
  EXPECT_NE(html.find("T − T_soll = "), std::string::npos);
  EXPECT_EQ(html.find("Gewichtetes Mittel"), std::string::npos);
  const std::string overview = readWholeFile(std::filesystem::path(report) / "uebersicht.svg");
  EXPECT_NE(overview.find("Solltemperatur T_soll (K)"), std::string::npos);
  // The flux per monitor count in the table and in its own picture, over
  // the files' order since the list gives no times.
  EXPECT_NE(html.find("<th class=\"n\">Fluss/Monitor</th>"), std::string::npos);
  EXPECT_NE(html.find("src=\"fluss.svg\""), std::string::npos);
  const std::string flux = readWholeFile(std::filesystem::path(report) / "fluss.svg");
  EXPECT_NE(flux.find("Datei (in der Reihenfolge des Aufrufs)"), std::string::npos);
  const std::string title = "<title>" + (directory.path() / "daten/lang.asc").string() + ": ";
  const std::size_t point = flux.find(title);
  ASSERT_NE(point, std::string::npos) << flux;
  EXPECT_EQ(std::stod(flux.substr(point + title.size())),
            records[1].at("fluss_pro_monitor").get<double>());
  EXPECT_NE(overview.find("<title>" + (directory.path() / "daten/kurz.asc").string() + ": T = "),
            std::string::npos);

  // A file on the command line joins with the command line's settings, and
  // the CSV gains the monitor's columns, empty for it.
  const FitRun more = runTofspekFit({"-F", "csv", "--runs", list, exampleFile("t700.asc")});
  ASSERT_EQ(more.status, 0) << more.err;
  EXPECT_NE(more.out.find(",amplitude_pro_monitor,amplitude_pro_monitor_sigma,fluss_pro_monitor,"
                          "fluss_pro_monitor_sigma,hinweis,fehler\n"),
            std::string::npos);
  EXPECT_NE(more.out.find(exampleFile("t700.asc") + ",poisson,701.244,"), std::string::npos)
      << more.out;
}

TEST(RunList, TimesPutTheOverviewOnATimeAxisAndFileNamesLabelTheFiles) {
  TemporaryDirectory directory;
  for (const char* name : {"sample.asc", "t450.asc"}) {
    directory.write(name, readWholeFile(exampleFile(name)));
  }
  directory.write("zeit.csv", "datei,zeit\nsample.asc,0\nt450.asc,3600\n");
  const std::string report = (directory.path() / "bericht").string();
  const FitRun timed =
      runTofspekFit({"--runs", (directory.path() / "zeit.csv").string(), "--report", report});
  ASSERT_EQ(timed.status, 0) << timed.err;
  const std::string overview = readWholeFile(std::filesystem::path(report) / "uebersicht.svg");
  EXPECT_NE(overview.find("Zeit (Einheit der Laufliste)"), std::string::npos);
  EXPECT_NE(overview.find(">3500<"), std::string::npos) << "a tick of the time axis";

  const FitRun named =
      runTofspekFit({"--report", report, exampleFile("sample.asc"), exampleFile("t450.asc")});
  ASSERT_EQ(named.status, 0) << named.err;
  const std::string files = readWholeFile(std::filesystem::path(report) / "uebersicht.svg");
  EXPECT_NE(files.find(">sample.asc<"), std::string::npos);
  EXPECT_NE(files.find(">t450.asc<"), std::string::npos);
  EXPECT_NE(files.find("Datei (in der Reihenfolge des Aufrufs)"), std::string::npos);
}

// A list as a German spreadsheet saves it: semicolons, dates and times, a
// column of its own that every output carries, escaped where it must be.
TEST(RunList, ASpreadsheetsListReachesEveryOutput) {
  TemporaryDirectory directory;
  for (const char* name : {"sample.asc", "t450.asc"}) {
    directory.write(name, readWholeFile(exampleFile(name)));
  }
  directory.write("lauf.csv",
                  "Datei;Zeit;Probe\r\n"
                  "t450.asc;2026-11-05T10:30;\"<b>Cu</b>; rein\"\r\n"
                  "sample.asc;2026-11-05T08:00;=1+1\r\n");
  const std::string list = (directory.path() / "lauf.csv").string();
  const std::string report = (directory.path() / "bericht").string();
  const FitRun csv = runTofspekFit({"-F", "csv", "--runs", list, "--report", report});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_NE(csv.out.find(",hinweis,fehler,probe\n"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find(",<b>Cu</b>; rein\n"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find(",'=1+1\n"), std::string::npos) << "no formula for a spreadsheet";

  const std::string overview = readWholeFile(std::filesystem::path(report) / "uebersicht.svg");
  EXPECT_NE(overview.find("Zeit (Stunden seit 2026-11-05T08:00)"), std::string::npos);
  const std::string page = readWholeFile(std::filesystem::path(report) / "index.html");
  EXPECT_NE(page.find("<th>probe</th>"), std::string::npos);
  EXPECT_NE(page.find("<td>&lt;b&gt;Cu&lt;/b&gt;; rein</td>"), std::string::npos);
  EXPECT_EQ(page.find("<b>Cu"), std::string::npos);

  const FitRun json = runTofspekFit({"-F", "json", "--runs", list});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json records = nlohmann::json::parse(json.out);
  EXPECT_EQ(records.at(0).at("laufliste"), nlohmann::json({{"probe", "<b>Cu</b>; rein"}}));
  EXPECT_EQ(records.at(1).at("laufliste"), nlohmann::json({{"probe", "=1+1"}}));
}

// An empty cell takes the command line's value; where other rows fill that
// column the row says so, since a forgotten flight path fits well and wrong.
TEST(RunList, AnEmptyCellThatOtherRowsFillSaysWhichValueItTook) {
  FitOptions defaults;
  defaults.timeZero = 1.5e-4;
  const auto parsed = parseRunList(
      "datei,flugstrecke,dwelltime,zeitnull,kanaele,soll_k\n"
      "a.asc,,2.5e-6,,,300\n"
      "b.asc,1.5,,1e-4,,\n",
      "/messung", defaults);
  ASSERT_TRUE(std::holds_alternative<std::vector<RunEntry>>(parsed));
  const auto& entries = std::get<std::vector<RunEntry>>(parsed);
  ASSERT_EQ(entries.size(), 2U);
  // kanaele is empty in every row: the options' value for all, nothing to
  // say; soll_k tells of the file and has no value to take.
  EXPECT_EQ(entries[0].facts.defaultsTaken,
            (std::vector<std::string>{"Flugstrecke aus der Vorgabe: 0.3 m",
                                      "Zeitnull aus der Vorgabe: 150 µs"}));
  EXPECT_EQ(entries[1].facts.defaultsTaken,
            (std::vector<std::string>{"Dwelltime aus der Vorgabe: 2.5 µs"}));
  EXPECT_FLOAT_EQ(entries[0].options(defaults).flightPath, defaults.flightPath);
}

// A spreadsheet saves the same list with semicolons or tabs where the
// comma is its decimal mark, and with the names as the user typed them.
TEST(RunList, SpreadsheetDialectsReadAsTheCommaSeparatedList) {
  const struct {
    const char* why;
    const char* text;
  } cases[] = {
      {"as the program writes it", "datei,flugstrecke,kanaele,soll_k\n\"a,b.asc\",0.6,512,300.5\n"},
      {"semicolons, a decimal comma", "Datei;Flugstrecke;Kanäle;Soll_K\na,b.asc;0,6;512;300,5\n"},
      {"semicolons, a decimal point", "datei;flugstrecke;kanaele;soll_k\na,b.asc;0.6;512;300.5\n"},
      {"tabs, names transcribed",
       "DATEI\tFLUGSTRECKE\tKANAELE\tSOLL_K\r\n"
       "a,b.asc\t0,6\t512\t300,5\r\n"},
      {"semicolons, quoted fields",
       "\"Datei\";\"Flugstrecke\";\"Kanäle\";\"Soll_K\"\n"
       "\"a,b.asc\";\"0,6\";\"512\";\"300,5\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const auto parsed = parseRunList(c.text, "/messung", FitOptions{});
    ASSERT_TRUE(std::holds_alternative<std::vector<RunEntry>>(parsed))
        << std::get<std::string>(parsed);
    const auto& entries = std::get<std::vector<RunEntry>>(parsed);
    ASSERT_EQ(entries.size(), 1U);
    // The comma of a file name is no decimal mark, whatever separates.
    EXPECT_EQ(entries[0].file, "/messung/a,b.asc");
    const FitOptions settings = entries[0].options(FitOptions{});
    EXPECT_FLOAT_EQ(settings.flightPath, 0.6F);
    EXPECT_EQ(settings.channelCount, 512);
    EXPECT_FLOAT_EQ(static_cast<float>(entries[0].facts.setTemperature.value_or(0.0)), 300.5F);
  }
}

// Columns the program does not know ride along with their row as written:
// no decimal comma turned into a point, no number read.
TEST(RunList, UnknownColumnsAreCarriedWithTheirRow) {
  const auto parsed = parseRunList(
      "Probe;Datei;Masse_g;Bemerkung\n"
      "Cu;a.asc;2,5;\"=1+1; erster Lauf\"\n"
      "Ag;b.asc;;\n",
      "/messung", FitOptions{});
  ASSERT_TRUE(std::holds_alternative<std::vector<RunEntry>>(parsed))
      << std::get<std::string>(parsed);
  const auto& entries = std::get<std::vector<RunEntry>>(parsed);
  ASSERT_EQ(entries.size(), 2U);
  const auto cells = [](const RunEntry& entry) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const ListCell& cell : entry.facts.otherColumns) {
      pairs.emplace_back(cell.column, cell.value);
    }
    return pairs;
  };
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(cells(entries[0]),
            (Pairs{{"probe", "Cu"}, {"masse_g", "2,5"}, {"bemerkung", "=1+1; erster Lauf"}}));
  EXPECT_EQ(cells(entries[1]), (Pairs{{"probe", "Ag"}, {"masse_g", ""}, {"bemerkung", ""}}));
  EXPECT_EQ(entries[1].file, "/messung/b.asc");
}

// Dates and times count in hours from the list's earliest, whatever the
// order of the rows; zones are taken into account.
TEST(RunList, DatesAndTimesBecomeHoursSinceTheEarliest) {
  const struct {
    const char* why;
    const char* text;
    std::vector<double> hours;
    const char* origin;
  } cases[] = {
      {"without zone, seconds and a blank for the T",
       "datei,zeit\na,2026-11-05T09:30\nb,2026-11-05 08:00\nc,2026-11-06T08:00:36\n",
       {1.5, 0.0, 24.01},
       "2026-11-05 08:00"},
      {"zones, over the turn of a year",
       "datei;zeit\na;2027-01-01T00:30+01:00\nb;2026-12-31T23:15Z\nc;2026-12-31T18:15-05:00\n",
       {0.25, 0.0, 0.0},
       "2026-12-31T23:15Z"},
      {"plain numbers stay as they are", "datei;zeit\na;30\nb;12,5\n", {30.0, 12.5}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const auto parsed = parseRunList(c.text, "/messung", FitOptions{});
    ASSERT_TRUE(std::holds_alternative<std::vector<RunEntry>>(parsed))
        << std::get<std::string>(parsed);
    const auto& entries = std::get<std::vector<RunEntry>>(parsed);
    ASSERT_EQ(entries.size(), c.hours.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_NEAR(entries[i].facts.time.value_or(-1.0), c.hours[i], 1e-9) << i;
      EXPECT_EQ(entries[i].facts.timeOrigin, c.origin) << i;
    }
  }
}

struct BadList {
  const char* why;
  const char* text;
  const char* reason;  // after "Laufliste PATH, "
};

TEST(RunList, ABadRowIsNamedAndNothingIsFitted) {
  const BadList cases[] = {
      {"no column of files", "soll_k\n300\n", "Zeile 1: die Kopfzeile nennt keine Spalte datei."},
      {"a column twice", "datei,zeit,zeit\na.asc,1,2\n",
       "Zeile 1: die Spalte zeit steht zweimal in der Kopfzeile."},
      {"a column twice in another case", "Datei;Kanäle;KANAELE\na.asc;1;2\n",
       "Zeile 1: die Spalte KANAELE steht zweimal in der Kopfzeile."},
      {"an unknown column twice", "datei\tProbe\tprobe\na.asc\tCu\tAg\n",
       "Zeile 1: die Spalte probe steht zweimal in der Kopfzeile."},
      // A trailing separator would carry a column nobody can name in the results.
      {"a column without name", "datei;soll_k;\na.asc;300;\n",
       "Zeile 1, Spalte 3: eine Spalte ohne Namen."},
      // Either separator cuts off a known name: which one the user meant is open.
      {"two separators in the header", "datei;flugstrecke,zeit;soll_k\na.asc;0,6,1;300\n",
       "Zeile 1, Spalte 2: »flugstrecke,zeit« lässt offen, ob Semikolon oder Komma die Spalten "
       "trennt."},
      {"a decimal comma in a whole number", "datei;kanaele\na.asc;1023,5\n",
       "Zeile 2: »1023,5« in der Spalte kanaele ist keine ganze Zahl ab 1."},
      {"a day that does not exist", "datei,zeit\na.asc,2026-02-29T08:00\n",
       "Zeile 2: »2026-02-29T08:00« in der Spalte zeit ist keine Zahl und keine Zeit wie "
       "2026-11-05T08:00."},
      {"a number after a date",
       "datei,zeit\na.asc,2026-11-05T08:00\nb.asc,2026-11-05T09:00\n"
       "c.asc,3600\n",
       "Zeile 4: in der Spalte zeit steht eine Zahl, in Zeile 2 aber eine Zeit ohne Zeitzone."},
      {"a date without zone after one with",
       "datei,zeit\na.asc,2026-11-05T08:00Z\n"
       "b.asc,2026-11-05T09:00\n",
       "Zeile 3: in der Spalte zeit steht eine Zeit ohne Zeitzone, in Zeile 2 aber eine Zeit mit "
       "Zeitzone."},
      {"a field too few", "datei,soll_k\n\na.asc\n", "Zeile 3: 1 Felder, die Kopfzeile hat 2."},
      {"a word for a number", "datei,flugstrecke\na.asc,drei\n",
       "Zeile 2: »drei« in der Spalte flugstrecke ist keine Zahl größer als 0."},
      {"a decimal comma, quoted", "datei,chopperfrequenz\na.asc,\"50,5\"\n",
       "Zeile 2: »50,5« in der Spalte chopperfrequenz ist keine Zahl größer als 0."},
      {"a negative time zero", "datei,zeitnull\na.asc,-1e-4\n",
       "Zeile 2: »-1e-4« in der Spalte zeitnull ist keine Zahl ab 0 (Sekunden)."},
      {"a fractional channel count", "datei,kanaele\na.asc,1023.5\n",
       "Zeile 2: »1023.5« in der Spalte kanaele ist keine ganze Zahl ab 1."},
      {"an empty file name", "datei,soll_k\n,300\n",
       "Zeile 2: »« in der Spalte datei ist kein Dateiname."},
      {"a missing file", "datei\nfehlt.asc\n", "Zeile 2: die Datei {}/fehlt.asc existiert nicht."},
  };
  TemporaryDirectory directory;
  const std::string list = (directory.path() / "lauf.csv").string();
  for (const BadList& c : cases) {
    SCOPED_TRACE(c.why);
    directory.write("lauf.csv", c.text);
    std::string reason = c.reason;
    if (const std::size_t at = reason.find("{}"); at != std::string::npos) {
      reason.replace(at, 2, directory.path().string());
    }
    const FitRun run = runTofspekFit({"--runs", list, exampleFile("sample.asc")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tofspek-fit: Laufliste " + list + ", " + reason + "\n");
  }
  const FitRun missing = runTofspekFit({"--runs", (directory.path() / "fehlt.csv").string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "tofspek-fit: Die Laufliste " + (directory.path() / "fehlt.csv").string() +
                             " konnte nicht gelesen werden (No such file or directory)!\n");
}

// The temperature the one row of the run list at list fitted; the run must succeed.
double fittedTemperature(const std::filesystem::path& list) {
  const FitRun run = runTofspekFit({"-F", "json", "--runs", list.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  const nlohmann::json records = nlohmann::json::parse(run.out);
  EXPECT_EQ(records.size(), 1U);
  return records.at(0).at("temperatur_k").get<double>();
}

// Two files of the same name, one beside the folder a link leads to (700 K)
// and one beside the link itself (300 K): a row's ".." goes up from where
// the list really lies, as the system resolves it, whether the folder on
// the way or the list itself is the link.
TEST(RunList, RelativeRowsAreResolvedThroughLinksAsTheSystemDoes) {
  namespace fs = std::filesystem;
  TemporaryDirectory directory;
  const fs::path root = directory.path();
  fs::create_directories(root / "deep/a/b");
  directory.write("x.asc", readWholeFile(exampleFile("sample.asc")));
  directory.write("deep/a/x.asc", readWholeFile(exampleFile("t700.asc")));
  directory.write("deep/a/b/lauf.csv", "datei\n../x.asc\n");
  fs::create_directory_symlink(root / "deep/a/b", root / "lnk");
  fs::create_symlink(root / "deep/a/b/lauf.csv", root / "liste.csv");

  for (const fs::path& list : {root / "lnk/lauf.csv", root / "liste.csv"}) {
    SCOPED_TRACE(list.string());
    EXPECT_NEAR(fittedTemperature(list), 701.244, 0.001);
  }
  // Not a link: the row is taken from the list's folder as before.
  directory.write("lauf.csv", "datei\nx.asc\n");
  EXPECT_NEAR(fittedTemperature(root / "lauf.csv"), 299.525, 0.001);
}

// Only the blanks around a field are dropped: a name with a blank inside
// is that name, and " 3 0 0 " is no number. A byte-order mark, as
// spreadsheets begin "CSV UTF-8", is no part of the first column's name.
TEST(RunList, FieldsKeepTheirInnerBlanksAndAByteOrderMarkIsDropped) {
  TemporaryDirectory directory;
  directory.write("my file.asc", readWholeFile(exampleFile("t700.asc")));
  directory.write("myfile.asc", readWholeFile(exampleFile("sample.asc")));
  directory.write("blank.csv", "datei,soll_k\n  my file.asc , 300\n");
  EXPECT_NEAR(fittedTemperature(directory.path() / "blank.csv"), 701.244, 0.001);
  directory.write("quoted.csv", "datei\n\"my file.asc\"\n");
  EXPECT_NEAR(fittedTemperature(directory.path() / "quoted.csv"), 701.244, 0.001);
  directory.write("bom.csv",
                  "\xEF\xBB\xBF"
                  "datei\r\nmyfile.asc\r\n");
  EXPECT_NEAR(fittedTemperature(directory.path() / "bom.csv"), 299.525, 0.001);

  const std::string list = (directory.path() / "zahl.csv").string();
  directory.write("zahl.csv", "datei,soll_k\nmyfile.asc, 3 0 0 \n");
  const FitRun spaced = runTofspekFit({"--runs", list});
  EXPECT_EQ(spaced.status, 2);
  EXPECT_EQ(spaced.err, "tofspek-fit: Laufliste " + list +
                            ", Zeile 2: »3 0 0« in der Spalte soll_k ist keine Zahl größer "
                            "als 0.\n");
}

// A list that is no regular file, or that names no file, stops the run
// with its reason and status 2, at once: never an abort, never a read
// without end.
TEST(RunList, AListThatIsNoFileOrHasNoRowsIsRefused) {
  TemporaryDirectory directory;
  const std::filesystem::path fifo = directory.path() / "rohr.csv";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  directory.write("leer.csv", "# nur die Kopfzeile\ndatei,soll_k\n\n");
  const std::string folder = directory.path().string();
  const std::string empty = (directory.path() / "leer.csv").string();
  const struct {
    std::string list;
    std::string message;
  } cases[] = {
      {folder, "Die Laufliste " + folder + " konnte nicht gelesen werden (Is a directory)!"},
      {fifo.string(), "Laufliste " + fifo.string() +
                          ": keine gewöhnliche Datei, sondern eine FIFO (Pipe); tofspek-fit liest "
                          "nur gewöhnliche Dateien."},
      {"/dev/zero",
       "Laufliste /dev/zero: keine gewöhnliche Datei, sondern ein Gerät; "
       "tofspek-fit liest nur gewöhnliche Dateien."},
      {empty, "Laufliste " + empty + ", keine Zeile mit einer Datei nach der Kopfzeile."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    const FitRun run = runTofspekFit({"--runs", c.list, exampleFile("sample.asc")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tofspek-fit: " + c.message + "\n");
  }
}

// The run list is an input: an output under its name (a table, a picture,
// the page) is refused before anything is written, as for a spectrum.
TEST(RunList, NoOutputIsWrittenOverTheRunList) {
  namespace fs = std::filesystem;
  TemporaryDirectory directory;
  directory.write("sample.asc", readWholeFile(exampleFile("sample.asc")));
  fs::create_directories(directory.path() / "ow");
  const std::string list = "datei\n../sample.asc\n";
  const struct {
    const char* name;
    std::vector<std::string> outputs;
  } cases[] = {
      {"sample-modell.dat", {"-o", "ow"}},
      {"sample.svg", {"-p", "ow"}},
      {"index.html", {"--report", "ow"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = directory.path() / "ow" / c.name;
    directory.write(std::string("ow/") + c.name, list);
    std::vector<std::string> arguments{"--runs", path.string()};
    for (const std::string& output : c.outputs) {
      arguments.push_back(output == "ow" ? (directory.path() / "ow").string() : output);
    }
    const FitRun run = runTofspekFit(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Die Eingabedatei " + path.string() + " würde als Ausgabedatei "),
              std::string::npos)
        << run.err;
    EXPECT_EQ(readWholeFile(path), list);
    fs::remove(path);
  }
}

}  // namespace
