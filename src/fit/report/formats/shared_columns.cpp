#include "fit/report/formats/shared_columns.h"

#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "fit/classic/minimum_text.h"
#include "fit/report/result_notes.h"
#include "fit/time_zero.h"
#include "likelihood/fit/held_components.h"
#include "workspace/text_encoding.h"

namespace {

// The table's file column: a path of a few folders and a run name fits.
constexpr std::size_t kFileWidth = 24;

// The name of the file as every format shows it: escaped where it is not
// plain UTF-8, so that its bytes can be recovered and reach no terminal raw.
std::optional<CellValue> fileName(const FileOutcome& outcome) {
  return printableText(outcome.file);
}

// Why a file has no fit, absent when it has one. The reason may quote a
// word of the file, which is escaped as names are.
std::optional<CellValue> failureValue(const FileOutcome& outcome) {
  return outcome.fitted() ? std::nullopt : std::optional<CellValue>(printableText(outcome.error));
}

// Decimals of the instrument settings and time zero: micrometres and
// microhertz, nanoseconds (a channel is microseconds wide, and a dwell time
// held in single precision would show its rounding in picoseconds).
constexpr int kSettingDecimals = 6;
constexpr int kSecondsDecimals = 9;

// A setting of the instrument the file was read with.
ColumnValue setting(double FileInstrument::*member, int decimals) {
  return [member, decimals](const FileOutcome& outcome) -> std::optional<CellValue> {
    if (!outcome.instrument) {
      return std::nullopt;
    }
    return ShownDecimal{(*outcome.instrument).*member, decimals, true};
  };
}

std::optional<CellValue> timeZeroValue(const FileOutcome& outcome) {
  const std::optional<double> seconds = fittedTimeZero(outcome);
  if (!seconds || !std::isfinite(*seconds)) {
    return std::nullopt;
  }
  return ShownDecimal{*seconds, kSecondsDecimals, true};
}

// What the file was fitted with, in every format but the table; the same
// for either method.
std::vector<ResultColumn> settingColumns() {
  return {
      {"flugstrecke_m", "", CellKind::Number,
       setting(&FileInstrument::flightPath, kSettingDecimals)},
      {"chopperfrequenz_hz", "", CellKind::Number,
       setting(&FileInstrument::chopperFrequency, kSettingDecimals)},
      {"dwelltime_s", "", CellKind::Number, setting(&FileInstrument::dwellTime, kSecondsDecimals)},
      {"zeitnull_s", "", CellKind::Number, timeZeroValue},
  };
}

// The notes on a file, absent when there are none; for a file without fit
// the reason, so that a reader of the notes alone learns it too.
std::optional<CellValue> notesValue(const FileOutcome& outcome) {
  if (!outcome.fitted()) {
    // The options' values the file was read with may be why it failed.
    std::vector<std::string> parts = {printableText(outcome.error)};
    parts.insert(parts.end(), outcome.facts.defaultsTaken.begin(),
                 outcome.facts.defaultsTaken.end());
    return joinNotes(parts);
  }
  std::string text = resultNotes(outcome);
  return text.empty() ? std::nullopt : std::optional(text);
}

// distances from it, like the temperature's sigmas.
enum class DerivedPart { Centre, Below, Above };
ColumnValue derivedValue(QuantityInterval DerivedIntervals::*quantity, DerivedPart part,
                         int decimals) {
  return [quantity, part, decimals](const FileOutcome& outcome) -> std::optional<CellValue> {
    const std::optional<TemperatureInterval> temperature = fittedTemperature(outcome);
    if (!temperature || !(temperature->temperature > 0.0)) {
      return std::nullopt;
    }
    const QuantityInterval interval = derivedIntervals(*temperature).*quantity;
    switch (part) {
      case DerivedPart::Centre:
        break;
      case DerivedPart::Below:
        return distanceCell(interval.lower, interval.value, decimals);
      case DerivedPart::Above:
        return distanceCell(interval.upper, interval.value, decimals);
    }
    return fixedCell(interval.value, decimals);
  };
}

// The numbers people quote: every format but the table has them with their
// sigmas; the table, with --derived, the values.
std::vector<ResultColumn> derivedColumns() {
  const struct {
    std::string_view key;
    std::string_view below;
    std::string_view above;
    std::string_view heading;
    std::size_t width;
    QuantityInterval DerivedIntervals::*quantity;
    int decimals;
  } quantities[] = {
      {"kt_mev", "kt_mev_sigma_unten", "kt_mev_sigma_oben", "kT [meV]", 9,
       &DerivedIntervals::thermalEnergy, kDerivedEnergyDecimals},
      {"lambda_t_a", "lambda_t_a_sigma_unten", "lambda_t_a_sigma_oben", "lambda_T [Å]", 12,
       &DerivedIntervals::wavelength, kDerivedWavelengthDecimals},
      {"geschwindigkeit_m_s", "geschwindigkeit_m_s_sigma_unten", "geschwindigkeit_m_s_sigma_oben",
       "v [m/s]", 8, &DerivedIntervals::velocity, kDerivedVelocityDecimals},
      {"mittlere_energie_mev", "mittlere_energie_mev_sigma_unten",
       "mittlere_energie_mev_sigma_oben", "2kT [meV]", 9, &DerivedIntervals::meanFluxEnergy,
       kDerivedEnergyDecimals},
  };
  std::vector<ResultColumn> list;
  for (const auto& q : quantities) {
    list.push_back({q.key, q.heading, CellKind::Number,
                    derivedValue(q.quantity, DerivedPart::Centre, q.decimals), q.width,
                    InTable::WithDerived});
    list.push_back(
        {q.below, "", CellKind::Number, derivedValue(q.quantity, DerivedPart::Below, q.decimals)});
    list.push_back(
        {q.above, "", CellKind::Number, derivedValue(q.quantity, DerivedPart::Above, q.decimals)});
  }
  return list;
}

// A method's columns followed by those that close every list: the derived
}  // namespace

ResultColumn fileColumn() { return {"datei", "Datei", CellKind::Text, fileName, kFileWidth}; }

std::vector<ResultColumn> withClosingColumns(std::vector<ResultColumn> columns) {
  for (std::vector<ResultColumn> added : {derivedColumns(), settingColumns()}) {
    for (ResultColumn& column : added) {
      columns.push_back(std::move(column));
    }
  }
  columns.push_back({"hinweis", "Hinweis", CellKind::Text, notesValue});
  columns.push_back({"fehler", "", CellKind::Text, failureValue});
  return columns;
}

std::optional<TemperatureInterval> fittedTemperature(const FileOutcome& outcome) {
  if (outcome.poisson) {
    const LikelihoodFit& fit = outcome.poisson->result;
    if (temperatureOnSearchEdge(fit.temperature)) {
      return std::nullopt;
    }
    return TemperatureInterval{fit.temperature, fit.temperatureInterval.lower,
                               fit.temperatureInterval.upper};
  }
  if (!outcome.classic || outcome.classic->minimum.place == MinimumPlace::None) {
    return std::nullopt;
  }
  const ChiSquareMinimum& minimum = outcome.classic->minimum;
  TemperatureInterval interval{minimum.temperature, std::nullopt, std::nullopt};
  if (minimum.lower.reached) {
    interval.lower = minimum.temperature - sigmaBelow(minimum);
  }
  if (minimum.upper.reached) {
    interval.upper = minimum.temperature + sigmaAbove(minimum);
  }
  return interval;
}

// A quantity derived from the temperature, and its interval's sides as
