/*
 * Runs the classic method for one spectrum: background preparation with the time zero, a check of
 * the fitted channels, a chi-square scan over the temperature grid, the search for its minimum
 * and, if asked for, the tables and the picture. Prepared carries the prepared spectrum through
 * scan, findMinimum and writeOutputs. Scan keeps index 0 of its chi-square unused, so findMinimum
 * drops that entry before pairing values with temperatures. Each refusal returns early as a failed
 * outcome with its German reason, before any scanning or writing.
 */
#include "fit/classic/classic_fit.h"

#include <algorithm>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "fit/classic/classic_plot.h"
#include "fit/fitted_channels.h"
#include "fit/output_files.h"
#include "fit/output_names.h"
#include "fit/time_zero.h"
#include "spectrum/spectrum_preparation.h"
#include "spectrum/spectrum_status_text.h"
#include "spectrum/spectrum_table.h"
#include "thermal/chi_square_curve.h"
#include "thermal/chi_square_scan.h"
#include "thermal/model_status_text.h"
#include "thermal/scan_engine.h"
#include "thermal/scan_findings_text.h"
#include "thermal/thermal_model.h"
#include "workspace/number_format.h"
#include "workspace/text_encoding.h"
#include "workspace/workspace.h"

namespace {

// The share of the channels that the default background range takes.
constexpr std::int32_t kBackgroundShareDivisor = 10;

// The spectrum after entry 2.
struct Prepared {
  BackgroundRange background;
  PreparedSpectrum spectrum;
  std::int32_t channels;  // channelCount after the cut
};

// Entry 2 with the background range of the options, or the German reason it
// was refused.
std::variant<Prepared, std::string> prepare(const SpectrumReading& reading,
                                            const FitOptions& options) {
  // The reading holds channel 0 first, so 1025 numbers give channels 1 .. 1024.
  const auto channelCount = static_cast<std::int32_t>(reading.counts.size() - 1);
  const BackgroundRange background =
      options.background.value_or(defaultBackgroundRange(channelCount));
  // The classic model's channels have no width: time zero is the centre of
  // the channel holding it, whatever its place within.
  PreparationOutcome preparation =
      prepareCountsAt(reading.counts, reading.errors, channelCount, false, background,
                      locateTimeZero(options, channelCount).channelZero);
  // An empty text means the preparation was accepted; any other text is the refusal, returned
  // unchanged.
  if (std::string problem = preparationRefusalText(preparation, background, channelCount,
                                                   channelCount, MessageForm::Clause);
      !problem.empty()) {
    return problem;
  }
  // Counts only the channels after time zero: 1024 channels with channelZero 100 leave 924.
  const std::int32_t channels = channelCount - preparation.spectrum.channelZero;
  return Prepared{background, std::move(preparation.spectrum), channels};
}

// The chi-square of entry 6, one value per grid temperature (index 0 unused,
// as the scan stores it), and what the scan found on the way.
struct Scan {
  std::vector<float> chiSquare;
  ScanFindings findings;
};

Scan scan(const Prepared& prepared, std::int32_t fitEndChannel, const FitOptions& options,
          unsigned scanThreads) {
  const TemperatureGrid grid = options.temperatureGrid();
  // Entries 1 .. grid.steps receive the scan's values; findMinimum reads exactly those and skips
  // entry 0.
  Scan result{std::vector<float>(arrayEntries(grid.steps), 0.0F), {}};
  // Work space the scan needs for the model over channels up to fitEndChannel.
  std::vector<float> scratch(arrayEntries(fitEndChannel), 0.0F);
  result.findings = scanChiSquareWith({.threads = scanThreads}, prepared.spectrum.counts,
                                      prepared.spectrum.errors, fitEndChannel, options.instrument(),
                                      grid, scratch, result.chiSquare);
  return result;
}

// The fit as the minimum of the curve shows it.
ClassicFit findMinimum(const Prepared& prepared, std::int32_t fitEndChannel, const Scan& scanned,
                       const FitOptions& options) {
  const TemperatureGrid grid = options.temperatureGrid();
  ClassicFit fit;
  // Adds the cut back, giving the channel count of the reading before preparation.
  fit.channelCount = prepared.channels + prepared.spectrum.channelZero;
  fit.background = prepared.background;
  fit.backgroundMean = prepared.spectrum.backgroundMean;
  fit.backgroundSigma = prepared.spectrum.backgroundSigma;
  fit.channelZero = prepared.spectrum.channelZero;
  fit.fitEndChannel = fitEndChannel;
  for (std::int32_t k = 1; k <= grid.steps; ++k) {
    fit.temperatures.push_back(gridTemperature(grid, k));
  }
  // Drops the unused entry 0, so fit.chiSquare[k - 1] belongs to temperatures[k - 1], which is
  // grid point k.
  fit.chiSquare.assign(scanned.chiSquare.begin() + 1, scanned.chiSquare.end());
  fit.undefinedGridPoints = scanned.findings.unsoundTemperatures;
  fit.minimum = findChiSquareMinimum(fit.temperatures, fit.chiSquare);
  fit.degreesOfFreedom = degreesOfFreedom(fitEndChannel);
  // Uses the refined minimum rather than the best grid value, and stays empty when there is no
  // degree of freedom.
  fit.chiSquarePerDegree = chiSquarePerDegree(fit.minimum.minimumChiSquare, fit.degreesOfFreedom);
  return fit;
}

// The tables of entries 3, 7 and 8 and the picture.
void writeOutputs(const FitOptions& options, const std::string& name, const Prepared& prepared,
                  const ClassicFit& fit, std::span<const float> chiSquare, FileOutcome& outcome) {
  // The model of entry 8 at the fitted temperature, as the user would type it
  // there, over the fitted channels.
  const auto fittedTemperature = static_cast<float>(fit.minimum.temperature);
  std::vector<float> model(arrayEntries(fit.fitEndChannel), 0.0F);
  const ModelStatus status =
      computeThermalModel(model, fit.fitEndChannel, fittedTemperature, options.instrument());
  // Without a model, no table or picture is written for this file, but the fit itself is still
  // returned by fitClassic.
  if (status != ModelStatus::Ok) {
    outcome.writeFailures.push_back("kein Modell bei T = " + formatFixed(fittedTemperature, 1) +
                                    " K: " + std::string(modelStatusReason(status)));
    return;
  }

  if (options.tableDirectory) {
    const std::string& directory = *options.tableDirectory;
    // Each table goes through writeTableFile, which reports its own failures into outcome, so one
    // failed table does not stop the others.
    writeTableFile(tablePath(directory, name, kSpectrumTable), outcome, [&](DataFileWriter& file) {
      writeSpectrumTable(file, prepared.spectrum.counts, prepared.spectrum.errors,
                         prepared.channels);
    });
    writeTableFile(tablePath(directory, name, kChiSquareTable), outcome, [&](DataFileWriter& file) {
      writeChiSquareCurve(file, options.temperatureGrid(), chiSquare);
    });
    writeTableFile(tablePath(directory, name, kModelTable), outcome, [&](DataFileWriter& file) {
      // The model table has no error column, hence the empty error span.
      writeSpectrumTable(file, model, {}, fit.fitEndChannel);
    });
  }

  if (const auto& directory = options.pictureDirectory()) {
    // The title is kept in a named string that outlives plot, because the plot only views the text
    // and does not own it.
    const std::string title = printableText(name);  // the plot only views it
    ClassicPlotInput plot;
    plot.title = title;
    plot.counts = prepared.spectrum.counts;
    plot.errors = prepared.spectrum.errors;
    plot.model = model;
    plot.fitEndChannel = fit.fitEndChannel;
    plot.channelZero = fit.channelZero;
    plot.axis = options.spectrumAxis;
    plot.dwellTime = options.dwellTime;
    plot.flightPath = options.flightPath;
    plot.logarithmicCounts = options.logarithmicCounts;
    plot.temperatures = fit.temperatures;
    plot.chiSquare = fit.chiSquare;
    plot.minimum = fit.minimum;
    writePictureFile(picturePath(*directory, name), renderClassicPlot(plot), outcome);
  }
}

}  // namespace

BackgroundRange defaultBackgroundRange(std::int32_t channelCount) {
  // For 1024 channels the width is 102, giving channels 923 .. 1024; below 10 channels the width
  // is 1, only the last channel.
  const std::int32_t width = std::max(1, channelCount / kBackgroundShareDivisor);
  return {channelCount - width + 1, channelCount};
}

FileOutcome fitClassic(const std::string& name, const SpectrumReading& reading,
                       const FitOptions& options, unsigned scanThreads) {
  // Entry 2.
  std::variant<Prepared, std::string> preparation = prepare(reading, options);
  if (auto* problem = std::get_if<std::string>(&preparation)) {
    return failedOutcome(name, std::move(*problem));
  }
  const Prepared& prepared = std::get<Prepared>(preparation);

  // Entry 6.
  const std::int32_t fitEndChannel = options.fitEndChannel.value_or(prepared.channels);
  // The range is checked before scanning, so that a fit end beyond the prepared channels is
  // refused instead of being scanned.
  if (std::string problem =
          fittedChannelsProblem(prepared.spectrum.channelZero, prepared.channels, 1, fitEndChannel);
      !problem.empty()) {
    return failedOutcome(name, std::move(problem));
  }
  const Scan scanned = scan(prepared, fitEndChannel, options, scanThreads);

  // The minimum.
  ClassicFit fit = findMinimum(prepared, fitEndChannel, scanned, options);
  // None means no grid point holds a finite chi-square; the reason is then built from what the
  // scan found.
  if (fit.minimum.place == MinimumPlace::None) {
    return failedOutcome(
        name, scanFindingsText(scanned.findings, options.gridSteps, MessageForm::Clause));
  }

  FileOutcome outcome;
  outcome.file = name;
  // Skips writing entirely when neither tables nor a picture were asked for.
  if (options.tableDirectory || options.pictureDirectory()) {
    // Passes the raw scan values with their unused entry 0, the layout the chi-square curve writer
    // is given here.
    writeOutputs(options, name, prepared, fit, scanned.chiSquare, outcome);
  }
  // Moved in last, because writeOutputs still reads fit.
  outcome.classic = std::move(fit);
  return outcome;
}
