// tofspek-fit with the likelihood method as its user meets it: the sample
// spectra, counts it must refuse, the JSON with its covariance, the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fit_run.h"
#include "likelihood/terms/epithermal_term.h"
#include "support/csv_fields.h"
#include "support/dialogue.h"
#include "support/synthetic_counts.h"
#include "workspace/workspace.h"

namespace {

// The sample spectra were made at these temperatures (examples/make_sample.py).
TEST(PoissonFit, FindsTheSampleTemperaturesWithoutAGrid) {
  const struct {
    const char* file;
    double temperature;
  } samples[] = {
      {"sample.asc", 300.0}, {"t200.asc", 200.0}, {"t450.asc", 450.0}, {"t700.asc", 700.0}};
  std::vector<std::string> arguments = {"-F", "json"};
  for (const auto& sample : samples) {
    arguments.push_back(exampleFile(sample.file));
  }
  const FitRun run = runTofspekFit(arguments);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const nlohmann::json results = nlohmann::json::parse(run.out);
  ASSERT_EQ(results.size(), 4U);
  for (std::size_t i = 0; i < 4; ++i) {
    const nlohmann::json& result = results[i];
    SCOPED_TRACE(samples[i].file);
    EXPECT_EQ(result["methode"], "poisson");
    const double temperature = result["temperatur_k"];
    const double below = result["sigma_unten_k"];
    const double above = result["sigma_oben_k"];
    // The samples sample each channel's centre, not its width: a little
    // more than the noise is allowed.
    EXPECT_NEAR(temperature, samples[i].temperature, 4.0 * std::max(below, above));
    EXPECT_GT(below, 0.0);
    EXPECT_GT(above, 0.0);
    EXPECT_GT(double{result["p_wert"]}, 1e-3);
    EXPECT_TRUE(result["hinweis"].is_null());
    EXPECT_EQ(result["freiheitsgrade"], 962 - 3);
    // The covariance: symmetric, its diagonal the squares of the sigmas.
    const auto& names = result["parameter"];
    const auto& covariance = result["kovarianz"];
    const auto& correlation = result["korrelation"];
    ASSERT_EQ(names, nlohmann::json({"amplitude", "untergrund", "temperatur_k"}));
    for (std::size_t r = 0; r < 3; ++r) {
      EXPECT_NEAR(double{correlation[r][r]}, 1.0, 1e-12);
      for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_DOUBLE_EQ(double{covariance[r][c]}, double{covariance[c][r]});
      }
    }
    EXPECT_NEAR(std::sqrt(double{covariance[2][2]}), 0.5 * (below + above), 0.02 * (below + above));
    EXPECT_NEAR(std::sqrt(double{covariance[1][1]}), double{result["untergrund_sigma"]}, 1e-4);
  }
}

TEST(PoissonFit, CountsItCannotTakeAreNamedAndTheOthersStillFitted) {
  TemporaryDirectory directory;
  const auto file = [&directory](const std::string& name) {
    return (directory.path() / name).string();
  };
  std::ifstream sample(exampleFile("sample.asc"), std::ios::binary);
  const std::string counts{std::istreambuf_iterator<char>(sample),
                           std::istreambuf_iterator<char>()};
  // The sample with channel 100 (line 101) replaced.
  const auto withChannel100 = [&counts](const std::string& value) {
    std::size_t start = 0;
    for (int line = 0; line < 100; ++line) {
      start = counts.find('\n', start) + 1;
    }
    return counts.substr(0, start) + value + counts.substr(counts.find('\r', start));
  };
  directory.write("negativ.asc", withChannel100("-3"));
  directory.write("skaliert.asc", withChannel100("2.5"));
  directory.write("unendlich.asc", withChannel100("+INF"));
  directory.write("winzig.asc", withChannel100("1e-45"));  // no count, though it rounds to 0
  std::string zeros;
  std::string flat;
  std::mt19937_64 generator(11);
  std::poisson_distribution<int> background(40.0);
  for (int channel = 0; channel <= 1024; ++channel) {
    zeros += "0\n";
    flat += std::to_string(background(generator)) + "\n";
  }
  directory.write("leer.asc", zeros);
  directory.write("flach.asc", flat);
  // Colder than 1 K: the flux still rises at the last channel.
  const std::vector<double> cold =
      expectedCounts({.temperature = 0.2, .neutrons = 1e6, .background = 5.0}, 1024, 62,
                     0.30000001192092896, 2.5e-6);
  std::mt19937_64 coldGenerator(3);
  directory.write("kalt.asc", spectrumFileText(drawCounts(cold, coldGenerator)));

  const FitRun run = runTofspekFit(
      {file("negativ.asc"), file("skaliert.asc"), file("unendlich.asc"), file("winzig.asc"),
       exampleFile("sample.asc"), file("leer.asc"), file("flach.asc"), file("kalt.asc")});
  EXPECT_EQ(run.status, 1);
  const std::string countsOnly =
      "; die Likelihood-Methode braucht Zählwerte (ganze Zahlen ab 0), für skalierte Daten "
      "--method classic\n";
  EXPECT_EQ(run.err,
            "tofspek-fit: " + file("negativ.asc") + ": Kanal 100 enthält -3, einen negativen Wert" +
                countsOnly + "tofspek-fit: " + file("skaliert.asc") +
                ": Kanal 100 enthält 2.5, keine ganze Zahl" + countsOnly + "tofspek-fit: " +
                file("unendlich.asc") + ": Kanal 100 enthält +INF, keine endliche Zahl\n" +
                "tofspek-fit: " + file("winzig.asc") +
                ": Kanal 100 enthält 1.401298E-45, keine ganze Zahl" + countsOnly +
                "tofspek-fit: " + file("leer.asc") +
                ": kein Signal: der Fluss hebt sich nicht vom Untergrund ab\n" + "tofspek-fit: " +
                file("flach.asc") + ": kein Signal: der Fluss hebt sich nicht vom Untergrund ab\n" +
                "tofspek-fit: " + file("kalt.asc") +
                ": die Temperatur liegt außerhalb des Suchbereichs 1 K bis 100000 K\n");
  // Each file has its row in its place; only the sample's holds numbers.
  std::istringstream lines(run.out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) {
    rows.push_back(line);
  }
  ASSERT_EQ(rows.size(), 9U) << run.out;
  EXPECT_EQ(rows[5].rfind(exampleFile("sample.asc") + "  poisson    ", 0), 0U) << rows[5];
  EXPECT_NE(rows[1].find("  Fehler: Kanal 100 enthält -3, einen negativen Wert"), std::string::npos)
      << rows[1];
  EXPECT_NE(rows[8].find("  Fehler: die Temperatur liegt außerhalb"), std::string::npos) << rows[8];
}

TEST(PoissonFit, AMillionEmptyChannelsEndQuickly) {
  TemporaryDirectory directory;
  std::string zeros;
  for (int channel = 0; channel <= 1000000; ++channel) {
    zeros += "0\n";
  }
  directory.write("riesig.asc", zeros);
  const FitRun run = runTofspekFit({(directory.path() / "riesig.asc").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("kein Signal"), std::string::npos);
}

TEST(PoissonFit, OptionsReachTheFitAndTheTable) {
  // The sample's flat background with a slope and a free offset: both come
  // out near 0 and are shown; the curve file follows a typed grid.
  TemporaryDirectory directory;
  const std::string out = (directory.path() / "aus").string();
  const FitRun run =
      runTofspekFit({"--background-shape", "linear", "--t0-offset", "free", "-g", "295:1:11", "-o",
                     out, "-p", out, "-t", exampleFile("sample.asc")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Steigung"), std::string::npos);
  EXPECT_NE(run.out.find("t0 [Kanäle]"), std::string::npos);
  const FitRun csv = runTofspekFit({"-F", "csv", "--background-shape", "linear", "--t0-offset",
                                    "free", exampleFile("sample.asc")});
  std::istringstream lines(csv.out);
  std::string header;
  std::string values;
  std::getline(lines, header);
  std::getline(lines, values);
  EXPECT_EQ(header,
            "datei,methode,temperatur_k,sigma_unten_k,sigma_oben_k,amplitude,amplitude_sigma,"
            "untergrund,untergrund_sigma,steigung,steigung_sigma,t0_versatz_kanaele,"
            "t0_sigma_unten,t0_sigma_oben,devianz,freiheitsgrade,devianz_pro_fg,p_wert,kanal0,"
            "kanaele,fit_kanaele,kt_mev,kt_mev_sigma_unten,kt_mev_sigma_oben,lambda_t_a,"
            "lambda_t_a_sigma_unten,lambda_t_a_sigma_oben,geschwindigkeit_m_s,"
            "geschwindigkeit_m_s_sigma_unten,geschwindigkeit_m_s_sigma_oben,mittlere_energie_mev,"
            "mittlere_energie_mev_sigma_unten,mittlere_energie_mev_sigma_oben,flugstrecke_m,"
            "chopperfrequenz_hz,dwelltime_s,zeitnull_s,hinweis,fehler");
  const std::vector<std::string> fields = csvFields(values);
  ASSERT_GE(fields.size(), 14U);
  EXPECT_LT(std::abs(std::stod(fields[9])), 4.0 * std::stod(fields[10]));   // slope
  EXPECT_LT(std::abs(std::stod(fields[11])), 4.0 * std::stod(fields[12]));  // offset

  const std::string curve = readWholeFile(out + "/sample-devianz.dat");
  EXPECT_EQ(std::count(curve.begin(), curve.end(), '\n'), 11);
  EXPECT_EQ(curve.rfind("2.95000000E+02   ", 0), 0U);
  // The picture says what its axis shows.
  const std::string picture = readWholeFile(out + "/sample.svg");
  EXPECT_NE(picture.find("Flugzeit (µs)"), std::string::npos);
  EXPECT_NE(picture.find("Flugzeit bis "), std::string::npos);
  EXPECT_EQ(picture.find("Kanäle 0 bis"), std::string::npos);
  EXPECT_NE(picture.find("Profil der Devianz"), std::string::npos);
}

TEST(PoissonFit, SeveralComponentsAndTheModelChoiceInJson) {
  // A quarter of the neutrons in an 80 K component beside 300 K, as a file.
  const Workspace defaults;
  const std::vector<double> warm =
      expectedCounts({.temperature = 300.0, .neutrons = 7.5e4, .background = 10.0}, 1024, 62,
                     defaults.flightPath, defaults.dwellTime);
  const std::vector<double> cold =
      expectedCounts({.temperature = 80.0, .neutrons = 2.5e4, .background = 0.0}, 1024, 62,
                     defaults.flightPath, defaults.dwellTime);
  std::vector<double> expected(warm.size());
  for (std::size_t j = 0; j < warm.size(); ++j) {
    expected[j] = warm[j] + cold[j];
  }
  std::mt19937_64 generator(1818);
  TemporaryDirectory directory;
  const std::string file = (directory.path() / "zwei.asc").string();
  std::ofstream(file, std::ios::binary) << spectrumFileText(drawCounts(expected, generator));

  const FitRun run = runTofspekFit({"-F", "json", "--components", "2", "--model-choice", file});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json entry = nlohmann::json::parse(run.out).at(0);
  const nlohmann::json& components = entry.at("komponenten");
  ASSERT_EQ(components.size(), 2U);
  // Warmest first; each within four of its standard deviations of the truth.
  const double truth[] = {300.0, 80.0};
  const double shares[] = {0.75, 0.25};
  for (std::size_t i = 0; i < 2; ++i) {
    const nlohmann::json& component = components.at(i);
    const double temperature = component.at("temperatur_k").get<double>();
    const double sigma = std::max(component.at("sigma_unten_k").get<double>(),
                                  component.at("sigma_oben_k").get<double>());
    EXPECT_LT(std::abs(temperature - truth[i]), 4.0 * sigma) << i;
    EXPECT_LT(std::abs(component.at("anteil").get<double>() - shares[i]),
              4.0 * component.at("anteil_sigma").get<double>())
        << i;
    EXPECT_TRUE(component.at("nachweisbar").get<bool>());
  }
  // The top-level temperature is the larger share's.
  EXPECT_DOUBLE_EQ(entry.at("temperatur_k").get<double>(),
                   components.at(0).at("temperatur_k").get<double>());
  // The free parameters: amplitude, background, temperature, then the second component's.
  const nlohmann::json parameters = nlohmann::json::array(
      {"amplitude", "untergrund", "temperatur_k", "amplitude_2", "temperatur_k_2"});
  EXPECT_EQ(entry.at("parameter"), parameters);
  const nlohmann::json& choice = entry.at("modellwahl");
  ASSERT_EQ(choice.at("modelle").size(), 2U);
  EXPECT_TRUE(choice.at("modelle").at(0).at("abfall").is_null());
  EXPECT_LT(choice.at("modelle").at(1).at("abfall_p_wert").get<double>(), 0.01);
  EXPECT_EQ(choice.at("gewaehlt_komponenten"), 2);

  // The table names the choice below the results.
  const FitRun table = runTofspekFit({"--components", "3", "--model-choice", file});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find("Modellwahl für " + file + ":\n"), std::string::npos);
  EXPECT_NE(table.out.find("Komponenten   Devianz   FG    Abfall  p(Abfall)"), std::string::npos)
      << table.out;
  EXPECT_NE(table.out.find("gewählt: 2 Komponente(n)"), std::string::npos) << table.out;

  // The epithermal term adds nothing to these counts: its drop is 0, never a
  // negative one (the larger model holds the smaller), in JSON and table.
  const FitRun epithermal =
      runTofspekFit({"-F", "json", "--components", "2", "--epithermal", "--model-choice", file});
  ASSERT_EQ(epithermal.status, 0) << epithermal.err;
  const nlohmann::json withTerm = nlohmann::json::parse(epithermal.out);
  for (const nlohmann::json& model : withTerm.at(0).at("modellwahl").at("modelle")) {
    if (!model.at("abfall").is_null()) {
      const double drop = model.at("abfall").get<double>();
      EXPECT_TRUE(drop >= 0.0 && !std::signbit(drop)) << model.dump();
    }
  }

  // With three, the third takes a few neutrons at a temperature of its own,
  // here the warmest: the amplitude beside the temperature is still that of
  // the largest share, 300 K, not the warmest component's.
  const FitRun three = runTofspekFit({"-F", "json", "--components", "3", file});
  ASSERT_EQ(three.status, 0) << three.err;
  const nlohmann::json threeEntry = nlohmann::json::parse(three.out).at(0);
  const nlohmann::json& threeComponents = threeEntry.at("komponenten");
  ASSERT_EQ(threeComponents.size(), 3U);
  std::size_t largest = 0;
  for (std::size_t i = 1; i < 3; ++i) {
    if (threeComponents.at(i).at("anteil").get<double>() >
        threeComponents.at(largest).at("anteil").get<double>()) {
      largest = i;
    }
  }
  EXPECT_NE(largest, 0U) << three.out;  // the case this checks
  EXPECT_EQ(threeEntry.at("temperatur_k"), threeComponents.at(largest).at("temperatur_k"));
  EXPECT_NEAR(threeEntry.at("amplitude").get<double>(), 7.5e4,
              4.0 * threeEntry.at("amplitude_sigma").get<double>())
      << three.out;

  // The CSV numbers the same components in the same order, and the picture
  // draws and names each under the total.
  const std::string pictures = (directory.path() / "bilder").string();
  const FitRun csv = runTofspekFit({"-F", "csv", "--components", "2", "-p", pictures, file});
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::istringstream lines(csv.out);
  std::string header;
  std::string values;
  std::getline(lines, header);
  std::getline(lines, values);
  const std::vector<std::string> keys = csvFields(header);
  const std::vector<std::string> fields = csvFields(values);
  // hinweis and fehler are empty; the last empty field ends no field in the split.
  ASSERT_EQ(keys.size(), fields.size() + 1) << values;
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string column = "temperatur_k_" + std::to_string(i + 1);
    const auto at = std::find(keys.begin(), keys.end(), column);
    ASSERT_NE(at, keys.end()) << header;
    EXPECT_EQ(std::stod(fields[static_cast<std::size_t>(at - keys.begin())]),
              components.at(i).at("temperatur_k").get<double>());
  }
  const std::string picture = readWholeFile(pictures + "/zwei.svg");
  EXPECT_NE(picture.find(">davon Komponente 1, "), std::string::npos);
  EXPECT_NE(picture.find(">davon Komponente 2, "), std::string::npos);

  // Without the new options the keys stay those of one component.
  const FitRun plain = runTofspekFit({"-F", "json", file});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const nlohmann::json single = nlohmann::json::parse(plain.out).at(0);
  EXPECT_FALSE(single.contains("komponenten"));
  EXPECT_FALSE(single.contains("modellwahl"));
}

// The model choice is applied: on one Maxwellian it chooses one component,
// and the row, the JSON's top level, its components and the picture are
// those of the one-component fit, not of the two asked for; the table of
// models keeps both, each with its p-value.
TEST(PoissonFit, TheModelChoiceReportsTheModelItChooses) {
  const std::string sample = exampleFile("sample.asc");
  TemporaryDirectory directory;
  const std::string pictures = (directory.path() / "bilder").string();
  const FitRun chosen =
      runTofspekFit({"-F", "json", "--components", "2", "--model-choice", "-p", pictures, sample});
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  const FitRun single = runTofspekFit({"-F", "json", sample});
  ASSERT_EQ(single.status, 0) << single.err;
  nlohmann::json entry = nlohmann::json::parse(chosen.out).at(0);
  const nlohmann::json choice = entry.at("modellwahl");
  EXPECT_EQ(choice.at("gewaehlt_komponenten"), 1);
  ASSERT_EQ(choice.at("modelle").size(), 2U);
  for (const nlohmann::json& model : choice.at("modelle")) {
    EXPECT_GT(model.at("p_wert").get<double>(), 1e-3) << model.dump();
  }
  EXPECT_FALSE(entry.contains("komponenten"));
  // Apart from the table of models, the record is the one-component fit's.
  entry.erase("modellwahl");
  EXPECT_EQ(entry, nlohmann::json::parse(single.out).at(0));
  const std::string picture = readWholeFile(pictures + "/sample.svg");
  EXPECT_EQ(picture.find(">davon Komponente "), std::string::npos);

  const FitRun table = runTofspekFit({"--components", "2", "--model-choice", sample});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find("gewählt: 1 Komponente(n)"), std::string::npos) << table.out;
}

// Without the choice, two components on one Maxwellian leave the second
// with a share consistent with 0 at a temperature of its own (on the
// search's lowest here): it is not drawn as a component, and a temperature
// on an end of the search is given as none.
TEST(PoissonFit, AComponentTheCountsDoNotHoldIsNeitherDrawnNorGivenATemperature) {
  const std::string sample = exampleFile("sample.asc");
  TemporaryDirectory directory;
  const std::string pictures = (directory.path() / "bilder").string();
  const FitRun run = runTofspekFit({"-F", "json", "--components", "2", "-p", pictures, sample});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json entry = nlohmann::json::parse(run.out).at(0);
  const nlohmann::json& components = entry.at("komponenten");
  ASSERT_EQ(components.size(), 2U);
  EXPECT_GT(components.at(0).at("temperatur_k").get<double>(), 250.0);
  EXPECT_FALSE(components.at(1).at("nachweisbar").get<bool>());
  for (const char* key : {"temperatur_k", "sigma_unten_k", "sigma_oben_k"}) {
    EXPECT_TRUE(components.at(1).at(key).is_null()) << key << ": " << components.dump();
  }
  const std::string picture = readWholeFile(pictures + "/sample.svg");
  EXPECT_EQ(picture.find(">davon Komponente "), std::string::npos);
  EXPECT_EQ(picture.find(" 1.0 K ("), std::string::npos);
}

// Time zero 3 channels later than the settings say (a wrong chopper phase):
// every model is rejected, and none is chosen; the note names the causes
// with the options that test them, and fitting the offset finds it.
TEST(PoissonFit, TheModelChoiceChoosesNothingWhereNothingFits) {
  const Workspace defaults;
  const std::vector<double> expected =
      expectedCounts({.temperature = 300.0, .neutrons = 1e5, .background = 10.0, .timeOffset = 3.0},
                     1024, 62, defaults.flightPath, defaults.dwellTime);
  std::mt19937_64 generator(1820);
  TemporaryDirectory directory;
  const std::string file = (directory.path() / "versetzt.asc").string();
  std::ofstream(file, std::ios::binary) << spectrumFileText(drawCounts(expected, generator));

  const FitRun run = runTofspekFit({"-F", "json", "--components", "2", "--model-choice", file});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json entry = nlohmann::json::parse(run.out).at(0);
  const nlohmann::json& choice = entry.at("modellwahl");
  EXPECT_TRUE(choice.at("gewaehlt_komponenten").is_null());
  for (const nlohmann::json& model : choice.at("modelle")) {
    EXPECT_LT(model.at("p_wert").get<double>(), 1e-3) << model.dump();
  }
  const std::string note = entry.at("hinweis").get<std::string>();
  EXPECT_NE(note.find("wie jedes Modell der Modellwahl"), std::string::npos) << note;
  EXPECT_NE(note.find("--t0-offset free"), std::string::npos) << note;

  const FitRun table = runTofspekFit({"--components", "2", "--model-choice", file});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find("gewählt: keines, kein Modell beschreibt die Daten (p < 0.001 für "
                           "jedes): Zeitnull (--t0-offset free), Flugstrecke (-l), "
                           "Chopperfrequenz (-f) und Dwelltime (-d) prüfen\n"),
            std::string::npos)
      << table.out;

  const FitRun offset = runTofspekFit(
      {"-F", "json", "--components", "2", "--model-choice", "--t0-offset", "free", file});
  ASSERT_EQ(offset.status, 0) << offset.err;
  const nlohmann::json found = nlohmann::json::parse(offset.out).at(0);
  EXPECT_EQ(found.at("modellwahl").at("gewaehlt_komponenten"), 1);
  EXPECT_NEAR(found.at("t0_versatz_kanaele").get<double>(), 3.0,
              4.0 * std::max(found.at("t0_sigma_unten").get<double>(),
                             found.at("t0_sigma_oben").get<double>()));
}

TEST(PoissonFit, TheEpithermalTermThroughTheProgram) {
  // 1e5 neutrons at 300 K and an epithermal part of 5 % of the counts, as a
  // file: too few on 0.3 m to determine its shape, enough for phi once the
  // shape is given.
  const Workspace defaults;
  constexpr EpithermalShape kShape{.alpha = 0.05, .cutoff = 0.9, .cutoffWidth = 0.1};
  constexpr double kPhi = 1064.0;  // neutrons per Angstrom at 1 Angstrom
  constexpr std::int32_t kChannelZero = 62;
  std::vector<double> expected =
      expectedCounts({.temperature = 300.0, .neutrons = 1e5, .background = 10.0}, 1024,
                     kChannelZero, defaults.flightPath, defaults.dwellTime);
  std::vector<double> shares(expected.size() - 1 - kChannelZero);
  channelEpithermalShares(kShape, 0.0,
                          {.flightPath = defaults.flightPath, .dwellTime = defaults.dwellTime}, {},
                          shares);
  for (std::size_t k = 0; k < shares.size(); ++k) {
    expected[kChannelZero + 1 + k] += kPhi * shares[k];
  }
  std::mt19937_64 generator(1819);
  TemporaryDirectory directory;
  const std::string file = (directory.path() / "epi.asc").string();
  std::ofstream(file, std::ios::binary) << spectrumFileText(drawCounts(expected, generator));

  const std::string pictures = (directory.path() / "bilder").string();
  const FitRun held =
      runTofspekFit({"-F", "json", "--epithermal-shape", "0.05:0.9:0.1", "-p", pictures, file});
  ASSERT_EQ(held.status, 0) << held.err;
  const nlohmann::json entry = nlohmann::json::parse(held.out).at(0);
  const nlohmann::json& epithermal = entry.at("epithermal");
  EXPECT_LT(std::abs(epithermal.at("phi").get<double>() - kPhi),
            4.0 * epithermal.at("phi_sigma").get<double>());
  EXPECT_NEAR(epithermal.at("anteil").get<double>(), 0.05, 0.01);
  EXPECT_EQ(epithermal.at("alpha").get<double>(), 0.05);
  EXPECT_TRUE(epithermal.at("alpha_sigma").is_null());
  EXPECT_TRUE(epithermal.at("form_bestimmt").get<bool>());
  EXPECT_EQ(entry.at("parameter").back(), "epithermal_phi");
  EXPECT_LT(std::abs(entry.at("temperatur_k").get<double>() - 300.0),
            4.0 * entry.at("sigma_oben_k").get<double>());
  const std::string picture = readWholeFile(pictures + "/epi.svg");
  EXPECT_NE(picture.find(">davon Komponente 1, "), std::string::npos);
  EXPECT_NE(picture.find(">davon epithermischer Anteil ("), std::string::npos);

  // With the shape free the counts cannot fix it: the note says so and
  // names the option, and the temperature has no interval.
  const FitRun free = runTofspekFit({"-F", "csv", "--epithermal", file});
  ASSERT_EQ(free.status, 0) << free.err;
  EXPECT_NE(free.out.find(",epithermal_anteil,hinweis,fehler\n"), std::string::npos) << free.out;
  EXPECT_NE(free.out.find(",Form des epithermischen Anteils nicht bestimmt: --epithermal-shape "
                          "ALPHA:L1:L2 angeben"),
            std::string::npos)
      << free.out;
}

TEST(PoissonFit, BadBeamOptionsStopBeforeAnyFile) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--components", "5", "gibt-es-nicht.asc"},
        std::vector<std::string>{"--detector-efficiency", "-0.5", "gibt-es-nicht.asc"},
        std::vector<std::string>{"--opening-time", "-2", "gibt-es-nicht.asc"},
        std::vector<std::string>{"--epithermal-shape", "0.05:0.9", "gibt-es-nicht.asc"}}) {
    const FitRun run = runTofspekFit(arguments);
    EXPECT_EQ(run.status, 2) << arguments[0];
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(arguments[0]), std::string::npos);
  }
}

// An opening longer than a file's spectrum (the samples: 1024 channels of
// 2.5 µs, 2.56 ms), though shorter than the chopper's period, stops the run
// before any fit, naming the file; so does a row of a run list whose chopper
// turns faster than the opening allows.
TEST(PoissonFit, AnOpeningLongerThanASpectrumStopsTheRun) {
  const FitRun run = runTofspekFit(
      {"--opening-time", "0.003", exampleFile("t700.asc"), exampleFile("sample.asc")});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "tofspek-fit: " + exampleFile("t700.asc") +
                         ": die Öffnungszeit des Choppers 0.003 s ist länger als die Dauer des "
                         "Spektrums (1024 Kanäle zu 0.0000025 s = 0.00256 s).\n");

  TemporaryDirectory directory;
  directory.write("lauf.csv", "datei,chopperfrequenz\n" + exampleFile("t700.asc") + ",1000\n");
  const std::string list = (directory.path() / "lauf.csv").string();
  const FitRun row = runTofspekFit({"--opening-time", "0.002", "--runs", list});
  EXPECT_EQ(row.status, 2);
  EXPECT_EQ(row.err, "tofspek-fit: Laufliste " + list +
                         ", Zeile 2: die Öffnungszeit des Choppers 0.002 s ist länger als die "
                         "Periode des Choppers (1/f = 0.001 s).\n");
}

// Three components on a file of one temperature leave the fit without a
// covariance: no share has a sigma then, in no format.
TEST(PoissonFit, NoShareSigmaWithoutACovariance) {
  const FitRun json = runTofspekFit({"-F", "json", "--components", "3", exampleFile("t450.asc")});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json entry = nlohmann::json::parse(json.out).at(0);
  ASSERT_TRUE(entry.at("kovarianz").is_null()) << entry.dump();
  for (const nlohmann::json& component : entry.at("komponenten")) {
    EXPECT_TRUE(component.at("anteil").is_number());
    EXPECT_TRUE(component.at("anteil_sigma").is_null()) << component.dump();
  }
  const FitRun csv = runTofspekFit({"-F", "csv", "--components", "3", exampleFile("t450.asc")});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::size_t headerEnd = csv.out.find('\n');
  const std::vector<std::string> header = csvFields(csv.out.substr(0, headerEnd));
  const std::vector<std::string> values = csvFields(csv.out.substr(headerEnd + 1));
  std::size_t shareSigmas = 0;
  for (std::size_t i = 0; i < header.size() && i < values.size(); ++i) {
    if (header[i].starts_with("anteil_sigma")) {
      EXPECT_EQ(values[i], "") << header[i];
      ++shareSigmas;
    }
  }
  EXPECT_EQ(shareSigmas, 3U);
}

}  // namespace
