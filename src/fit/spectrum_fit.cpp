#include "fit/spectrum_fit.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <limits>
#include <span>
#include <vector>

#include "fit/output_files.h"
#include "fit/poisson_fit.h"
#include "fit/svg_plot.h"
#include "spectrum/spectrum_preparation.h"
#include "spectrum/spectrum_reading.h"
#include "spectrum/spectrum_status_text.h"
#include "spectrum/spectrum_table.h"
#include "thermal/chi_square_curve.h"
#include "thermal/chi_square_scan.h"
#include "thermal/model_status_text.h"
#include "thermal/scan_engine.h"
#include "thermal/scan_findings_text.h"
#include "thermal/thermal_model.h"
#include "workspace/data_files.h"
#include "workspace/number_format.h"
#include "workspace/workspace.h"

namespace {

// The share of the channels that the default background range takes.
constexpr std::int32_t kBackgroundShareDivisor = 10;

// Why the loaded numbers cannot be a spectrum, or "" when they can.
std::string readingProblem(const SpectrumReading& reading, const FitOptions& options) {
  if (std::string problem = readingEndText(reading, options.channelCount, MessageForm::Clause);
      !problem.empty()) {
    return problem;
  }
  if (!options.channelCount && reading.counts.size() < 2) {
    return "zu wenige Zahlen (gelesen: " +
           formatInteger(static_cast<std::int64_t>(reading.counts.size())) +
           ", nötig: mindestens 2 für Kanal 0 und einen Kanal)";
  }
  // The likelihood method names each count it cannot take itself.
  if (reading.negativeNumbers > 0 && options.method == FitMethod::Classic) {
    return "negative Zählwerte (Anzahl: " +
           formatInteger(static_cast<std::int64_t>(reading.negativeNumbers)) +
           "), deren Fehler, die Wurzel, nicht bestimmt ist";
  }
  return {};
}

struct Prepared {
  PreparedSpectrum spectrum;
  std::int32_t channels;  // channelCount after the cut
};

void writeOutputs(const FitOptions& options, const std::string& path, const Prepared& prepared,
                  const SpectrumFit& fit, const TemperatureGrid& grid,
                  std::span<const float> chiSquare, FileOutcome& outcome) {
  // The model of entry 8 at the fitted temperature, as the user would type it
  // there, over the fitted channels.
  const InstrumentSettings instrument{.flightPath = options.flightPath,
                                      .dwellTime = options.dwellTime};
  const auto fittedTemperature = static_cast<float>(fit.minimum.temperature);
  std::vector<float> model(arrayEntries(fit.fitEndChannel), 0.0F);
  const ModelStatus status =
      computeThermalModel(model, fit.fitEndChannel, fittedTemperature, instrument);
  if (status != ModelStatus::Ok) {
    outcome.writeFailures.push_back("kein Modell bei T = " + formatFixed(fittedTemperature, 1) +
                                    " K: " + std::string(modelStatusReason(status)));
    return;
  }

  const std::string stem = outputStem(path);
  if (options.tableDirectory) {
    const std::filesystem::path directory(*options.tableDirectory);
    writeTableFile(directory / (stem + "-spektrum.dat"), outcome, [&](DataFileWriter& file) {
      writeSpectrumTable(file, prepared.spectrum.counts, prepared.spectrum.errors,
                         prepared.channels);
    });
    writeTableFile(directory / (stem + "-chi2.dat"), outcome,
                   [&](DataFileWriter& file) { writeChiSquareCurve(file, grid, chiSquare); });
    writeTableFile(directory / (stem + "-modell.dat"), outcome, [&](DataFileWriter& file) {
      writeSpectrumTable(file, model, {}, fit.fitEndChannel);
    });
  }

  if (options.plotDirectory) {
    FitPlotInput plot;
    plot.title = path;
    plot.counts = prepared.spectrum.counts;
    plot.errors = prepared.spectrum.errors;
    plot.model = model;
    plot.fitEndChannel = fit.fitEndChannel;
    if (options.timeAxis) {
      plot.dwellTime = options.dwellTime;
    }
    plot.temperatures = fit.temperatures;
    plot.chiSquare = fit.chiSquare;
    plot.minimum = fit.minimum;
    writeDocumentFile(std::filesystem::path(*options.plotDirectory) / pictureFileName(path),
                      renderFitPlot(plot), outcome);
  }
}

}  // namespace

BackgroundRange defaultBackgroundRange(std::int32_t channelCount) {
  const std::int32_t width = std::max(1, channelCount / kBackgroundShareDivisor);
  return {channelCount - width + 1, channelCount};
}

std::string outputStem(const std::string& path) {
  return std::filesystem::path(path).stem().string();
}

std::string pictureFileName(const std::string& path) { return outputStem(path) + ".svg"; }

FileOutcome fitSpectrumFile(const std::string& path, const FitOptions& options,
                            unsigned scanThreads) {
  FileOutcome outcome;
  outcome.file = path;

  // Entry 1: the numbers of the file, channel 0 first.
  SpectrumReading reading;
  {
    TextModeFile file;
    if (!file.open(path)) {
      outcome.error = "Datei existiert nicht oder ist nicht lesbar";
      return outcome;
    }
    const std::size_t wanted = options.channelCount
                                   ? static_cast<std::size_t>(*options.channelCount) + 1
                                   : std::numeric_limits<std::size_t>::max();
    reading = readSpectrumNumbers(file, wanted);
    // Numbers that stop at a read error would look like the end of the data.
    if (file.readFailed()) {
      outcome.error = "die Datei konnte nicht vollständig gelesen werden";
      return outcome;
    }
  }
  return fitSpectrumNumbers(path, reading, options, scanThreads);
}

FileOutcome fitSpectrumNumbers(const std::string& path, const SpectrumReading& reading,
                               const FitOptions& options, unsigned scanThreads) {
  FileOutcome outcome;
  outcome.file = path;
  if (std::string problem = readingProblem(reading, options); !problem.empty()) {
    outcome.error = std::move(problem);
    return outcome;
  }
  if (options.method == FitMethod::Poisson) {
    return fitCountsByLikelihood(path, reading.counts, options);
  }
  const auto channelCount = static_cast<std::int32_t>(reading.counts.size() - 1);

  // Entry 2.
  const BackgroundRange background =
      options.background.value_or(defaultBackgroundRange(channelCount));
  PreparationOutcome preparation =
      prepareCounts(reading.counts, reading.errors, channelCount, false, background,
                    options.chopperFrequency, options.dwellTime);
  if (std::string problem = preparationRefusalText(preparation, background, channelCount,
                                                   channelCount, MessageForm::Clause);
      !problem.empty()) {
    outcome.error = std::move(problem);
    return outcome;
  }
  const std::int32_t preparedChannels = channelCount - preparation.spectrum.channelZero;
  const Prepared prepared{std::move(preparation.spectrum), preparedChannels};
  if (prepared.channels < 1) {
    outcome.error = "nach dem Abschneiden von " + formatInteger(prepared.spectrum.channelZero) +
                    " Kanälen vor dem Kanal 0 bleibt kein Kanal";
    return outcome;
  }

  // Entry 6.
  const std::int32_t fitEndChannel = options.fitEndChannel.value_or(prepared.channels);
  if (fitEndChannel > prepared.channels) {
    outcome.error = "der letzte Fitkanal " + formatInteger(fitEndChannel) +
                    " liegt hinter dem letzten aufbereiteten Kanal " +
                    formatInteger(prepared.channels);
    return outcome;
  }
  const TemperatureGrid grid{
      .start = options.gridStart, .step = options.gridStep, .steps = options.gridSteps};
  const InstrumentSettings instrument{.flightPath = options.flightPath,
                                      .dwellTime = options.dwellTime};
  std::vector<float> chiSquare(arrayEntries(grid.steps), 0.0F);
  std::vector<float> scratch(arrayEntries(fitEndChannel), 0.0F);
  const ScanFindings findings = scanChiSquareWith(
      {.threads = scanThreads}, prepared.spectrum.counts, prepared.spectrum.errors, fitEndChannel,
      instrument, grid, scratch, chiSquare);

  // The minimum.
  SpectrumFit fit;
  fit.channelCount = channelCount;
  fit.background = background;
  fit.backgroundMean = prepared.spectrum.backgroundMean;
  fit.backgroundSigma = prepared.spectrum.backgroundSigma;
  fit.channelZero = prepared.spectrum.channelZero;
  fit.fitEndChannel = fitEndChannel;
  for (std::int32_t k = 1; k <= grid.steps; ++k) {
    fit.temperatures.push_back(gridTemperature(grid, k));
  }
  fit.chiSquare.assign(chiSquare.begin() + 1, chiSquare.end());
  fit.undefinedGridPoints = findings.unsoundTemperatures;
  fit.minimum = findChiSquareMinimum(fit.temperatures, fit.chiSquare);
  if (fit.minimum.place == MinimumPlace::None) {
    outcome.error = scanFindingsText(findings, grid.steps, MessageForm::Clause);
    return outcome;
  }
  fit.degreesOfFreedom = degreesOfFreedom(fitEndChannel);
  fit.chiSquarePerDegree = chiSquarePerDegree(fit.minimum.minimumChiSquare, fit.degreesOfFreedom);

  if (options.tableDirectory || options.plotDirectory) {
    writeOutputs(options, path, prepared, fit, grid, chiSquare, outcome);
  }
  outcome.fit = std::move(fit);
  return outcome;
}
