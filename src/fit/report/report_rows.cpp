/*
 * Turns a FileOutcome into a ReportRow that does not depend on the fit method, and turns
 * FitOptions into German setting lines for the campaign page. reportRow first fills the fields an
 * outcome has whether or not it was fitted. It then passes a Poisson fit to poissonRow, records
 * the reason for a file with neither fit, or copies a classic fit's background and, when a minimum
 * exists, its temperature and the sigmas it reached. reportSettings builds a fixed list from small
 * helpers, then inserts the run list and appends the optional lines.
 */
#include "fit/report/report_rows.h"

#include <cmath>
#include <utility>
#include <vector>

#include "fit/classic/minimum_text.h"
#include "fit/flight_time.h"
#include "fit/report/result_notes.h"
#include "fit/time_zero.h"
#include "thermal/chi_square_scan.h"
#include "workspace/number_format.h"
#include "workspace/text_encoding.h"

namespace {

// Enough for the settings as typed: 2.5e-6 s reads 2.5 µs.
constexpr int kSettingDecimals = 6;

// value as typed: "0.3", "200".
std::string settingNumber(double value) { return formatFixedTrimmed(value, kSettingDecimals); }

// The distance from value to the end of an interval, when the interval has that end.
std::optional<double> distanceTo(std::optional<double> end, double value) {
  // A missing end stays missing. The absolute value makes a lower end positive too: lower 290 K
  // and value 300 K give 10 K.
  if (!end) {
    return std::nullopt;
  }
  return std::abs(*end - value);
}

std::string methodSetting(const FitOptions& options) {
  if (options.method == FitMethod::Classic) {
    return "classic: χ² über das Temperaturgitter; Minimum und Fehler aus der Parabel durch den "
           "besten Gitterpunkt und seine Nachbarn (Anstieg um 1)";
  }
  std::vector<std::string> clauses = {
      "poisson: Likelihood der Rohzählraten, T, Amplitude und Untergrund frei",
      "Fehler aus dem Profil der Devianz (Anstieg um 1)"};
  if (options.backgroundShape == BackgroundShape::Linear) {
    clauses.emplace_back("Untergrund mit Steigung");
  }
  // A free offset is fitted, so a fixed offset that is also set is not named; a fixed offset of
  // zero gets no clause.
  if (options.timeOffsetFree) {
    clauses.emplace_back("Zeitnullpunkt frei");
  } else if (options.timeOffset != 0.0) {
    clauses.push_back("Zeitnullpunkt um " + settingNumber(options.timeOffset) + " Kanäle versetzt");
  }
  return joinNotes(clauses);
}

ReportSetting backgroundSetting(const FitOptions& options) {
  const bool classic = options.method == FitMethod::Classic;
  // A range given in the options wins. Otherwise the default differs by method, and so does the
  // label: classic takes its background from these channels, while Poisson only starts from them.
  std::string channels = options.background ? "Kanal " + formatInteger(options.background->lo) +
                                                  " bis " + formatInteger(options.background->hi)
                         : classic ? "dem letzten Zehntel der Kanäle"
                                   : "dem letzten Viertel der Fitkanäle";
  return {classic ? "Untergrund aus" : "Startwert des Untergrunds aus", std::move(channels)};
}

// The classic method scans its grid; the Poisson method searches the whole
// range and uses a grid only for the curve in its pictures.
ReportSetting temperatureSetting(const FitOptions& options) {
  const TemperatureGrid grid = options.temperatureGrid();
  // The upper end is the grid's own temperature at index grid.steps, so the text shows the last
  // point the grid really has.
  const std::string gridText = settingNumber(options.gridStart) + " K bis " +
                               settingNumber(gridTemperature(grid, grid.steps)) +
                               " K in Schritten von " + settingNumber(options.gridStep) + " K (" +
                               formatInteger(options.gridSteps) + " Punkte)";
  if (options.method == FitMethod::Classic) {
    return {"Temperaturgitter", gridText};
  }
  // The search range is fixed. The grid is mentioned only when one was given, because Poisson uses
  // it just for the picture's curve.
  return {"Temperatursuche", settingNumber(kLowestTemperature) + " K bis " +
                                 settingNumber(kHighestTemperature) + " K" +
                                 (options.gridGiven ? "; Kurve im Bild auf " + gridText : "")};
}

std::string spectrumAxisSetting(SpectrumAxisKind axis) {
  // Channel breaks to the final return, which also serves any value not listed.
  switch (axis) {
    case SpectrumAxisKind::Channel:
      break;
    case SpectrumAxisKind::Time:
      return "Spektrum über der Flugzeit";
    case SpectrumAxisKind::Wavelength:
      return "Spektrum über der Wellenlänge";
    case SpectrumAxisKind::Energy:
      return "Spektrum über der Energie (logarithmisch)";
  }
  return "Spektrum über den Kanälen";
}

std::string pictureSetting(const FitOptions& options) {
  return spectrumAxisSetting(options.spectrumAxis) +
         (options.logarithmicCounts ? ", Zählwerte logarithmisch" : "");
}

ReportRow poissonRow(ReportRow row, const LikelihoodFit& fit) {
  row.temperature = fit.temperature;
  row.sigmaBelow = distanceTo(fit.temperatureInterval.lower, fit.temperature);
  row.sigmaAbove = distanceTo(fit.temperatureInterval.upper, fit.temperature);
  row.goodnessOfFitLabel = "Devianz/FG";
  row.goodnessOfFit = fit.deviance / static_cast<double>(fit.degreesOfFreedom);
  // A poor fit stays in the table but is doubted(), so the campaign mean leaves it out.
  row.poorFit = fit.probability < kPoorFitProbability;
  row.probability = fit.probability;
  // Summing every component's amplitude gives the whole flux; no sigma is kept for the sum here.
  double neutrons = 0.0;  // of every component
  for (std::size_t i = 0; i < fit.composition.components; ++i) {
    neutrons += fit.values[amplitudeParameter(i)];
  }
  row.neutrons = neutrons;
  row.background = fit.values[kBackground];
  row.backgroundSigma = fit.sigma[kBackground];
  // The offset and its sigma appear only when the offset was fitted. The sigma is the mean of both
  // sides and needs both ends: sides of 0.2 and 0.4 channels give 0.3.
  if (fit.free[kTimeOffset]) {
    row.timeZeroOffset = fit.values[kTimeOffset];
    const std::optional<double> below =
        distanceTo(fit.timeOffsetInterval.lower, fit.values[kTimeOffset]);
    const std::optional<double> above =
        distanceTo(fit.timeOffsetInterval.upper, fit.values[kTimeOffset]);
    if (below && above) {
      row.timeZeroOffsetSigma = 0.5 * (*below + *above);
    }
  }
  return row;
}

}  // namespace

// The shared fields are set before the method branches, so a file without a fit still shows its
// name, notes and run-list values. Poisson is checked first and wins if an outcome carries both
// fits.
ReportRow reportRow(const FileOutcome& outcome) {
  ReportRow row;
  row.file = printableText(outcome.file);
  row.notes = resultNotes(outcome);
  row.warned = !outcome.warnings.empty();
  row.setTemperature = outcome.facts.setTemperature;
  row.time = outcome.facts.time;
  row.timeOrigin = outcome.facts.timeOrigin;
  for (const ListCell& cell : outcome.facts.otherColumns) {
    row.otherColumns.push_back({printableText(cell.column), printableText(cell.value)});
  }
  row.instrument = outcome.instrument;
  row.timeZero = fittedTimeZero(outcome);
  row.fluxPerMonitor = thermalFluxPerMonitor(outcome);
  if (outcome.picture) {
    row.picture = outcome.picture->filename().string();
  }
  if (outcome.poisson) {
    return poissonRow(std::move(row), outcome.poisson->result);
  }
  if (!outcome.classic) {
    // The reason may quote a word of the file.
    row.failure = printableText(outcome.error);
    return row;
  }
  const ClassicFit& fit = *outcome.classic;
  row.background = fit.backgroundMean;
  row.backgroundSigma = fit.backgroundSigma;
  row.goodnessOfFitLabel = "χ²/FG";
  // Without a minimum the row keeps its background and label but has no temperature or goodness of
  // fit.
  if (fit.minimum.place == MinimumPlace::None) {
    return row;
  }
  row.temperature = fit.minimum.temperature;
  // Each sigma is set only for a side the chi-square curve reaches.
  if (fit.minimum.lower.reached) {
    row.sigmaBelow = sigmaBelow(fit.minimum);
  }
  if (fit.minimum.upper.reached) {
    row.sigmaAbove = sigmaAbove(fit.minimum);
  }
  row.goodnessOfFit = fit.chiSquarePerDegree;
  return row;
}

std::vector<ReportSetting> reportSettings(const FitOptions& options) {
  // The list's order is the order of the lines on the page.
  std::vector<ReportSetting> settings = {
      {"Methode", methodSetting(options)},
      {"Zeitnull", options.timeZero
                       ? settingNumber(*options.timeZero * kMicrosecondsPerSecond) +
                             " µs nach dem Beginn von Kanal 0"
                       : "Mitte des Kanals floor(" + settingNumber(kZeroOffsetPeriods) +
                             " / Chopperfrequenz / dwelltime)"},
      {"Flugstrecke", settingNumber(options.flightPath) + " m"},
      {"Chopperfrequenz", settingNumber(options.chopperFrequency) + " Hz"},
      {"dwelltime (Kanalbreite)",
       settingNumber(options.dwellTime * kMicrosecondsPerSecond) + " µs"},
      {"Kanäle", options.channelCount ? formatInteger(*options.channelCount)
                                      : "alle Zahlen der Datei nach Kanal 0"},
      backgroundSetting(options),
      {"Letzter Fitkanal", options.fitEndChannel ? formatInteger(*options.fitEndChannel)
                                                 : "der letzte aufbereitete Kanal"},
      temperatureSetting(options),
      {"Bilder", pictureSetting(options)},
  };
  if (options.runList) {
    // Index 1 puts the run list right after the method.
    settings.insert(settings.begin() + 1,
                    {"Laufliste", printableText(*options.runList) +
                                      ": ihre Spalten gelten je Datei, die Werte hier, wo sie "
                                      "keine nennt"});
  }
  // These lines come after "Bilder" and appear only when the option is set.
  if (options.fitStartChannel) {
    settings.push_back({"Erster Fitkanal", formatInteger(*options.fitStartChannel)});
  }
  if (options.tableDirectory) {
    settings.push_back({"Tabellen (-o)", printableText(*options.tableDirectory)});
  }
  if (options.plotDirectory) {
    settings.push_back({"Bilder auch in (-p)", printableText(*options.plotDirectory)});
  }
  return settings;
}

std::vector<ReportSetting> provenanceSettings(const RunProvenance& run) {
  return {{"Programm", run.program},
          {"Gestartet", run.date},
          {"Aufruf", printableText(run.commandLine)}};
}
