#include "fit/report/result_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/csv_fields.h"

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
  // As the options hold the defaults, in single precision.
  outcomes[0].instrument = {.flightPath = 0.3F, .chopperFrequency = 200.0F, .dwellTime = 2.5e-6F};
  outcomes[1].file = "kalt.asc";
  outcomes[1].classic = edge;
  outcomes[2].file = "flach.asc";
  outcomes[2].classic = shallow;
  outcomes[3].file = "a,\"b\".asc";
  outcomes[3].error = "Datei existiert nicht";
  return outcomes;
}

FitOptions classicOptions() {
  FitOptions options;
  options.method = FitMethod::Classic;
  return options;
}

TEST(ResultOutput, TableHasFixedColumnsSoThatRowsCanStream) {
  // Numbers right-aligned, texts left-aligned, chi² one character wide; the
  // widths do not depend on the other rows, so a heading printed first fits
  // every row.
  const std::string heading =
      "Datei                         T [K]  -sigma [K]  +sigma [K]        chi²      FG   chi²/FG"
      "   Untergrund         +-  Kanal0  Hinweis\n";
  EXPECT_EQ(resultTableHeading(classicOptions()), heading);
  EXPECT_EQ(formatResultTable(sampleOutcomes(), classicOptions()),
            heading +
                "examples/t300.asc           299.691       2.491       2.559     950.875     960"
                "    0.9905    20.137255   4.476100      62\n"
                "kalt.asc                    250.000           ?           ?    1200.500     960"
                "    1.2505    20.137255   4.476100      62  Minimum am unteren Rand; 2 "
                "Gitterpunkte ohne Modell\n"
                "flach.asc                   299.691       2.491           ?     950.875     960"
                "    0.9905    20.137255   4.476100      62  chi² steigt nicht auf beiden Seiten "
                "um 1\n"
                // The file without fit in its place: its name, no numbers, the
                // reason where the notes begin, 123 characters in.
                "a,\"b\".asc" +
                std::string(123 - 9, ' ') + "Fehler: Datei existiert nicht\n");

  // A name longer than its column is not cut: it pushes the rest of its own
  // line to the right by what it is longer.
  FileOutcome longName = sampleOutcomes()[0];
  longName.file = "kampagne-2026/dezember/t300.asc";  // 31 characters, 7 more than the column
  EXPECT_EQ(resultTableLine(longName, classicOptions()),
            "kampagne-2026/dezember/t300.asc    299.691       2.491       2.559     950.875     960"
            "    0.9905    20.137255   4.476100      62\n");
}

TEST(ResultOutput, CsvHasEveryFile) {
  EXPECT_EQ(
      formatResultCsv(sampleOutcomes()),
      "datei,temperatur_k,sigma_unten_k,sigma_oben_k,chi2,freiheitsgrade,chi2_pro_fg,untergrund,"
      "untergrund_streuung,kanal0,minimum,gitter_temperatur_k,chi2_gitter,kanaele,untergrund_von,"
      "untergrund_bis,fit_kanaele,gitterpunkte_ohne_modell,kt_mev,kt_mev_sigma_unten,"
      "kt_mev_sigma_oben,lambda_t_a,lambda_t_a_sigma_unten,lambda_t_a_sigma_oben,"
      "geschwindigkeit_m_s,geschwindigkeit_m_s_sigma_unten,geschwindigkeit_m_s_sigma_oben,"
      "mittlere_energie_mev,mittlere_energie_mev_sigma_unten,mittlere_energie_mev_sigma_oben,"
      "flugstrecke_m,chopperfrequenz_hz,dwelltime_s,zeitnull_s,hinweis,fehler\n"
      "examples/t300.asc,299.691,2.491,2.559,950.875,960,0.9905,20.137255,4.476100,62,innen,"
      "300.000,951.250,1023,921,1023,961,0,25.826,0.215,0.221,1.7798,0.0075,0.0074,2222.8,9.3,"
      "9.5,51.651,0.429,0.441,0.3,200,0.0000025,0.00015625,,\n"
      "kalt.asc,250.000,,,1200.500,960,1.2505,20.137255,4.476100,62,unterer_rand,250.000,"
      "1200.500,1023,921,1023,961,2,21.543,,,1.9486,,,2030.2,,,43.087,,,,,,,Minimum am unteren "
      "Rand; 2 Gitterpunkte ohne Modell,\n"
      "flach.asc,299.691,2.491,,950.875,960,0.9905,20.137255,4.476100,62,innen,300.000,951.250,"
      "1023,921,1023,961,0,25.826,0.215,,1.7798,,0.0074,2222.8,9.3,,51.651,0.429,,,,,,"
      "chi² steigt nicht auf beiden Seiten um 1,\n"
      "\"a,\"\"b\"\".asc\",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,Datei existiert nicht,"
      "Datei existiert nicht\n");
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
    "kt_mev": 21.543,
    "kt_mev_sigma_unten": null,
    "kt_mev_sigma_oben": null,
    "lambda_t_a": 1.9486,
    "lambda_t_a_sigma_unten": null,
    "lambda_t_a_sigma_oben": null,
    "geschwindigkeit_m_s": 2030.2,
    "geschwindigkeit_m_s_sigma_unten": null,
    "geschwindigkeit_m_s_sigma_oben": null,
    "mittlere_energie_mev": 43.087,
    "mittlere_energie_mev_sigma_unten": null,
    "mittlere_energie_mev_sigma_oben": null,
    "flugstrecke_m": null,
    "chopperfrequenz_hz": null,
    "dwelltime_s": null,
    "zeitnull_s": null,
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
    "kt_mev": null,
    "kt_mev_sigma_unten": null,
    "kt_mev_sigma_oben": null,
    "lambda_t_a": null,
    "lambda_t_a_sigma_unten": null,
    "lambda_t_a_sigma_oben": null,
    "geschwindigkeit_m_s": null,
    "geschwindigkeit_m_s_sigma_unten": null,
    "geschwindigkeit_m_s_sigma_oben": null,
    "mittlere_energie_mev": null,
    "mittlere_energie_mev_sigma_unten": null,
    "mittlere_energie_mev_sigma_oben": null,
    "flugstrecke_m": null,
    "chopperfrequenz_hz": null,
    "dwelltime_s": null,
    "zeitnull_s": null,
    "hinweis": "Datei existiert nicht",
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
  EXPECT_NE(formatResultTable(outcomes, classicOptions()).find("299.691"), std::string::npos);
}

// Poisson fits: one component, two components whose colder one the counts
// do not hold, and a file that could not be read.
std::vector<FileOutcome> poissonOutcomes() {
  LikelihoodFit one;
  one.status = LikelihoodStatus::Ok;
  one.free[kAmplitude] = one.free[kBackground] = one.free[kLogTemperature] = true;
  one.values[kAmplitude] = 1e5;
  one.values[kBackground] = 10.0;
  one.values[kLogTemperature] = std::log(300.0);
  one.temperature = 300.0;
  one.temperatureInterval = {298.5, 301.625};
  one.deviance = 950.5;
  one.channels = 961;
  one.degreesOfFreedom = 958;
  one.probability = 0.5625;
  one.sigma[kAmplitude] = 400.0;
  one.sigma[kBackground] = 0.125;
  one.sigma[kLogTemperature] = 1.5;
  one.freeParameters = {kAmplitude, kBackground, kLogTemperature};
  one.covariance = {1.6e5, 0.0, 0.0, 0.0, 0.015625, 0.0, 0.0, 0.0, 2.25};
  one.components = {{.temperature = 300.0,
                     .temperatureInterval = one.temperatureInterval,
                     .share = 1.0,
                     .shareSigma = 0.0,
                     .detectable = true}};

  LikelihoodFit two = one;
  two.composition.components = 2;
  two.free.resize(kParameterCount + 2, true);
  two.values.resize(kParameterCount + 2);
  two.values[amplitudeParameter(1)] = 2e3;
  two.values[logTemperatureParameter(1)] = std::log(80.0);
  two.sigma.resize(kParameterCount + 2, 0.0);
  two.degreesOfFreedom = 956;
  two.freeParameters = {kAmplitude, kBackground, kLogTemperature,
                        static_cast<Parameter>(amplitudeParameter(1)),
                        static_cast<Parameter>(logTemperatureParameter(1))};
  two.covariance.assign(25, 0.0);
  for (std::size_t i = 0; i < 5; ++i) {
    two.covariance[i * 6] = 1.0 + static_cast<double>(i);
  }
  two.components = {{.temperature = 300.0,
                     .temperatureInterval = {298.25, 302.0},
                     .share = 0.98039,
                     .shareSigma = 0.0125,
                     .detectable = true},
                    {.temperature = 80.0,
                     .temperatureInterval = {40.0, 200.0},
                     .share = 0.01961,
                     .shareSigma = 0.0125,
                     .detectable = false}};
  two.temperatureInterval = two.components[0].temperatureInterval;

  std::vector<FileOutcome> outcomes(3);
  outcomes[0].file = "t300.asc";
  PoissonFit fitted;
  fitted.channelCount = 1023;
  fitted.channelZero = 62;
  fitted.fitEndChannel = 961;
  fitted.result = one;
  outcomes[0].poisson = fitted;
  outcomes[1].file = "zwei.asc";
  fitted.result = two;
  outcomes[1].poisson = fitted;
  outcomes[2].file = "fehlt.asc";
  outcomes[2].error = "Datei existiert nicht";
  return outcomes;
}

// Every record names the instrument the file was fitted with and time zero
// as the fit used it: the centre of channel zero 62 plus the offset, times
// the dwell time.
TEST(ResultOutput, RecordsCarryTheInstrumentAndTimeZero) {
  const FileInstrument instrument{
      .flightPath = 0.3F, .chopperFrequency = 200.0F, .dwellTime = 2.5e-6F};
  std::vector<FileOutcome> outcomes = {sampleOutcomes()[0], poissonOutcomes()[0],
                                       poissonOutcomes()[2]};
  outcomes[1].instrument = instrument;
  outcomes[1].poisson->result.values[kTimeOffset] = 0.5;
  outcomes[2].instrument = instrument;
  const struct {
    FitMethod method;
    double timeZero;  // 62.5 and 63 channels of 2.5 µs
  } cases[] = {{FitMethod::Classic, 156.25e-6}, {FitMethod::Poisson, 157.5e-6}};
  for (std::size_t i = 0; i < 2; ++i) {
    const nlohmann::ordered_json record = resultRecordJson(outcomes[i], cases[i].method);
    EXPECT_EQ(record.at("flugstrecke_m"), 0.3);
    EXPECT_EQ(record.at("chopperfrequenz_hz"), 200.0);
    EXPECT_EQ(record.at("dwelltime_s"), 2.5e-6);
    EXPECT_EQ(record.at("zeitnull_s"), cases[i].timeZero);
  }
  // A file without fit has its settings, but no time zero of a fit.
  const nlohmann::ordered_json failed = resultRecordJson(outcomes[2], FitMethod::Poisson);
  EXPECT_EQ(failed.at("flugstrecke_m"), 0.3);
  EXPECT_TRUE(failed.at("zeitnull_s").is_null());
  EXPECT_NE(formatResultCsv(std::span(&outcomes[1], 1), FitMethod::Poisson)
                .find(",0.3,200,0.0000025,0.0001575,"),
            std::string::npos);
}

// The run list's own columns close every CSV line, each under its name or,
// where a column before it has that name, with "laufliste_" before; in
// JSON they have an object of their own. A file without them (named on
// the command line) has empty fields and no object.
TEST(ResultOutput, TheRunListsOwnColumnsCloseTheCsvAndHaveAJsonObject) {
  std::vector<FileOutcome> outcomes = {sampleOutcomes()[0], sampleOutcomes()[3]};
  outcomes[0].facts.otherColumns = {{"probe", "Cu \"rein\""},
                                    {"hinweis", "zweiter Lauf"},
                                    {"laufliste_hinweis", "M\xE4rz"},
                                    {"=summe(a1)", "-3,5"}};
  const std::string csv = formatResultCsv(outcomes);
  EXPECT_NE(csv.find(",hinweis,fehler,probe,laufliste_hinweis,laufliste_laufliste_hinweis,"
                     "'=summe(a1)\n"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find(",0.00015625,,,\"Cu \"\"rein\"\"\",zweiter Lauf,M\\xE4rz,\"'-3,5\"\n"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find(",Datei existiert nicht,Datei existiert nicht,,,,\n"), std::string::npos);

  const nlohmann::ordered_json record = resultRecordJson(outcomes[0], FitMethod::Classic);
  EXPECT_EQ(record.at("laufliste"), nlohmann::ordered_json::parse(R"json({
    "probe": "Cu \"rein\"", "hinweis": "zweiter Lauf", "laufliste_hinweis": "M\\xE4rz",
    "=summe(a1)": "-3,5"})json"));
  EXPECT_TRUE(record.at("hinweis").is_null());
  EXPECT_FALSE(resultRecordJson(outcomes[1], FitMethod::Classic).contains("laufliste"));
}

TEST(ResultOutput, PoissonCsvGainsTheComponentsOnlyWhenAsked) {
  constexpr std::string_view kColumns =
      "datei,methode,temperatur_k,sigma_unten_k,sigma_oben_k,amplitude,amplitude_sigma,"
      "untergrund,untergrund_sigma,steigung,steigung_sigma,t0_versatz_kanaele,t0_sigma_unten,"
      "t0_sigma_oben,devianz,freiheitsgrade,devianz_pro_fg,p_wert,kanal0,kanaele,fit_kanaele,"
      "kt_mev,kt_mev_sigma_unten,kt_mev_sigma_oben,lambda_t_a,lambda_t_a_sigma_unten,"
      "lambda_t_a_sigma_oben,geschwindigkeit_m_s,geschwindigkeit_m_s_sigma_unten,"
      "geschwindigkeit_m_s_sigma_oben,mittlere_energie_mev,mittlere_energie_mev_sigma_unten,"
      "mittlere_energie_mev_sigma_oben,flugstrecke_m,chopperfrequenz_hz,dwelltime_s,zeitnull_s";
  constexpr std::string_view kOne =
      "t300.asc,poisson,300.000,1.500,1.625,100000.0,400.0,10.0000,0.1250,,,,,,950.500,958,"
      "0.9922,0.5625,62,1023,961,25.852,0.129,0.140,1.7788,0.0048,0.0045,2223.9,5.6,6.0,51.704,"
      "0.259,0.280,,,,";
  constexpr std::string_view kTwo =
      "zwei.asc,poisson,300.000,1.750,2.000,100000.0,400.0,10.0000,0.1250,,,,,,950.500,956,"
      "0.9942,0.5625,62,1023,961,25.852,0.151,0.172,1.7788,0.0059,0.0052,2223.9,6.5,7.4,51.704,"
      "0.302,0.345,,,,";
  const struct {
    std::size_t components;  // as --components gives it
    std::string expected;
  } cases[] = {
      // Without the option: the columns and bytes of one component, even for
      // a fit of two.
      {1, std::string(kColumns) + ",hinweis,fehler\n" + std::string(kOne) + ",,\n" +
              std::string(kTwo) + ",Komponente 2 nicht nachweisbar,\n" + "fehlt.asc,poisson" +
              std::string(36, ',') + "Datei existiert nicht,Datei existiert nicht\n"},
      // With it: five columns per component before hinweis, in the model's
      // order; no interval for a component that is not detectable; the
      // header the same for a file that was not fitted.
      {2, std::string(kColumns) +
              ",temperatur_k_1,sigma_unten_k_1,sigma_oben_k_1,anteil_1,anteil_sigma_1,"
              "temperatur_k_2,sigma_unten_k_2,sigma_oben_k_2,anteil_2,anteil_sigma_2,hinweis,"
              "fehler\n" +
              std::string(kOne) + ",300.000,1.500,1.625,1.0000,0.0000,,,,,,,\n" +
              std::string(kTwo) +
              ",300.000,1.750,2.000,0.9804,0.0125,80.000,,,0.0196,0.0125,"
              "Komponente 2 nicht nachweisbar,\n" +
              "fehlt.asc,poisson" + std::string(46, ',') +
              "Datei existiert nicht,Datei existiert nicht\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatResultCsv(poissonOutcomes(), FitMethod::Poisson, c.components), c.expected)
        << c.components;
  }
  EXPECT_EQ(formatResultCsv(poissonOutcomes(), FitMethod::Poisson),
            formatResultCsv(poissonOutcomes(), FitMethod::Poisson, 1));
  // The classic method has no components to add.
  EXPECT_EQ(formatResultCsv(sampleOutcomes(), FitMethod::Classic, 2),
            formatResultCsv(sampleOutcomes(), FitMethod::Classic));
}

// A temperature on an end of the search range describes the search, not
// the beam: where the largest of several components sits there, the file's
// temperature and its sigmas are given as none, in every format.
TEST(ResultOutput, ATemperatureOnItsBoundIsNoResult) {
  FileOutcome outcome = poissonOutcomes()[1];
  LikelihoodFit& fit = outcome.poisson->result;
  fit.temperature = kHighestTemperature;
  fit.components[fit.mainComponent].temperature = kHighestTemperature;
  const nlohmann::ordered_json record = resultRecordJson(outcome, FitMethod::Poisson);
  for (const char* key : {"temperatur_k", "sigma_unten_k", "sigma_oben_k", "kt_mev"}) {
    EXPECT_TRUE(record.at(key).is_null()) << key;
  }
  EXPECT_TRUE(record.at("komponenten").at(fit.mainComponent).at("temperatur_k").is_null());
  const std::string csv = formatResultCsv(std::span(&outcome, 1), FitMethod::Poisson);
  const std::vector<std::string> fields = csvFields(csv.substr(csv.find('\n') + 1));
  EXPECT_EQ(fields.at(2), "");
  EXPECT_EQ(fields.at(3), "");
  EXPECT_EQ(fields.at(4), "");
}

// Every flux per monitor count against the sums written out here: the
// thermal flux's sigma takes the two amplitudes' correlation, a fit without
// covariance has values but no sigmas, and a file without a count has none;
// the CSV's line and the table's column agree with the JSON.
TEST(ResultOutput, EveryFluxPerMonitorCountWithItsSigma) {
  FileOutcome outcome = poissonOutcomes()[1];
  outcome.facts.monitor = 2e5;
  LikelihoodFit& fit = outcome.poisson->result;
  // Rows 0 and 3 of the covariance are the two amplitudes (variances 1 and 4).
  fit.covariance[0 * 5 + 3] = fit.covariance[3 * 5 + 0] = 0.5;
  const double monitor = *outcome.facts.monitor;
  const struct {
    const char* key;
    const char* sigmaKey;
    double value;
    double sigma;
  } cases[] = {
      {"amplitude_pro_monitor", "amplitude_pro_monitor_sigma", 1e5 / monitor, 1.0 / monitor},
      {"fluss_pro_monitor", "fluss_pro_monitor_sigma", (1e5 + 2e3) / monitor,
       std::sqrt(1.0 + 4.0 + 2.0 * 0.5) / monitor},
      {"amplitude_pro_monitor_1", "amplitude_pro_monitor_sigma_1", 1e5 / monitor, 1.0 / monitor},
      {"amplitude_pro_monitor_2", "amplitude_pro_monitor_sigma_2", 2e3 / monitor, 2.0 / monitor},
  };
  const nlohmann::ordered_json record = resultRecordJson(outcome, FitMethod::Poisson);
  const std::string csv = resultCsvLine(outcome, FitMethod::Poisson, 2, false, true);
  const std::vector<std::string> keys =
      csvFields(resultCsvHeader(FitMethod::Poisson, 2, false, true));
  const std::vector<std::string> fields = csvFields(csv);
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.key);
    // Six significant digits.
    EXPECT_NEAR(record.at(expected.key).get<double>(), expected.value, 5e-6 * expected.value);
    EXPECT_NEAR(record.at(expected.sigmaKey).get<double>(), expected.sigma, 5e-6 * expected.sigma);
    const auto column = std::find(keys.begin(), keys.end(), expected.key);
    ASSERT_NE(column, keys.end());
    EXPECT_EQ(std::stod(fields.at(static_cast<std::size_t>(column - keys.begin()))),
              record.at(expected.key).get<double>());
  }
  EXPECT_FALSE(record.contains("epithermal_phi_pro_monitor"));
  FitOptions options;
  const std::string heading = resultTableHeading(options, true);
  EXPECT_NE(heading.find("Fluss/Monitor"), std::string::npos);
  EXPECT_EQ(resultTableHeading(options).find("Fluss/Monitor"), std::string::npos);
  EXPECT_NE(resultTableLine(outcome, options, true).find("0.51"), std::string::npos);

  fit.covariance.clear();
  const nlohmann::ordered_json uncovered = resultRecordJson(outcome, FitMethod::Poisson);
  EXPECT_NEAR(uncovered.at("fluss_pro_monitor").get<double>(), 0.51, 1e-12);
  EXPECT_TRUE(uncovered.at("fluss_pro_monitor_sigma").is_null());

  outcome.facts.monitor.reset();
  EXPECT_FALSE(resultRecordJson(outcome, FitMethod::Poisson).contains("fluss_pro_monitor"));
}

// The CSV's numbered columns hold what the JSON's "komponenten" holds, and
// the numbers the covariance gives the same component's parameters.
TEST(ResultOutput, ComponentColumnsMatchTheJsonList) {
  const std::vector<FileOutcome> outcomes = poissonOutcomes();
  const FileOutcome& outcome = outcomes[1];
  const std::string csv = formatResultCsv(std::span(&outcome, 1), FitMethod::Poisson, 2);
  std::istringstream lines(csv);
  std::string header;
  std::string values;
  std::getline(lines, header);
  std::getline(lines, values);
  const std::vector<std::string> keys = csvFields(header);
  const std::vector<std::string> fields = csvFields(values);
  const nlohmann::ordered_json record = resultRecordJson(outcome, FitMethod::Poisson);
  const nlohmann::ordered_json& components = record.at("komponenten");
  ASSERT_EQ(components.size(), 2U);
  for (std::size_t i = 0; i < components.size(); ++i) {
    for (const auto& [key, value] : components[i].items()) {
      if (key == "nachweisbar") {
        continue;
      }
      const std::string column = key + "_" + std::to_string(i + 1);
      const auto at = std::find(keys.begin(), keys.end(), column);
      ASSERT_NE(at, keys.end()) << column;
      const std::string& field = fields[static_cast<std::size_t>(at - keys.begin())];
      if (value.is_null()) {
        EXPECT_EQ(field, "") << column;
      } else {
        EXPECT_EQ(std::stod(field), value.get<double>()) << column;
      }
    }
  }
  EXPECT_EQ(record.at("parameter").at(4), "temperatur_k_2");
  EXPECT_EQ(components[1].at("temperatur_k"), 80.0);
}

// A fit of one component with the epithermal term: its shape fitted and
// determined, fitted and not determined, or held.
std::vector<FileOutcome> epithermalOutcomes() {
  const FileOutcome plain = poissonOutcomes()[0];
  LikelihoodFit fit = plain.poisson->result;
  fit.composition.epithermal = true;
  const std::size_t size = modelParameters(fit.composition).size();
  fit.values.resize(size, 0.0);
  fit.sigma.resize(size, 0.0);
  fit.free.resize(size, true);
  const auto at = [&](EpithermalPart part) { return epithermalParameter(fit.composition, part); };
  const std::pair<EpithermalPart, std::pair<double, double>> parts[] = {
      {EpithermalPart::Phi, {1000.0, 50.0}},
      {EpithermalPart::Alpha, {0.05, 0.01}},
      {EpithermalPart::Cutoff, {0.9, 0.05}},
      {EpithermalPart::CutoffWidth, {0.1, 0.02}}};
  for (const auto& [part, valueAndSigma] : parts) {
    fit.values[at(part)] = valueAndSigma.first;
    fit.sigma[at(part)] = valueAndSigma.second;
    fit.freeParameters.push_back(static_cast<Parameter>(at(part)));
  }
  fit.covariance.assign(fit.freeParameters.size() * fit.freeParameters.size(), 0.0);
  for (std::size_t i = 0; i < fit.freeParameters.size(); ++i) {
    const double sigma = fit.sigma[fit.freeParameters[i]];
    fit.covariance[i * (fit.freeParameters.size() + 1)] = sigma * sigma;
  }
  fit.epithermal.share = 0.05;
  std::vector<FileOutcome> outcomes(3, plain);
  outcomes[0].poisson->result = fit;
  fit.epithermal.shapeDetermined = false;
  for (const EpithermalPart part : kEpithermalShapeParts) {
    fit.epithermal.sigmas[static_cast<std::size_t>(part)] = EpithermalSigma::ShapeNotDetermined;
  }
  outcomes[1].poisson->result = fit;
  fit.epithermal.shapeDetermined = true;
  for (const EpithermalPart part : kEpithermalShapeParts) {
    fit.free[at(part)] = false;
    fit.epithermal.sigmas[static_cast<std::size_t>(part)] = EpithermalSigma::Held;
  }
  outcomes[2].poisson->result = fit;
  // Phi's profile far from its parabola, and lambda2's open: no sigma, and
  // the note says why.
  fit.epithermal.sigmas[static_cast<std::size_t>(EpithermalPart::Phi)] =
      EpithermalSigma::ProfileNotParabolic;
  fit.free[at(EpithermalPart::CutoffWidth)] = true;
  fit.epithermal.sigmas[static_cast<std::size_t>(EpithermalPart::CutoffWidth)] =
      EpithermalSigma::ProfileOpen;
  outcomes.push_back(plain);
  outcomes[3].poisson->result = fit;
  return outcomes;
}

TEST(ResultOutput, TheEpithermalTermInCsvAndJson) {
  const std::vector<FileOutcome> outcomes = epithermalOutcomes();
  const std::string csv = formatResultCsv(outcomes, FitMethod::Poisson, 1, true);
  const std::string kCommon =
      "t300.asc,poisson,300.000,1.500,1.625,100000.0,400.0,10.0000,0.1250,,,,,,950.500,958,"
      "0.9922,0.5625,62,1023,961,25.852,0.129,0.140,1.7788,0.0048,0.0045,2223.9,5.6,6.0,"
      "51.704,0.259,0.280,,,,,1000.0,50.0,0.0500,";
  // No sigma of a shape that is held or not determined, and the note that
  // points to the option that holds it.
  EXPECT_EQ(csv.substr(csv.find('\n') + 1),
            kCommon + "0.0100,0.9000,0.0500,0.1000,0.0200,0.0500,,\n" + kCommon +
                ",0.9000,,0.1000,,0.0500,Form des epithermischen Anteils nicht bestimmt: "
                "--epithermal-shape ALPHA:L1:L2 angeben,\n" +
                kCommon + ",0.9000,,0.1000,,0.0500,,\n" +
                kCommon.substr(0, kCommon.size() - std::string("50.0,0.0500,").size()) +
                ",0.0500,,0.9000,,0.1000,,0.0500,kein σ für lambda2: Profil schließt nicht im "
                "Bereich; kein σ für phi: Profil nicht parabelförmig,\n");
  const std::string plainHeader = resultCsvHeader(FitMethod::Poisson);
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            plainHeader.substr(0, plainHeader.find(",hinweis")) +
                ",epithermal_phi,epithermal_phi_sigma,epithermal_alpha,epithermal_alpha_sigma,"
                "epithermal_lambda1_a,epithermal_lambda1_a_sigma,epithermal_lambda2_a,"
                "epithermal_lambda2_a_sigma,epithermal_anteil,hinweis,fehler");
  // Without the option the columns are those of before.
  EXPECT_EQ(resultCsvHeader(FitMethod::Poisson, 1, false), resultCsvHeader(FitMethod::Poisson));

  // Phi per monitor count, with a sigma only where phi has an honest one.
  for (const std::size_t i : {0, 3}) {
    FileOutcome monitored = outcomes[i];
    monitored.facts.monitor = 4e4;
    const nlohmann::ordered_json perMonitor = resultRecordJson(monitored, FitMethod::Poisson);
    EXPECT_EQ(perMonitor.at("epithermal_phi_pro_monitor"), 0.025);
    EXPECT_EQ(perMonitor.at("epithermal_phi_pro_monitor_sigma"),
              i == 0 ? nlohmann::ordered_json(0.00125) : nlohmann::ordered_json());
  }

  const nlohmann::ordered_json record = resultRecordJson(outcomes[0], FitMethod::Poisson);
  EXPECT_EQ(record.at("epithermal"),
            nlohmann::ordered_json::parse(R"({"phi": 1000.0, "phi_sigma": 50.0, "alpha": 0.05,
              "alpha_sigma": 0.01, "lambda1_a": 0.9, "lambda1_a_sigma": 0.05, "lambda2_a": 0.1,
              "lambda2_a_sigma": 0.02, "anteil": 0.05, "form_bestimmt": true})"));
  EXPECT_EQ(record.at("parameter"),
            nlohmann::ordered_json::parse(R"(["amplitude", "untergrund", "temperatur_k",
              "epithermal_phi", "epithermal_alpha", "epithermal_lambda1_a",
              "epithermal_lambda2_a"])"));
  EXPECT_FALSE(resultRecordJson(outcomes[1], FitMethod::Poisson)
                   .at("epithermal")
                   .at("form_bestimmt")
                   .get<bool>());
  EXPECT_FALSE(resultRecordJson(poissonOutcomes()[0], FitMethod::Poisson).contains("epithermal"));
}

TEST(ResultOutput, TheTableShowsTheDerivedQuantitiesWhenAsked) {
  FitOptions options = classicOptions();
  EXPECT_EQ(resultTableHeading(options).find("kT [meV]"), std::string::npos);
  options.derivedInTable = true;
  const std::string heading = resultTableHeading(options);
  EXPECT_NE(heading.find("Kanal0   kT [meV]  lambda_T [Å]   v [m/s]  2kT [meV]  Hinweis"),
            std::string::npos)
      << heading;
  // 299.691 K, as the CSV has them: the values alone, under their headings.
  EXPECT_NE(resultTableLine(sampleOutcomes()[0], options)
                .find("      62     25.826        1.7798    2222.8     51.651\n"),
            std::string::npos);
}

TEST(ResultOutput, TableColumnsFollowTheOptions) {
  // The slope and the offset of time zero only where the options fit them.
  const struct {
    BackgroundShape shape;
    bool offsetFree;
    bool slope;
    bool offset;
  } cases[] = {
      {BackgroundShape::Flat, false, false, false},
      {BackgroundShape::Linear, false, true, false},
      {BackgroundShape::Flat, true, false, true},
      {BackgroundShape::Linear, true, true, true},
  };
  for (const auto& c : cases) {
    FitOptions options;
    options.backgroundShape = c.shape;
    options.timeOffsetFree = c.offsetFree;
    const std::string heading = resultTableHeading(options);
    EXPECT_EQ(heading.find("Steigung") != std::string::npos, c.slope) << heading;
    EXPECT_EQ(heading.find("t0 [Kanäle]") != std::string::npos, c.offset) << heading;
    EXPECT_EQ(heading.rfind("Datei", 0), 0U);
    // The Poisson sample's row ends its cells under their headings, counted
    // in characters on the screen ("Kanäle" has a letter of two bytes).
    const auto column = [](const std::string& line, std::size_t bytes) {
      return static_cast<std::size_t>(std::count_if(
          line.begin(), line.begin() + static_cast<std::ptrdiff_t>(bytes),
          [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U; }));
    };
    const std::string row = resultTableLine(poissonOutcomes()[0], options);
    EXPECT_EQ(column(row, row.find("300.000") + 7), column(heading, heading.find("T [K]") + 5))
        << row;
    EXPECT_EQ(column(row, row.find("0.5625") + 6), column(heading, heading.find(" p ") + 2)) << row;
  }
}

}  // namespace

namespace {

// The sentence under the model choice's table names the chosen composition
// in the case each preposition governs.
TEST(ResultOutput, ModelChoiceNamesTheChosenEpithermalTermInItsCase) {
  const struct {
    bool chosenEpithermal;
    std::string_view sentence;
  } cases[] = {
      {true, "gewählt: 1 Komponente(n) mit epithermischem Anteil, "},
      {false, "gewählt: 1 Komponente(n) ohne epithermischen Anteil, "},
  };
  for (const auto& c : cases) {
    ModelChoice choice;
    for (const bool epithermal : {false, true}) {
      ModelChoiceRow row;
      row.composition = {.components = 1, .epithermal = epithermal};
      row.status = LikelihoodStatus::Ok;
      choice.rows.push_back(row);
    }
    choice.chosen = c.chosenEpithermal ? 1 : 0;
    std::vector<FileOutcome> outcomes = {poissonOutcomes()[0]};
    outcomes[0].poisson->modelChoice = choice;
    const std::string tables = formatModelChoiceTables(outcomes);
    EXPECT_NE(tables.find(c.sentence), std::string::npos) << tables;
  }
}

}  // namespace
