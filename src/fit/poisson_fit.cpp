/*
 * Fits one spectrum of counts by Poisson likelihood. fitCountsByLikelihood finds channel zero,
 * checks the fit end and the background range, and rejects any used number that is not a finite
 * integer of at least 0. It then runs fitThermalSpectrum on the channels after channel zero and
 * turns a status other than Ok into a German reason through statusProblem. Each refusal returns at
 * once without a fit. Only after a successful fit does writeOutputs evaluate the model at the
 * fitted values, build the profile-deviance curve over curveTemperatures, and write tables and the
 * SVG into the directories that were given.
 */
#include "fit/poisson_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "fit/likelihood_plot.h"
#include "fit/output_files.h"
#include "fit/spectrum_fit.h"
#include "spectrum/spectrum_preparation.h"
#include "spectrum/spectrum_status_text.h"
#include "spectrum/spectrum_table.h"
#include "thermal/chi_square_scan.h"
#include "workspace/message_form.h"
#include "workspace/number_format.h"

namespace {

// Points of the profile-deviance curve when no grid was typed, and how many
// standard deviations it reaches either side (a rise of about 16).
constexpr int kCurvePoints = 81;
constexpr double kCurveHalfWidthSigmas = 4.0;
constexpr double kCurveFallbackShare = 0.05;  // of T, where no interval side is known

constexpr std::string_view kCountsOnly =
    "; die Likelihood-Methode braucht Zählwerte (ganze Zahlen ab 0), für skalierte Daten "
    "--method classic";

// A number as read, without the zeros that six decimals would add.
std::string numberAsRead(float number) {
  // The six decimals are trimmed of trailing zeros and then of a bare point, e.g. 3.500000 becomes
  // 3.5 and 12.000000 becomes 12. Text for a value that is not finite is left as formatFixed
  // writes it.
  std::string text = formatFixed(number, 6);
  if (std::isfinite(number)) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') {
      text.pop_back();
    }
  }
  return text;
}

// Why channel's number cannot be a count, or "".
std::string countProblem(std::size_t channel, float number) {
  const std::string where = "Kanal " + formatInteger(static_cast<std::int64_t>(channel)) +
                            " enthält " + numberAsRead(number);
  // This check must come first. Infinity equals its own floor and is not negative, so the later
  // checks would pass it as a count, and NaN would be reported as not an integer.
  if (!std::isfinite(number)) {
    return where + ", keine endliche Zahl";
  }
  if (number < 0.0F) {
    return where + ", einen negativen Wert" + std::string(kCountsOnly);
  }
  // A value such as 2.5 differs from its floor of 2 and is refused.
  if (number != std::floor(number)) {
    return where + ", keine ganze Zahl" + std::string(kCountsOnly);
  }
  // The empty string means the number is a valid count.
  return {};
}

// Ok gives the empty string. TemperatureOutsideSearch breaks out of the switch to the final
// return, as would any value the cases do not list.
std::string statusProblem(LikelihoodStatus status, std::size_t channels) {
  switch (status) {
    case LikelihoodStatus::Ok:
      return {};
    case LikelihoodStatus::TooFewChannels:
      return "zu wenige Fitkanäle (" + formatInteger(static_cast<std::int64_t>(channels)) +
             ") für die freien Parameter";
    case LikelihoodStatus::NoSignal:
      return "kein Signal: der Fluss hebt sich nicht vom Untergrund ab";
    case LikelihoodStatus::NotConverged:
      return "der Fit konvergiert nicht";
    case LikelihoodStatus::TemperatureOutsideSearch:
      break;
  }
  return "die Temperatur liegt außerhalb des Suchbereichs " + formatFixed(kLowestTemperature, 0) +
         " K bis " + formatFixed(kHighestTemperature, 0) + " K";
}

// The temperatures of the picture's curve: the typed grid, or a range around
// the minimum that the interval scales.
std::vector<double> curveTemperatures(const FitOptions& options, const LikelihoodFit& fit) {
  std::vector<double> temperatures;
  // The typed grid gives the points k = 1 .. steps, so gridTemperature is never asked for k = 0.
  if (options.gridGiven) {
    const TemperatureGrid grid{
        .start = options.gridStart, .step = options.gridStep, .steps = options.gridSteps};
    for (std::int32_t k = 1; k <= grid.steps; ++k) {
      temperatures.push_back(gridTemperature(grid, k));
    }
    return temperatures;
  }
  const ProfileInterval& interval = fit.temperatureInterval;
  // sigma is the larger of the fitted temperature's distances to the known ends of its interval.
  double sigma = 0.0;
  if (interval.lower) {
    sigma = std::max(sigma, fit.temperature - *interval.lower);
  }
  if (interval.upper) {
    sigma = std::max(sigma, *interval.upper - fit.temperature);
  }
  // The negated test also catches NaN. The fallback is 5 % of T, e.g. 15 K at T = 300 K.
  if (!(sigma > 0.0)) {
    sigma = kCurveFallbackShare * fit.temperature;
  }
  // Example: T = 300 K with interval 290 .. 315 K gives sigma 15 K. The range is low = 240 and
  // high = 360, as long as the search limits and 0.2·T = 60 allow it, and the 81 points are then
  // 1.5 K apart.
  const double low = std::max(fit.temperature - kCurveHalfWidthSigmas * sigma,
                              std::max(kLowestTemperature, 0.2 * fit.temperature));
  const double high =
      std::min(fit.temperature + kCurveHalfWidthSigmas * sigma, kHighestTemperature);
  for (int point = 0; point < kCurvePoints; ++point) {
    // The product is a double, so there is no integer division. Point 0 lies exactly on low and
    // point 80 exactly on high.
    temperatures.push_back(low + (high - low) * point / (kCurvePoints - 1));
  }
  return temperatures;
}

void writeOutputs(const FitOptions& options, const std::string& path,
                  std::span<const float> numbers, std::span<const double> counts,
                  const SpectrumData& data, const LikelihoodSpectrumFit& fit,
                  FileOutcome& outcome) {
  // The model is evaluated once at the fitted values. Its means feed both the table and the
  // picture, and its fractions feed only the picture.
  ModelEvaluation model(data);
  model.evaluate(fit.result.values, {}, false);
  const std::vector<double> means(model.means().begin(), model.means().end());
  const std::vector<double> temperatures = curveTemperatures(options, fit.result);
  // The curve holds one deviance value per temperature, and the two are written side by side in
  // -devianz.dat.
  const std::vector<double> curve = profileDevianceCurve(data, fit.result, temperatures);
  const std::string stem = outputStem(path);

  if (options.tableDirectory) {
    const std::filesystem::path directory(*options.tableDirectory);
    // Indexed by channel after time zero, as the table writer wants them.
    std::vector<float> fittedCounts(counts.size() + 1, 0.0F);
    // These arrays are one longer than counts, and index 0 stays zero. counts[k], the k+1-th
    // channel after channel zero, goes to index k+1.
    std::vector<float> countErrors(counts.size() + 1, 0.0F);
    std::vector<float> fittedMeans(counts.size() + 1, 0.0F);
    for (std::size_t k = 0; k < counts.size(); ++k) {
      fittedCounts[k + 1] = static_cast<float>(counts[k]);
      // The error is the Poisson standard deviation, the square root of the count, so a count of 0
      // gets 0.
      countErrors[k + 1] = static_cast<float>(std::sqrt(counts[k]));
      fittedMeans[k + 1] = static_cast<float>(means[k]);
    }
    writeTableFile(directory / (stem + "-spektrum.dat"), outcome, [&](DataFileWriter& file) {
      writeSpectrumTable(file, fittedCounts, countErrors, fit.fitEndChannel);
    });
    writeTableFile(directory / (stem + "-modell.dat"), outcome, [&](DataFileWriter& file) {
      // The model table is written without an error column.
      writeSpectrumTable(file, fittedMeans, {}, fit.fitEndChannel);
    });
    writeTableFile(directory / (stem + "-devianz.dat"), outcome, [&](DataFileWriter& file) {
      for (std::size_t point = 0; point < temperatures.size(); ++point) {
        file.writeReal(temperatures[point]);
        file.writeColumnGap();
        file.writeReal(curve[point]);
        file.endLine();
      }
    });
  }

  if (options.plotDirectory) {
    // The picture gets every number read, including the channels before channel zero, which it
    // greys.
    std::vector<double> allCounts(numbers.begin(), numbers.end());
    LikelihoodPlotInput plot;
    plot.title = path;
    plot.counts = allCounts;
    plot.channelZero = fit.channelZero;
    plot.fitEndChannel = fit.fitEndChannel;
    plot.means = means;
    plot.fractions = model.fractions();
    // Without timeAxis, dwellTime keeps the default of the plot input.
    if (options.timeAxis) {
      plot.dwellTime = options.dwellTime;
    }
    plot.curveTemperatures = temperatures;
    plot.curveDeviance = curve;
    plot.fit = &fit.result;
    writeDocumentFile(std::filesystem::path(*options.plotDirectory) / (stem + ".svg"),
                      renderLikelihoodPlot(plot), outcome);
  }
}

}  // namespace

FileOutcome fitCountsByLikelihood(const std::string& path, std::span<const float> numbers,
                                  const FitOptions& options) {
  FileOutcome outcome;
  outcome.file = path;
  // channelCount counts the channels after channel 0.
  const auto channelCount = static_cast<std::int32_t>(numbers.size() - 1);

  const ChannelZero channelZero =
      computeChannelZero(options.chopperFrequency, options.dwellTime, channelCount);
  // The refusal text is given the channel-zero value for its wording and no background range.
  if (channelZero.refusal != PreparationRefusal::None) {
    PreparationOutcome refused;
    refused.refusal = channelZero.refusal;
    refused.spectrum.channelZero = channelZero.value;
    outcome.error =
        preparationRefusalText(refused, {}, channelCount, channelCount, MessageForm::Clause);
    return outcome;
  }
  // Example: 1000 channels with channelZero 40 leave 960 channels to fit.
  const std::int32_t afterCut = channelCount - channelZero.value;
  if (afterCut < 1) {
    outcome.error = "nach dem Abschneiden von " + formatInteger(channelZero.value) +
                    " Kanälen vor dem Kanal 0 bleibt kein Kanal";
    return outcome;
  }
  // Without a typed end, the fit runs to the last channel left after the cut.
  const std::int32_t fitEndChannel = options.fitEndChannel.value_or(afterCut);
  if (fitEndChannel > afterCut) {
    outcome.error = "der letzte Fitkanal " + formatInteger(fitEndChannel) +
                    " liegt hinter dem letzten aufbereiteten Kanal " + formatInteger(afterCut);
    return outcome;
  }
  std::optional<double> backgroundStart;
  if (options.background) {
    const BackgroundRange range = *options.background;
    // Only hi is checked against channelCount, which keeps numbers[hi] inside the read numbers.
    if (range.hi > channelCount) {
      PreparationOutcome refused;
      refused.refusal = PreparationRefusal::RangeOutsideChannels;
      outcome.error =
          preparationRefusalText(refused, range, channelCount, channelCount, MessageForm::Clause);
      return outcome;
    }
    double sum = 0.0;
    for (std::int32_t j = range.lo; j <= range.hi; ++j) {
      sum += numbers[static_cast<std::size_t>(j)];
    }
    // The start value is the mean over lo .. hi inclusive, e.g. channels 10 .. 19 summing to 50
    // give 5.0. The loop below still refuses the file if one of those numbers is not a count.
    backgroundStart = sum / (range.hi - range.lo + 1);
  }

  // Every number the fit or the background start uses must be a count.
  std::vector<double> counts(static_cast<std::size_t>(fitEndChannel));
  // Only fitted or background channels are checked, so the other channels may hold any number.
  // With channelZero 40 and fitEndChannel 960, file channels 41 .. 1000 are fitted and stored at
  // counts[0 .. 959].
  for (std::size_t channel = 0; channel < numbers.size(); ++channel) {
    const bool fitted = channel > static_cast<std::size_t>(channelZero.value) &&
                        channel <= static_cast<std::size_t>(channelZero.value + fitEndChannel);
    const bool background = options.background &&
                            channel >= static_cast<std::size_t>(options.background->lo) &&
                            channel <= static_cast<std::size_t>(options.background->hi);
    if (!fitted && !background) {
      continue;
    }
    // The lowest offending channel in file order is the one reported.
    if (std::string problem = countProblem(channel, numbers[channel]); !problem.empty()) {
      outcome.error = std::move(problem);
      return outcome;
    }
    if (fitted) {
      counts[channel - static_cast<std::size_t>(channelZero.value) - 1] = numbers[channel];
    }
  }

  const SpectrumData data{counts,
                          {.flightPath = options.flightPath, .dwellTime = options.dwellTime}};
  LikelihoodSettings settings{.backgroundShape = options.backgroundShape,
                              .timeOffsetFree = options.timeOffsetFree,
                              .timeOffset = options.timeOffset,
                              .backgroundStart = backgroundStart};
  LikelihoodSpectrumFit fit{.channelCount = channelCount,
                            .channelZero = channelZero.value,
                            .fitEndChannel = fitEndChannel,
                            .backgroundShape = options.backgroundShape,
                            .result = fitThermalSpectrum(data, settings)};
  // counts.size() equals fitEndChannel, the number of fitted channels.
  if (std::string problem = statusProblem(fit.result.status, counts.size()); !problem.empty()) {
    outcome.error = std::move(problem);
    return outcome;
  }
  // Nothing is written after a refused or failed fit, and nothing is written when neither
  // directory was given.
  if (options.tableDirectory || options.plotDirectory) {
    writeOutputs(options, path, numbers, counts, data, fit, outcome);
  }
  // The fit is moved only after writeOutputs has finished reading it.
  outcome.likelihood = std::move(fit);
  return outcome;
}
