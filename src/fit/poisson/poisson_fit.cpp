#include "fit/poisson/poisson_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "fit/fit_warnings.h"
#include "fit/fitted_channels.h"
#include "fit/output_files.h"
#include "fit/output_names.h"
#include "fit/poisson/fitted_terms.h"
#include "fit/poisson/poisson_plot.h"
#include "fit/time_zero.h"
#include "spectrum/spectrum_preparation.h"
#include "spectrum/spectrum_status_text.h"
#include "spectrum/spectrum_table.h"
#include "thermal/chi_square_scan.h"
#include "workspace/message_form.h"
#include "workspace/number_format.h"
#include "workspace/text_encoding.h"

namespace {

// Points of the profile-deviance curve when no grid was typed, and how many
// standard deviations it reaches either side (a rise of about 16).
constexpr int kCurvePoints = 81;
constexpr double kCurveHalfWidthSigmas = 4.0;
constexpr double kCurveFallbackShare = 0.05;  // of T, where no interval side is known

constexpr std::string_view kCountsOnly =
    "; die Likelihood-Methode braucht Zählwerte (ganze Zahlen ab 0), für skalierte Daten "
    "--method classic";

// Decimals enough for a number as read (a float), without the zeros they would add.
constexpr int kNumberAsReadDecimals = 6;

// A number as read, as the user would recognise it: in fixed decimals, or in
// scientific notation where those would show a number that is not 0 as 0
// (1e-45 is no count, and must not read "enthält 0").
std::string numberAsRead(float number) {
  std::string text = formatFixedTrimmed(number, kNumberAsReadDecimals);
  if (number != 0.0F && std::isfinite(number) && fixedValue(number, kNumberAsReadDecimals) == 0.0) {
    text = formatScientific(number, kNumberAsReadDecimals, true);
  }
  return text;
}

// Why channel's number cannot be a count, or "".
std::string countProblem(std::size_t channel, float number) {
  const std::string where = "Kanal " + formatInteger(static_cast<std::int64_t>(channel)) +
                            " enthält " + numberAsRead(number);
  if (!std::isfinite(number)) {
    return where + ", keine endliche Zahl";
  }
  if (number < 0.0F) {
    return where + ", einen negativen Wert" + std::string(kCountsOnly);
  }
  if (number != std::floor(number)) {
    return where + ", keine ganze Zahl" + std::string(kCountsOnly);
  }
  return {};
}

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
  if (options.gridGiven) {
    const TemperatureGrid grid = options.temperatureGrid();
    for (std::int32_t k = 1; k <= grid.steps; ++k) {
      temperatures.push_back(gridTemperature(grid, k));
    }
    return temperatures;
  }
  const ProfileInterval& interval = fit.temperatureInterval;
  double sigma = 0.0;
  if (interval.lower) {
    sigma = std::max(sigma, fit.temperature - *interval.lower);
  }
  if (interval.upper) {
    sigma = std::max(sigma, *interval.upper - fit.temperature);
  }
  if (!(sigma > 0.0)) {
    sigma = kCurveFallbackShare * fit.temperature;
  }
  const double low = std::max(fit.temperature - kCurveHalfWidthSigmas * sigma,
                              std::max(kLowestTemperature, 0.2 * fit.temperature));
  const double high =
      std::min(fit.temperature + kCurveHalfWidthSigmas * sigma, kHighestTemperature);
  for (int point = 0; point < kCurvePoints; ++point) {
    temperatures.push_back(low + (high - low) * point / (kCurvePoints - 1));
  }
  return temperatures;
}

// The fitted model in the fitted channels: its expected counts, and its flux
// terms with their sum and that of the Maxwellian ones.
struct FittedModel {
  std::vector<double> means;
  std::vector<FittedTerm> fluxTerms;
  std::vector<double> flux;
  std::vector<double> maxwellianFlux;
};

FittedModel fittedModel(const SpectrumData& data, const LikelihoodFit& fit) {
  FittedModel fitted{fittedExpectedCounts(data, fit), fittedFluxTerms(data, fit), {}, {}};
  fitted.flux = summedTerms(fitted.fluxTerms, fitted.means.size());
  fitted.maxwellianFlux =
      summedTerms(fitted.fluxTerms, fitted.means.size(), FluxTermKind::Maxwellian);
  return fitted;
}

// The tables and the picture.
void writeOutputs(const FitOptions& options, const std::string& name,
                  std::span<const float> numbers, std::span<const double> counts,
                  const SpectrumData& data, const PoissonFit& fit, const FittedModel& model,
                  FileOutcome& outcome) {
  const std::vector<double>& means = model.means;
  const std::vector<double> temperatures = curveTemperatures(options, fit.result);
  const std::vector<double> curve = profileDevianceCurve(data, fit.result, temperatures);

  if (options.tableDirectory) {
    const std::string& directory = *options.tableDirectory;
    std::vector<float> fittedCounts(counts.size(), 0.0F);
    std::vector<float> countErrors(counts.size(), 0.0F);
    std::vector<float> fittedMeans(counts.size(), 0.0F);
    for (std::size_t k = 0; k < counts.size(); ++k) {
      fittedCounts[k] = static_cast<float>(counts[k]);
      countErrors[k] = static_cast<float>(std::sqrt(counts[k]));
      fittedMeans[k] = static_cast<float>(means[k]);
    }
    // Numbered as the file numbers them, as the table's Kanal0 and the picture do.
    const std::int64_t first = fit.firstFittedFileChannel();
    writeTableFile(tablePath(directory, name, kSpectrumTable), outcome, [&](DataFileWriter& file) {
      writeNumberedTable(file, first, fittedCounts, countErrors);
    });
    writeTableFile(tablePath(directory, name, kModelTable), outcome,
                   [&](DataFileWriter& file) { writeNumberedTable(file, first, fittedMeans, {}); });
    writeTableFile(tablePath(directory, name, kDevianceTable), outcome, [&](DataFileWriter& file) {
      for (std::size_t point = 0; point < temperatures.size(); ++point) {
        file.writeReal(temperatures[point]);
        file.writeColumnGap();
        file.writeReal(curve[point]);
        file.endLine();
      }
    });
  }

  if (const auto& directory = options.pictureDirectory()) {
    std::vector<double> allCounts(numbers.begin(), numbers.end());
    const std::string title = printableText(name);  // the plot only views it
    PoissonPlotInput plot;
    plot.title = title;
    plot.counts = allCounts;
    plot.channelZero = fit.channelZero;
    plot.firstFitted = fit.firstFittedFileChannel();
    plot.timeZeroShift = fit.timeZeroShift;
    plot.means = means;
    plot.fluxTerms = model.fluxTerms;
    plot.axis = options.spectrumAxis;
    plot.dwellTime = options.dwellTime;
    plot.flightPath = options.flightPath;
    plot.logarithmicCounts = options.logarithmicCounts;
    plot.curveTemperatures = temperatures;
    plot.curveDeviance = curve;
    plot.fit = &fit.result;
    writePictureFile(picturePath(*directory, name), renderPoissonPlot(plot), outcome);
  }
}

// The channels the fit takes: channel zero (the channel holding time zero)
// with the place of time zero in it, and the first and last fitted channel
// after it.
struct Cut {
  std::int32_t channelZero;
  double timeZeroShift;  // channels time zero lies before channel zero's centre
  std::int32_t fitStartChannel;
  std::int32_t fitEndChannel;
};

// The cut of numbers (channelCount after channel 0), or the German reason
// there is none.
std::variant<Cut, std::string> cut(std::int32_t channelCount, const FitOptions& options) {
  const TimeZeroPlace timeZero = locateTimeZero(options, channelCount);
  const ChannelZero channelZero = timeZero.channelZero;
  if (channelZero.refusal != PreparationRefusal::None) {
    return preparationRefusalText(channelZero.refusal, channelZero.value, {}, channelCount,
                                  channelCount, MessageForm::Clause);
  }
  const std::int32_t afterCut = channelCount - channelZero.value;
  const std::int32_t fitStartChannel = options.fitStartChannel.value_or(1);
  const std::int32_t fitEndChannel = options.fitEndChannel.value_or(afterCut);
  if (std::string problem =
          fittedChannelsProblem(channelZero.value, afterCut, fitStartChannel, fitEndChannel);
      !problem.empty()) {
    return problem;
  }
  return Cut{channelZero.value, timeZero.channelShift, fitStartChannel, fitEndChannel};
}

// The counts of the fitted channels, after checking every number the fit or
// the background start uses; or the German reason a number is no count.
std::variant<std::vector<double>, std::string> fittedCounts(std::span<const float> numbers,
                                                            const Cut& channels,
                                                            const FitOptions& options) {
  const auto first = static_cast<std::size_t>(channels.channelZero + channels.fitStartChannel);
  const auto last = static_cast<std::size_t>(channels.channelZero + channels.fitEndChannel);
  std::vector<double> counts(last - first + 1);
  for (std::size_t channel = 0; channel < numbers.size(); ++channel) {
    const bool fitted = channel >= first && channel <= last;
    const bool background = options.background &&
                            channel >= static_cast<std::size_t>(options.background->lo) &&
                            channel <= static_cast<std::size_t>(options.background->hi);
    if (!fitted && !background) {
      continue;
    }
    if (std::string problem = countProblem(channel, numbers[channel]); !problem.empty()) {
      return problem;
    }
    if (fitted) {
      counts[channel - first] = numbers[channel];
    }
  }
  return counts;
}

}  // namespace

FileOutcome fitPoisson(const std::string& name, std::span<const float> numbers,
                       const FitOptions& options) {
  const auto channelCount = static_cast<std::int32_t>(numbers.size() - 1);
  std::variant<Cut, std::string> cutting = cut(channelCount, options);
  if (auto* problem = std::get_if<std::string>(&cutting)) {
    return failedOutcome(name, std::move(*problem));
  }
  const Cut channels = std::get<Cut>(cutting);

  // The mean of the background range, where the search for the background starts.
  std::optional<double> backgroundStart;
  if (options.background) {
    const BackgroundRange range = *options.background;
    if (range.hi > channelCount) {
      return failedOutcome(
          name, preparationRefusalText(PreparationRefusal::RangeOutsideChannels, 0, range,
                                       channelCount, channelCount, MessageForm::Clause));
    }
    double sum = 0.0;
    for (std::int32_t j = range.lo; j <= range.hi; ++j) {
      sum += numbers[static_cast<std::size_t>(j)];
    }
    backgroundStart = sum / (range.hi - range.lo + 1);
  }

  std::variant<std::vector<double>, std::string> checked = fittedCounts(numbers, channels, options);
  if (auto* problem = std::get_if<std::string>(&checked)) {
    return failedOutcome(name, std::move(*problem));
  }
  const std::vector<double>& counts = std::get<std::vector<double>>(checked);

  PoissonFit fit{.channelCount = channelCount,
                 .channelZero = channels.channelZero,
                 .timeZeroShift = channels.timeZeroShift,
                 .fitStartChannel = channels.fitStartChannel,
                 .fitEndChannel = channels.fitEndChannel,
                 .backgroundShape = options.backgroundShape,
                 .result = {}};
  const SpectrumData data = fittedSpectrumData(counts, fit, options);
  const LikelihoodSettings settings{
      .composition = {.components = options.components, .epithermal = options.epithermal},
      .backgroundShape = options.backgroundShape,
      .timeOffsetFree = options.timeOffsetFree,
      .timeOffset = options.timeOffset,
      .backgroundStart = backgroundStart,
      .epithermalShape = options.epithermalShape};
  // With the model choice the chosen model is the result; where none is
  // chosen, the model the options name, as without the choice.
  if (options.modelChoice) {
    fit.modelChoice = chooseModel(data, settings);
  }
  fit.result = fit.modelChoice && fit.modelChoice->chosenFit ? *fit.modelChoice->chosenFit
                                                             : fitThermalSpectrum(data, settings);
  if (std::string problem = statusProblem(fit.result.status, counts.size()); !problem.empty()) {
    return failedOutcome(name, std::move(problem));
  }
  FileOutcome outcome;
  outcome.file = name;
  const FittedModel model = fittedModel(data, fit.result);
  outcome.warnings = spectrumWarnings(
      {.beforeTimeZero = numbers.first(static_cast<std::size_t>(channels.channelZero)),
       .counts = counts,
       .flux = model.flux,
       .maxwellianFlux = model.maxwellianFlux,
       .background = fit.result.values[kBackground],
       .firstFitted = fit.firstFittedFileChannel()});
  if (options.tableDirectory || options.pictureDirectory()) {
    writeOutputs(options, name, numbers, counts, data, fit, model, outcome);
  }
  outcome.poisson = std::move(fit);
  return outcome;
}
