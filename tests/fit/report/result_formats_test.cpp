#include "fit/report/result_formats.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

// Four files: a clean interior minimum, a minimum on the lower edge of the
// grid, an interior one whose curve never rises by 1 on its upper side, and
// one that could not be read.
std::vector<FileOutcome> sampleOutcomes() {
  ClassicFit clean;
  clean.channelCount = 1023;
  clean.background = {921, 1023};
  clean.backgroundMean = 20.137255F;
  clean.backgroundSigma = 4.4761F;
  clean.channelZero = 62;
  clean.fitEndChannel = 961;
  clean.minimum.place = MinimumPlace::Interior;
  clean.minimum.bestIndex = 10;
  clean.minimum.bestTemperature = 300.0;
  clean.minimum.bestChiSquare = 951.25;
  clean.minimum.temperature = 299.6912;
  clean.minimum.minimumChiSquare = 950.875;
  clean.minimum.lower = {true, 297.2};
  clean.minimum.upper = {true, 302.25};
  clean.degreesOfFreedom = 960;
  clean.chiSquarePerDegree = 950.875 / 960;

  ClassicFit edge = clean;
  edge.minimum.place = MinimumPlace::LowerEdge;
  edge.minimum.bestTemperature = 250.0;
  edge.minimum.temperature = 250.0;
  edge.minimum.bestChiSquare = 1200.5;
  edge.minimum.minimumChiSquare = 1200.5;
  edge.minimum.lower = {};
  edge.minimum.upper = {};
  edge.undefinedGridPoints = 2;
  edge.chiSquarePerDegree = 1200.5 / 960;

  ClassicFit shallow = clean;
  shallow.minimum.upper = {};

  std::vector<FileOutcome> outcomes(4);
  outcomes[0].file = "examples/t300.asc";
  outcomes[0].classic = clean;
  outcomes[1].file = "kalt.asc";
  outcomes[1].classic = edge;
  outcomes[2].file = "flach.asc";
  outcomes[2].classic = shallow;
  outcomes[3].file = "a,\"b\".asc";
  outcomes[3].error = "Datei existiert nicht";
  return outcomes;
}

TEST(ResultOutput, TableAlignsTheFittedFiles) {
  // Numbers right-aligned, texts left-aligned, chi² one column wide; the
  // file that failed is not in the table.
  EXPECT_EQ(formatResultTable(sampleOutcomes()),
            "Datei                T [K]  -sigma [K]  +sigma [K]      chi²   FG  chi²/FG  "
            "Untergrund        +-  Kanal0  Hinweis\n"
            "examples/t300.asc  299.691       2.491       2.559   950.875  960   0.9905   "
            "20.137255  4.476100      62\n"
            "kalt.asc           250.000           ?           ?  1200.500  960   1.2505   "
            "20.137255  4.476100      62  Minimum am unteren Rand; 2 Gitterpunkte ohne Modell\n"
            "flach.asc          299.691       2.491           ?   950.875  960   0.9905   "
            "20.137255  4.476100      62  chi² steigt nicht auf beiden Seiten um 1\n");
  // Nothing fitted: no table at all, not a lone heading.
  const std::vector<FileOutcome> failedOnly = {sampleOutcomes()[3]};
  EXPECT_EQ(formatResultTable(failedOnly), "");
}

TEST(ResultOutput, CsvHasEveryFile) {
  EXPECT_EQ(
      formatResultCsv(sampleOutcomes()),
      "datei,temperatur_k,sigma_unten_k,sigma_oben_k,chi2,freiheitsgrade,chi2_pro_fg,untergrund,"
      "untergrund_streuung,kanal0,minimum,gitter_temperatur_k,chi2_gitter,kanaele,untergrund_von,"
      "untergrund_bis,fit_kanaele,gitterpunkte_ohne_modell,hinweis,fehler\n"
      "examples/t300.asc,299.691,2.491,2.559,950.875,960,0.9905,20.137255,4.476100,62,innen,"
      "300.000,951.250,1023,921,1023,961,0,,\n"
      "kalt.asc,250.000,,,1200.500,960,1.2505,20.137255,4.476100,62,unterer_rand,250.000,"
      "1200.500,1023,921,1023,961,2,Minimum am unteren Rand; 2 Gitterpunkte ohne Modell,\n"
      "flach.asc,299.691,2.491,,950.875,960,0.9905,20.137255,4.476100,62,innen,300.000,951.250,"
      "1023,921,1023,961,0,chi² steigt nicht auf beiden Seiten um 1,\n"
      "\"a,\"\"b\"\".asc\",,,,,,,,,,,,,,,,,,,Datei existiert nicht\n");
}

TEST(ResultOutput, JsonHasEveryFile) {
  // The edge minimum and the failed file: absent values are null, texts escaped.
  const std::vector<FileOutcome> outcomes = {sampleOutcomes()[1], sampleOutcomes()[3]};
  // The same values as the CSV; layout and number spelling are the JSON
  // library's, so the text is compared as JSON.
  EXPECT_EQ(nlohmann::ordered_json::parse(formatResultJson(outcomes)),
            nlohmann::ordered_json::parse(R"([
  {
    "datei": "kalt.asc",
    "temperatur_k": 250.000,
    "sigma_unten_k": null,
    "sigma_oben_k": null,
    "chi2": 1200.500,
    "freiheitsgrade": 960,
    "chi2_pro_fg": 1.2505,
    "untergrund": 20.137255,
    "untergrund_streuung": 4.476100,
    "kanal0": 62,
    "minimum": "unterer_rand",
    "gitter_temperatur_k": 250.000,
    "chi2_gitter": 1200.500,
    "kanaele": 1023,
    "untergrund_von": 921,
    "untergrund_bis": 1023,
    "fit_kanaele": 961,
    "gitterpunkte_ohne_modell": 2,
    "hinweis": "Minimum am unteren Rand; 2 Gitterpunkte ohne Modell",
    "fehler": null
  },
  {
    "datei": "a,\"b\".asc",
    "temperatur_k": null,
    "sigma_unten_k": null,
    "sigma_oben_k": null,
    "chi2": null,
    "freiheitsgrade": null,
    "chi2_pro_fg": null,
    "untergrund": null,
    "untergrund_streuung": null,
    "kanal0": null,
    "minimum": null,
    "gitter_temperatur_k": null,
    "chi2_gitter": null,
    "kanaele": null,
    "untergrund_von": null,
    "untergrund_bis": null,
    "fit_kanaele": null,
    "gitterpunkte_ohne_modell": null,
    "hinweis": null,
    "fehler": "Datei existiert nicht"
  }
]
)"));
  EXPECT_EQ(formatResultJson({}), "[]\n");
}

// One JSON record comes from one function, whose numbers are those the table
// shows, as numbers.
TEST(ResultOutput, EachJsonRecordIsTheRecordOfItsOutcome) {
  const std::vector<FileOutcome> outcomes = sampleOutcomes();
  const auto all = nlohmann::ordered_json::parse(formatResultJson(outcomes));
  ASSERT_EQ(all.size(), outcomes.size());
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    EXPECT_EQ(resultRecordJson(outcomes[i], FitMethod::Classic), all[i]) << i;
  }
  const nlohmann::ordered_json clean = resultRecordJson(outcomes[0], FitMethod::Classic);
  // 299.6912 is shown as 299.691 and 4.4761F as 4.476100.
  EXPECT_EQ(clean["temperatur_k"].get<double>(), 299.691);
  EXPECT_EQ(clean["untergrund_streuung"].get<double>(), 4.4761);
  EXPECT_TRUE(clean["kanal0"].is_number_integer());
  EXPECT_NE(formatResultTable(outcomes, FitMethod::Classic).find("299.691"), std::string::npos);
}

}  // namespace
