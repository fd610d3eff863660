// The campaign page as text, and tofspek-fit --report as its user meets it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fit/fit_options.h"
#include "fit/report/campaign_overview_plot.h"
#include "fit/report/campaign_page.h"
#include "fit/report/report_rows.h"
#include "support/dialogue.h"

namespace {

// Counts overlapping matches, because each search resumes one byte after the last hit: "aa" occurs
// 2 times in "aaa".
std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// A successful fit with equal errors on both sides, goodness of fit 1 (printed as 1.0000) and a
// background of 40 ± 7; picture, instrument, set temperature and the optional columns stay unset,
// so each test adds only what it checks.
ReportRow fittedRow(std::string file, double temperature, double sigma) {
  ReportRow row;
  row.file = std::move(file);
  row.temperature = temperature;
  row.sigmaBelow = sigma;
  row.sigmaAbove = sigma;
  row.goodnessOfFit = 1.0;
  row.goodnessOfFitLabel = "χ²/FG";
  row.background = 40.0;
  row.backgroundSigma = 7.0;
  return row;
}

// A row that carries only its file and failure reason; every fitted field keeps its default.
ReportRow failedRow(std::string file, std::string reason) {
  ReportRow row;
  row.file = std::move(file);
  row.failure = std::move(reason);
  return row;
}

// The groups are computed here from the same rows, since the page takes rows and groups
// separately; the overview picture name is fixed and no monitor picture is given.
std::string page(const std::vector<ReportRow>& rows,
                 const std::vector<ReportSetting>& settings = {}) {
  const std::vector<TemperatureGroup> groups = temperatureGroups(rows);
  return renderCampaignPage({.settings = settings,
                             .rows = rows,
                             .groups = groups,
                             .overviewPicture = "uebersicht.svg",
                             .monitorPicture = {}});
}

// Uses the same grouping as page, so the picture and the page judge the same rows alike.
std::string overview(const std::vector<ReportRow>& rows) {
  return renderCampaignOverview(rows, temperatureGroups(rows));
}

// A fitted row that also carries a set temperature, which decides its group and its pull against
// the set value.
ReportRow setRow(std::string file, double temperature, double sigma, double set) {
  ReportRow row = fittedRow(std::move(file), temperature, sigma);
  row.setTemperature = set;
  return row;
}

TEST(CampaignPage, TextsFromFilesAndSettingsAreEscaped) {
  ReportRow odd = fittedRow("<b>&\"x'.asc", 300.0, 1.0);
  odd.notes = "a < b";
  odd.picture = "a b#<1>.svg";
  const std::string html =
      page({odd, failedRow("y&z.asc", "Kanal <3> & mehr")}, {{"Tabellen (-o)", "</dl><script>"}});
  // All five of < > & " ' are escaped in the file name.
  EXPECT_NE(html.find("&lt;b&gt;&amp;&quot;x&apos;.asc"), std::string::npos);
  // The raw name must not survive anywhere, or it would open a bold tag.
  EXPECT_EQ(html.find("<b>&"), std::string::npos);
  EXPECT_NE(html.find("a &lt; b"), std::string::npos);
  EXPECT_NE(html.find("nicht ausgewertet: Kanal &lt;3&gt; &amp; mehr"), std::string::npos);
  // A setting's value is escaped like file texts, so it cannot close the settings list or open a
  // script.
  EXPECT_NE(html.find("<dd>&lt;/dl&gt;&lt;script&gt;</dd>"), std::string::npos);
  // The link is percent-encoded, so that # and blanks stay part of the name.
  EXPECT_NE(html.find("src=\"a%20b%23%3C1%3E.svg\""), std::string::npos);
  // Only the page's own sort script.
  EXPECT_EQ(occurrences(html, "<script"), 1U);
}

TEST(CampaignPage, UrlPathSegmentEncodesAllButUnreservedBytes) {
  EXPECT_EQ(urlPathSegment("t700-a_b.~.svg"), "t700-a_b.~.svg");
  EXPECT_EQ(urlPathSegment("a b#1?.svg"), "a%20b%231%3F.svg");
  // Each UTF-8 byte is encoded on its own, and % itself becomes %25, so an already encoded name is
  // not decoded by the browser.
  EXPECT_EQ(urlPathSegment("m\xC3\xA4%.svg"), "m%C3%A4%25.svg");
}

TEST(CampaignPage, RowsInOrderWithFailuresAndTheVerdict) {
  const std::string agreeing =
      page({fittedRow("a.asc", 300.0, 1.0), failedRow("b.asc", "Datei existiert nicht"),
            fittedRow("c.asc", 301.0, 1.0)});
  // Row ids count from 1 over all rows, failed ones included, and follow the input order.
  const std::size_t first = agreeing.find("<tr id=\"datei-1\">");
  const std::size_t second = agreeing.find("<tr id=\"datei-2\" class=\"fehlgeschlagen\">");
  const std::size_t third = agreeing.find("<tr id=\"datei-3\">");
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_NE(agreeing.find("nicht ausgewertet: Datei existiert nicht"), std::string::npos);
  EXPECT_NE(agreeing.find("3 Dateien, davon 2 ausgewertet und 1 nicht auswertbar."),
            std::string::npos);
  // Weighted mean of 300 ± 1 and 301 ± 1: (300 + 301)/2 = 300.5 with σ = 1/√2 = 0.707.
  EXPECT_NE(agreeing.find("<strong>T = 300.500 ± 0.707 K</strong> aus 2 Dateien"),
            std::string::npos);
  EXPECT_NE(agreeing.find("Die Dateien stimmen im Rahmen ihrer Fehler überein."),
            std::string::npos);
  // Each row's own temperature appears with three decimals.
  EXPECT_NE(agreeing.find(">300.000</td>"), std::string::npos);
  // kT, lambda_T, v and 2kT at 300 K with the image of 299 .. 301 K, as the
  // CSV shows them, in a table of their own after the fit's: lambda_T's
  // lower end comes from the upper temperature.
  const std::size_t derived = agreeing.find("<table id=\"abgeleitet\">");
  ASSERT_NE(derived, std::string::npos);
  // The derived quantities' table must come after the fit results table.
  EXPECT_GT(derived, agreeing.find("<table id=\"ergebnisse\">"));
  // kT at 300 K is 25.852 meV; a temperature change of ±1 K moves it by about 0.086 meV, and 2kT
  // twice that, which the intervals show.
  EXPECT_NE(agreeing.find("<td class=\"n\">25.852 <span class=\"intervall\">−0.086 +0.086</span>"
                          "</td><td class=\"n\">1.7788 <span class=\"intervall\">−0.0030 "
                          "+0.0030</span></td><td class=\"n\">2223.9 <span class=\"intervall\">"
                          "−3.7 +3.7</span></td><td class=\"n\">51.704 <span "
                          "class=\"intervall\">−0.172 +0.172</span></td></tr>",
                          derived),
            std::string::npos);
  // No offset was fitted: no column for it.
  EXPECT_EQ(agreeing.find("δt₀"), std::string::npos);

  // The second file, at 330 ± 1, lies about 21 combined σ from the first, so the verdict turns to
  // scatter.
  ReportRow withOffset = fittedRow("d.asc", 330.0, 1.0);
  withOffset.timeZeroOffset = 0.25;
  withOffset.timeZeroOffsetSigma = 0.125;
  const std::string scattered = page({fittedRow("a.asc", 300.0, 1.0), withOffset});
  EXPECT_NE(scattered.find("Die Dateien streuen mehr, als ihre Fehler erlauben"),
            std::string::npos);
  EXPECT_NE(scattered.find("δt₀"), std::string::npos);
  // The offset and its error each get a cell with three decimals.
  EXPECT_NE(scattered.find("<td class=\"n\">0.250</td><td class=\"n\">0.125</td>"),
            std::string::npos);
}

TEST(CampaignPage, NamesBreakOnlyAfterTheirSeparators) {
  ReportRow row = fittedRow("mess-reihe_7/lauf-12&b.asc", 300.0, 1.0);
  row.picture = "lauf-12&b.svg";
  const std::string html = page({row, failedRow("kampagne/weg.asc", "fehlt")});
  // Break opportunities follow each -, _ and /, but not &, which is escaped like any other text.
  EXPECT_NE(html.find(">mess-<wbr>reihe_<wbr>7/<wbr>lauf-<wbr>12&amp;b.asc</a>"),
            std::string::npos);
  EXPECT_NE(html.find("<td class=\"datei\">kampagne/<wbr>weg.asc</td>"), std::string::npos);
  // The picture's caption and link keep the name whole.
  EXPECT_NE(html.find("1: mess-reihe_7/lauf-12&amp;b.asc ("), std::string::npos);
  // In the link the & becomes %26, and the name stays unbroken.
  EXPECT_NE(html.find("src=\"lauf-12%26b.svg\""), std::string::npos);
}

TEST(CampaignPage, TheTableGivesPAndTheNeutronsWhereTheFitHasThem) {
  ReportRow poisson = fittedRow("a.asc", 300.0, 1.0);
  poisson.probability = 0.13694;
  // The probability is printed with four decimals (0.1369) and the neutrons rounded to a whole
  // number (250122).
  poisson.neutrons = 250121.74;
  const std::string html = page({poisson, fittedRow("classic.asc", 301.0, 1.0)});
  EXPECT_NE(html.find("<th class=\"n\">p</th><th class=\"n\">Neutronen</th>"), std::string::npos);
  // After the goodness of fit; the classic method's rows leave both empty.
  EXPECT_NE(html.find("<td class=\"n\">1.0000</td><td class=\"n\">0.1369</td>"
                      "<td class=\"n\">250122</td>"),
            std::string::npos);
  // A row with neither value still has both cells, so the columns stay aligned.
  EXPECT_NE(html.find("<td class=\"n\">1.0000</td><td class=\"n\"></td><td class=\"n\"></td>"),
            std::string::npos);
}

TEST(CampaignPage, SaysSoWhenNothingCouldBeFittedOrAveraged) {
  // With every file failed, the page has neither a mean nor a pictures section.
  const std::string none = page({failedRow("a.asc", "x"), failedRow("b.asc", "y")});
  EXPECT_NE(none.find("Keine der 2 Dateien konnte ausgewertet werden."), std::string::npos);
  EXPECT_EQ(none.find("Gewichtetes Mittel"), std::string::npos);
  EXPECT_EQ(none.find("Bilder der einzelnen Dateien"), std::string::npos);

  ReportRow edge = fittedRow("e.asc", 250.0, 1.0);
  // Clearing both errors leaves a temperature that cannot be weighted.
  edge.sigmaBelow.reset();
  edge.sigmaAbove.reset();
  EXPECT_NE(page({edge}).find("Keine Datei hat eine Temperatur mit Fehlern auf beiden Seiten"),
            std::string::npos);
  // One usable file out of two is reported as such, again without a mean.
  EXPECT_NE(page({fittedRow("a.asc", 300.0, 1.0), edge})
                .find("Nur eine Datei hat eine Temperatur mit Fehlern auf beiden Seiten"),
            std::string::npos);
}

// "f<number><extension>", appended piece by piece: GCC 12 at -O3 reports a
// false overlap in "f" + std::string (-Wrestrict).
std::string numberedName(int number, const char* extension) {
  std::string name = "f";
  name += std::to_string(number);
  name += extension;
  return name;
}

// One hundred embedded pictures is the limit; past it, names link straight to the picture files.
TEST(CampaignPage, PicturesOnThePageUpToAHundredFilesBeyondOnlyLinked) {
  std::vector<ReportRow> rows;
  for (int i = 1; i <= 101; ++i) {
    rows.push_back(fittedRow(numberedName(i, ".asc"), 300.0, 1.0));
    rows.back().picture = numberedName(i, ".svg");
  }
  const std::string many = page(rows);
  // With 101 files no file picture is embedded, and the one img is the overview.
  EXPECT_EQ(occurrences(many, "<img "), 1U);  // the overview alone
  EXPECT_NE(many.find("<a href=\"f101.svg\">f101.asc</a>"), std::string::npos);

  // Dropping one file leaves 100, so all are embedded: 100 pictures plus the overview make 101.
  rows.pop_back();
  const std::string hundred = page(rows);
  EXPECT_EQ(occurrences(hundred, "<img "), 101U);
  // Below the limit, names link to the picture's anchor on the page instead of its file.
  EXPECT_NE(hundred.find("<a href=\"#bild-100\">f100.asc</a>"), std::string::npos);
  EXPECT_NE(hundred.find("<figure class=\"bild\" id=\"bild-100\">"), std::string::npos);
}

// ---- The program ---------------------------------------------------------------

}  // namespace

namespace {

// A temperature series without set temperatures: the files disagree, and
// their mean would be a temperature no sample had.
TEST(CampaignPage, FilesThatDisagreeGetNoMeanButTheStatementThatTheyDiffer) {
  // 20 ± 0.01 K against 300 and 350 K: far beyond their errors, so no weighted mean.
  const std::vector<ReportRow> series = {fittedRow("kalt.asc", 20.0, 0.01),
                                         fittedRow("warm.asc", 300.0, 0.5),
                                         fittedRow("heiss.asc", 350.0, 0.5)};
  const std::string html = page(series);
  EXPECT_EQ(html.find("Gewichtetes Mittel"), std::string::npos) << html;
  EXPECT_NE(html.find("sie messen verschiedene Temperaturen, ein gemeinsames Mittel gibt es "
                      "nicht"),
            std::string::npos);
  // The overview picture states the same verdict and draws no mean band.
  const std::string picture = overview(series);
  EXPECT_NE(picture.find("die Dateien streuen mehr, als ihre Fehler erlauben: kein Mittel"),
            std::string::npos);
  EXPECT_EQ(picture.find("gewichtetes Mittel ± σ"), std::string::npos);

  // Files that agree keep their headline mean and its band.
  const std::vector<ReportRow> repeated = {fittedRow("a.asc", 300.0, 1.0),
                                           fittedRow("b.asc", 301.0, 1.0)};
  // Two files one σ apart keep the headline mean, here 300.500 ± 0.707 K.
  EXPECT_NE(page(repeated).find("Gewichtetes Mittel: <strong>T = 300.500 ± 0.707 K</strong>"),
            std::string::npos);
  EXPECT_NE(overview(repeated).find("gewichtetes Mittel ± σ"), std::string::npos);
}

// Set temperatures: a mean only over the files of one set temperature, and
// only where they agree; runs far from their set temperature marked.
TEST(CampaignPage, MeansOnlyWithinASetTemperatureAndFarRunsMarked) {
  // Three groups: 300 K agrees, 20 K scatters (20.0, 20.5, 19.7, each ± 0.01), and one file has no
  // set temperature.
  const std::vector<ReportRow> rows = {
      setRow("a300.asc", 300.0, 1.0, 300.0), setRow("b300.asc", 301.0, 1.0, 300.0),
      setRow("a20.asc", 20.0, 0.01, 20.0),   setRow("b20.asc", 20.5, 0.01, 20.0),
      setRow("c20.asc", 19.7, 0.01, 20.0),   fittedRow("frei.asc", 150.0, 1.0)};
  const std::string html = page(rows);
  // With several set temperatures there is no page-wide headline mean.
  EXPECT_EQ(html.find("Gewichtetes Mittel:"), std::string::npos);
  EXPECT_NE(html.find("T_soll = 300 K: gewichtetes Mittel T = 300.500 ± 0.707 K aus 2 Dateien; "
                      "sie stimmen im Rahmen ihrer Fehler überein."),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("T_soll = 20 K: die 3 Dateien streuen mehr, als ihre Fehler erlauben; "
                      "kein Mittel."),
            std::string::npos);
  // One file without a set temperature has nothing to be averaged with.
  EXPECT_EQ(html.find("ohne Solltemperatur:"), std::string::npos);
  // b20 lies 50 sigma above 20 K: in the list, and in the table's column
  // of deviations, whose cell keeps its number so that it sorts.
  EXPECT_NE(html.find("<li class=\"abseits\">b20.asc: T = 20.500 K"), std::string::npos);
  EXPECT_NE(html.find("<th class=\"n\">T_soll [K]</th><th class=\"n\">(T − T_soll)/σ</th>"),
            std::string::npos);
  // b20's pull is (20.5 − 20)/0.01 = 50.00, above 3, so its cell gets the warning title.
  EXPECT_NE(html.find("title=\"mehr als 3 σ vom Sollwert\">50.00</td>"), std::string::npos);
  // a300 sits exactly on 300 K: pull 0.00.
  EXPECT_NE(html.find("<td class=\"n\">300</td><td class=\"n\">0.00</td>"), std::string::npos);
  // Without a set temperature there is no pull.
  EXPECT_EQ(setTemperaturePull(rows[5]), std::nullopt);
  // rows[3] is b20, at 50 σ.
  EXPECT_TRUE(farFromSetTemperature(rows[3]));
  // rows[1] is b300 at a pull of 1, within the 3 σ limit.
  EXPECT_FALSE(farFromSetTemperature(rows[1]));

  const std::string picture = overview(rows);
  EXPECT_NE(picture.find("mehr als 3 σ vom Sollwert"), std::string::npos);
  EXPECT_NE(picture.find("verschiedene Solltemperaturen: kein gemeinsames Mittel"),
            std::string::npos);
}

// 350/20 = 17.5 exceeds a factor of five, giving a logarithmic axis; 350/70 = 5 exactly does not.
TEST(CampaignOverview, ALogarithmicAxisWhereTemperaturesSpanMoreThanAFactorOfFive) {
  const struct {
    double cold;
    bool logarithmic;
  } cases[] = {{20.0, true}, {70.0, false}};
  for (const auto& c : cases) {
    const std::string picture =
        overview({fittedRow("kalt.asc", c.cold, 0.5), fittedRow("warm.asc", 350.0, 0.5)});
    EXPECT_EQ(picture.find("Temperatur (K, logarithmisch)") != std::string::npos, c.logarithmic)
        << c.cold;
  }
  // Against set temperatures both axes follow, so that T = T_soll stays a
  // straight line through the decades.
  const std::string set =
      overview({setRow("kalt.asc", 20.0, 0.5, 20.0), setRow("warm.asc", 350.0, 0.5, 350.0)});
  // The label 1000 appears once on each axis, so both are logarithmic.
  EXPECT_EQ(occurrences(set, ">1000<"), 2U) << set;
}

TEST(CampaignOverview, InstrumentsApartInShapeWithALegend) {
  std::vector<ReportRow> rows = {fittedRow("kurz1.asc", 300.0, 1.0),
                                 fittedRow("lang.asc", 300.5, 1.0),
                                 fittedRow("kurz2.asc", 300.2, 1.0)};
  // The instruments differ only in flight path, which is enough to tell them apart.
  const FileInstrument shortPath{.flightPath = 0.3, .chopperFrequency = 200.0, .dwellTime = 2.5e-6};
  const FileInstrument longPath{.flightPath = 1.5, .chopperFrequency = 200.0, .dwellTime = 2.5e-6};
  rows[0].instrument = rows[2].instrument = shortPath;
  rows[1].instrument = longPath;
  const std::string two = overview(rows);
  EXPECT_NE(two.find("Instrument:"), std::string::npos);
  EXPECT_NE(two.find(">0.3 m, 200 Hz, 2.5 µs<"), std::string::npos);
  EXPECT_NE(two.find(">1.5 m, 200 Hz, 2.5 µs<"), std::string::npos);
  // Square line caps appear only when there is more than one instrument.
  EXPECT_NE(two.find("stroke-linecap=\"square\""), std::string::npos);

  // With all rows on one instrument, both the legend and the second shape disappear.
  rows[1].instrument = shortPath;
  const std::string one = overview(rows);
  EXPECT_EQ(one.find("Instrument:"), std::string::npos);
  EXPECT_EQ(one.find("stroke-linecap=\"square\""), std::string::npos);
}

}  // namespace

namespace {

// Each file's instrument and time zero stand in the table where the files
// differ in them; a setting they share is the run's, named once below.
TEST(CampaignPage, TheTableShowsTheSettingsInWhichFilesDiffer) {
  std::vector<ReportRow> rows = {fittedRow("kurz.asc", 300.0, 1.0),
                                 fittedRow("lang.asc", 300.5, 1.0), failedRow("weg.asc", "fehlt")};
  // A flight path a hair above 0.3 still prints as 0.3 in its cell.
  rows[0].instrument = {
      .flightPath = 0.30000001192092896, .chopperFrequency = 200.0, .dwellTime = 2.5e-6};
  rows[1].instrument = {.flightPath = 1.5, .chopperFrequency = 200.0, .dwellTime = 2.5e-6};
  // Equal time zeros are a shared setting, so they get no column.
  rows[0].timeZero = 1.5625e-4;
  rows[1].timeZero = 1.5625e-4;
  const std::string html = page(rows);
  EXPECT_NE(html.find("<th class=\"n\">L [m]</th><th>Hinweis</th>"), std::string::npos) << html;
  EXPECT_NE(html.find("<td class=\"n\">0.3</td><td class=\"hinweis\">"), std::string::npos);
  EXPECT_NE(html.find("<td class=\"n\">1.5</td><td class=\"hinweis\">"), std::string::npos);
  // The failed row has no instrument, so its L cell is empty.
  EXPECT_NE(html.find("<td class=\"n\"></td><td class=\"hinweis\">nicht ausgewertet: fehlt"),
            std::string::npos);
  // Frequency, dwell time and time zero are equal in every fitted row, so none gets a column.
  for (const char* shared : {"f [Hz]", "Δt [µs]", "t₀ [µs]"}) {
    EXPECT_EQ(html.find(shared), std::string::npos) << shared;
  }

  // Once the time zeros differ, their column follows L.
  rows[1].timeZero = 1.6e-4;
  EXPECT_NE(page(rows).find("<th class=\"n\">L [m]</th><th class=\"n\">t₀ [µs]</th>"),
            std::string::npos);
  // With nothing differing, the flight path column disappears too.
  rows[1].instrument = rows[0].instrument;
  rows[1].timeZero = rows[0].timeZero;
  EXPECT_EQ(page(rows).find("L [m]"), std::string::npos);
}

// The run list's own columns stand before the notes, escaped; a file named
// on the command line, without them, has empty cells there.
TEST(CampaignPage, TheRunListsOwnColumnsStandBeforeTheNotes) {
  std::vector<ReportRow> rows = {fittedRow("a.asc", 300.0, 1.0), fittedRow("b.asc", 300.5, 1.0),
                                 failedRow("weg.asc", "fehlt")};
  // Run-list values are escaped but otherwise kept as written, with the decimal comma untouched.
  rows[0].otherColumns = {{"probe", "Cu & <Ag>"}, {"masse_g", "2,5"}};
  rows[2].otherColumns = {{"probe", "Fe"}, {"masse_g", ""}};
  const std::string html = page(rows);
  EXPECT_NE(html.find("<th>probe</th><th>masse_g</th><th>Hinweis</th>"), std::string::npos) << html;
  EXPECT_NE(html.find("<td>Cu &amp; &lt;Ag&gt;</td><td>2,5</td><td class=\"hinweis\">"),
            std::string::npos);
  // b.asc has no run-list columns, so it gets empty cells before the notes.
  EXPECT_NE(html.find("<td></td><td></td><td class=\"hinweis\">"), std::string::npos);
  EXPECT_NE(html.find("<td>Fe</td><td></td><td class=\"hinweis\">nicht ausgewertet: fehlt"),
            std::string::npos);
  // When no row has run-list columns, the table has none.
  EXPECT_EQ(page({fittedRow("a.asc", 300.0, 1.0)}).find("<th>probe</th>"), std::string::npos);
}

}  // namespace
