/*
 * Builds the Poisson method's column list once and keeps it in a function-local static. Each
 * column pairs a key, heading, kind and width with a lambda that reads a FileOutcome. ofPoisson,
 * poissonChannels and ofFittedTemperature first check for a Poisson fit, so the columns themselves
 * only read the fit and give nothing for a file without one. Parameter columns also stay empty
 * where the parameter was held, and sigma columns also where the sigma is not positive.
 * withClosingColumns appends the columns that end every list.
 */
#include "fit/report/formats/poisson_columns.h"

#include <cstddef>
#include <cstdint>

#include "fit/report/formats/result_decimals.h"
#include "fit/report/formats/shared_columns.h"
#include "likelihood/terms/spectrum_model.h"

namespace {

// Decimals of the Poisson method's values.
constexpr int kAmplitudeDecimals = 1;
constexpr int kPoissonBackgroundDecimals = 4;
constexpr int kSlopeDecimals = 7;
constexpr int kOffsetDecimals = 3;

// A value of a Poisson fit's temperature and its interval; none where the
// temperature lies on an end of the search range (fittedTemperature).
template <typename Get>
ColumnValue ofFittedTemperature(Get get) {
  // Checks outcome.poisson before calling fittedTemperature, so all three temperature columns
  // share one guard and get only ever receives an interval that exists.
  return [get](const FileOutcome& outcome) -> std::optional<CellValue> {
    const std::optional<TemperatureInterval> temperature =
        outcome.poisson ? fittedTemperature(outcome) : std::nullopt;
    return temperature ? std::optional<CellValue>(get(*temperature)) : std::nullopt;
  };
}

// A channel number or count of a spectrum the Poisson method fitted.
ColumnValue poissonChannels(std::int32_t PoissonFit::*channels) {
  return [channels](const FileOutcome& outcome) -> std::optional<CellValue> {
    // channels is a pointer to an int32 member of PoissonFit, so one helper serves channelZero,
    // channelCount and fitEndChannel; the value widens to int64 through integerCell.
    return outcome.poisson ? integerCell((*outcome.poisson).*channels) : std::nullopt;
  };
}

// A fitted parameter or its standard deviation, where it was fitted.
std::optional<CellValue> parameterValue(const LikelihoodFit& f, std::size_t parameter,
                                        int decimals) {
  // free marks the parameters the fit varied; for a held parameter the cell stays empty.
  return f.free[parameter] ? fixedCell(f.values[parameter], decimals) : std::nullopt;
}
std::optional<CellValue> parameterSigma(const LikelihoodFit& f, std::size_t parameter,
                                        int decimals) {
  // A NaN sigma fails the > 0.0 test as well, and an infinite one is dropped by fixedCell, so only
  // a finite positive sigma is shown.
  return f.free[parameter] && f.sigma[parameter] > 0.0 ? fixedCell(f.sigma[parameter], decimals)
                                                       : std::nullopt;
}
// These overloads wrap the LikelihoodFit versions in ofPoisson for columns of one fixed parameter
// (background, slope, time offset). The amplitude columns call the LikelihoodFit versions
// directly, because their parameter depends on each fit's mainComponent.
ColumnValue parameterValue(Parameter parameter, int decimals) {
  return ofPoisson([parameter, decimals](const LikelihoodFit& f) {
    return parameterValue(f, parameter, decimals);
  });
}
ColumnValue parameterSigma(Parameter parameter, int decimals) {
  return ofPoisson([parameter, decimals](const LikelihoodFit& f) {
    return parameterSigma(f, parameter, decimals);
  });
}

}  // namespace

const std::vector<ResultColumn>& poissonColumns() {
  // Built on the first call and kept for the program's life, so methodColumns can return a
  // reference. Columns with an empty heading (devianz, kanaele, fit_kanaele) stay out of the
  // terminal table but still appear in CSV and JSON.
  static const std::vector<ResultColumn> all = withClosingColumns({
      fileColumn(),
      {"methode", "Methode", CellKind::Text,
       [](const FileOutcome&) { return std::optional<CellValue>("poisson"); }, 7},
      {"temperatur_k", "T [K]", CellKind::Number,
       ofFittedTemperature([](const TemperatureInterval& t) {
         return fixedCell(t.temperature, kTemperatureDecimals);
       }),
       9},
      {"sigma_unten_k", "-sigma [K]", CellKind::Number,
       ofFittedTemperature([](const TemperatureInterval& t) {
         return distanceCell(t.lower, t.temperature, kTemperatureDecimals);
       }),
       10},
      {"sigma_oben_k", "+sigma [K]", CellKind::Number,
       ofFittedTemperature([](const TemperatureInterval& t) {
         return distanceCell(t.upper, t.temperature, kTemperatureDecimals);
       }),
       10},
      // Beside the temperature, the amplitude of the same component.
      {"amplitude", "Amplitude", CellKind::Number, ofPoisson([](const LikelihoodFit& f) {
         // amplitudeParameter turns the main component into its amplitude's index, so with several
         // components the amplitude shown belongs to the component whose temperature stands beside
         // it.
         return parameterValue(f, amplitudeParameter(f.mainComponent), kAmplitudeDecimals);
       }),
       11},
      {"amplitude_sigma", "+-", CellKind::Number, ofPoisson([](const LikelihoodFit& f) {
         return parameterSigma(f, amplitudeParameter(f.mainComponent), kAmplitudeDecimals);
       }),
       9},
      {"untergrund", "Untergrund", CellKind::Number,
       parameterValue(kBackground, kPoissonBackgroundDecimals), 10},
      {"untergrund_sigma", "+-", CellKind::Number,
       parameterSigma(kBackground, kPoissonBackgroundDecimals), 8},
      {"steigung", "Steigung", CellKind::Number, parameterValue(kSlope, kSlopeDecimals), 10,
       InTable::WithSlope},
      {"steigung_sigma", "+-", CellKind::Number, parameterSigma(kSlope, kSlopeDecimals), 10,
       InTable::WithSlope},
      {"t0_versatz_kanaele", "t0 [Kanäle]", CellKind::Number,
       parameterValue(kTimeOffset, kOffsetDecimals), 11, InTable::WithTimeOffset},
      {"t0_sigma_unten", "-sigma", CellKind::Number, ofPoisson([](const LikelihoodFit& f) {
         // The lower and upper sides of the time offset's interval are shown as distances from the
         // fitted offset; a side without a bound gives an empty cell through distanceCell.
         return f.free[kTimeOffset] ? distanceCell(f.timeOffsetInterval.lower,
                                                   f.values[kTimeOffset], kOffsetDecimals)
                                    : std::nullopt;
       }),
       7, InTable::WithTimeOffset},
      {"t0_sigma_oben", "+sigma", CellKind::Number, ofPoisson([](const LikelihoodFit& f) {
         return f.free[kTimeOffset] ? distanceCell(f.timeOffsetInterval.upper,
                                                   f.values[kTimeOffset], kOffsetDecimals)
                                    : std::nullopt;
       }),
       7, InTable::WithTimeOffset},
      {"devianz", "", CellKind::Number,
       ofPoisson([](const LikelihoodFit& f) { return fixedCell(f.deviance, kDevianceDecimals); })},
      {"freiheitsgrade", "FG", CellKind::Number,
       ofPoisson([](const LikelihoodFit& f) { return integerCell(f.degreesOfFreedom); }), 6},
      {"devianz_pro_fg", "Devianz/FG", CellKind::Number, ofPoisson([](const LikelihoodFit& f) {
         // With zero degrees of freedom the quotient is infinite or NaN, and fixedCell leaves the
         // cell empty. For example, deviance 12.0 over 10 degrees gives 1.2000 with four decimals.
         return fixedCell(f.deviance / static_cast<double>(f.degreesOfFreedom), kPerDegreeDecimals);
       }),
       10},
      {"p_wert", "p", CellKind::Number, ofPoisson([](const LikelihoodFit& f) {
         return fixedCell(f.probability, kProbabilityDecimals);
       }),
       6},
      {"kanal0", "Kanal0", CellKind::Number, poissonChannels(&PoissonFit::channelZero), 6},
      {"kanaele", "", CellKind::Number, poissonChannels(&PoissonFit::channelCount)},
      {"fit_kanaele", "", CellKind::Number, poissonChannels(&PoissonFit::fitEndChannel)},
  });
  return all;
}
