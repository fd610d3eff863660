/*
 * Turns one file's fit outcome into a row of the report, and the fit options into labelled German
 * settings for the report. reportRow fills the row step by step and stops early: a failed file
 * keeps only its name, notes and error, and a fit without a minimum keeps its picture and
 * background but no temperature. reportSettings builds a fixed list and appends the output
 * directories only where they are set. settingNumber trims trailing zeros so each setting reads as
 * typed.
 */
#include "fit/report_rows.h"

#include "fit/minimum_text.h"
#include "fit/result_output.h"
#include "fit/spectrum_fit.h"
#include "thermal/chi_square_scan.h"
#include "workspace/number_format.h"

namespace {

constexpr double kMicrosecondsPerSecond = 1e6;
// Enough for the settings as typed: 2.5e-6 s reads 2.5 µs.
constexpr int kSettingDecimals = 6;

// value with at most kSettingDecimals decimals and no trailing zeros: "0.3", "200".
std::string settingNumber(double value) {
  // Trimming relies on the fixed decimals: 0.3 gives "0.300000", then "0.3"; 200 gives
  // "200.000000", then "200.", and the lone point goes; 0 ends as "0".
  std::string text = formatFixed(value, kSettingDecimals);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') {
    text.pop_back();
  }
  return text;
}

}  // namespace

ReportRow reportRow(const FileOutcome& outcome) {
  ReportRow row;
  row.file = outcome.file;
  row.notes = resultNotes(outcome);
  // A failed file gets no picture name or numbers; its error becomes the row's failure.
  if (!outcome.fit) {
    row.failure = outcome.error;
    return row;
  }
  const SpectrumFit& fit = *outcome.fit;
  row.picture = pictureFileName(outcome.file);
  row.background = fit.backgroundMean;
  row.backgroundSigma = fit.backgroundSigma;
  row.goodnessOfFitLabel = "χ²/FG";
  // Without a minimum, temperature, both sigmas and goodness of fit stay unset.
  if (fit.minimum.place == MinimumPlace::None) {
    return row;
  }
  row.temperature = fit.minimum.temperature;
  // Each sigma is set only on a side where chi² rose by 1; an unreached side stays empty.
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
  // The grid lets gridTemperature give the upper end shown, at index steps.
  const TemperatureGrid grid{
      .start = options.gridStart, .step = options.gridStep, .steps = options.gridSteps};
  std::vector<ReportSetting> settings = {
      {"Methode",
       "χ² über das Temperaturgitter; Minimum und Fehler aus der Parabel durch den besten "
       "Gitterpunkt und seine Nachbarn (Anstieg um 1)"},
      {"Flugstrecke", settingNumber(options.flightPath) + " m"},
      {"Chopperfrequenz", settingNumber(options.chopperFrequency) + " Hz"},
      {"dwelltime (Kanalbreite)",
       settingNumber(options.dwellTime * kMicrosecondsPerSecond) + " µs"},
      {"Kanäle", options.channelCount ? formatInteger(*options.channelCount)
                                      : "alle Zahlen der Datei nach Kanal 0"},
      {"Untergrund aus", options.background ? "Kanal " + formatInteger(options.background->lo) +
                                                  " bis " + formatInteger(options.background->hi)
                                            : "dem letzten Zehntel der Kanäle"},
      {"Letzter Fitkanal", options.fitEndChannel ? formatInteger(*options.fitEndChannel)
                                                 : "der letzte aufbereitete Kanal"},
      {"Temperaturgitter", settingNumber(options.gridStart) + " K bis " +
                               settingNumber(gridTemperature(grid, grid.steps)) +
                               " K in Schritten von " + settingNumber(options.gridStep) + " K (" +
                               formatInteger(options.gridSteps) + " Punkte)"},
      {"Bilder", options.timeAxis ? "Spektrum über der Flugzeit" : "Spektrum über den Kanälen"},
  };
  // Optional settings follow the fixed ones, so those keep their order.
  if (options.tableDirectory) {
    settings.push_back({"Tabellen (-o)", *options.tableDirectory});
  }
  if (options.plotDirectory) {
    settings.push_back({"Bilder auch in (-p)", *options.plotDirectory});
  }
  return settings;
}
