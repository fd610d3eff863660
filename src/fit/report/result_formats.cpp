#include "fit/report/result_formats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <variant>
#include <string_view>
#include <vector>

#include "fit/classic/minimum_text.h"
#include "fit/time_zero.h"
#include "fit/report/derived_quantities.h"
#include "fit/report/monitor_flux.h"
#include "fit/report/result_notes.h"
#include "likelihood/fit/held_components.h"
#include "likelihood/terms/spectrum_model.h"
#include "workspace/number_format.h"
#include "workspace/text_encoding.h"

namespace {

constexpr int kTemperatureDecimals = 3;
constexpr int kChiSquareDecimals = 3;
constexpr int kPerDegreeDecimals = 4;
// As the preparation prints the background ("%f").
constexpr int kBackgroundDecimals = 6;

// The table's file column: a path of a few folders and a run name fits.
constexpr std::size_t kFileWidth = 24;
// Before the reason of a file without fit in the table's notes.
constexpr std::string_view kFailureMark = "Fehler: ";
// Between two columns of the table.
constexpr std::string_view kColumnGap = "  ";

enum class Kind { Text, Number };

// A real shown with a fixed number of decimals, or at most that many
// (trimmed: a setting as a person would type it, "0.3" or "0.0000025").
struct Decimal {
  double value;  // finite
  int decimals;
  bool trimmed = false;
};

// The value of a column for one file: a text, an integer or a real.
using Value = std::variant<std::string, std::int64_t, Decimal>;

// As the table and CSV show it.
std::string valueText(const Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    return *text;
  }
  if (const auto* whole = std::get_if<std::int64_t>(&value)) {
    return formatInteger(*whole);
  }
  const Decimal& real = std::get<Decimal>(value);
  return real.trimmed ? formatFixedTrimmed(real.value, real.decimals)
                      : formatFixed(real.value, real.decimals);
}

// valueText, or missing where there is no value.
std::string cellText(const std::optional<Value>& value, std::string_view missing) {
  return value ? valueText(*value) : std::string(missing);
}

// As JSON holds it: the number the text shows, as a number.
nlohmann::ordered_json valueJson(const Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    return *text;
  }
  if (const auto* whole = std::get_if<std::int64_t>(&value)) {
    return *whole;
  }
  const Decimal& real = std::get<Decimal>(value);
  const double shown = fixedValue(real.value, real.decimals);
  if (real.decimals == 0) {
    return static_cast<std::int64_t>(shown);  // the text has no point
  }
  return shown;
}

// When a column with a heading is in the table: always, or only when the
// options fit what it shows.
enum class InTable { Always, WithSlope, WithTimeOffset, WithDerived, WithMonitor };

// One column of every format: its machine key (CSV header, JSON key), its
// heading in the terminal table (empty: not in the table) and its width
// there, and its value for a file, absent where none exists.
struct Column {
  std::string_view key;
  std::string_view heading;
  Kind kind;
  std::function<std::optional<Value>(const FileOutcome&)> value;
  // Characters the table gives it, so that rows can be printed before the
  // others are known: wide enough for the values of real spectra; a longer
  // one pushes the rest of its own row to the right.
  std::size_t width = 0;
  InTable inTable = InTable::Always;
};

std::optional<Value> fixed(double value, int decimals) {
  if (!std::isfinite(value)) {
    return std::nullopt;
  }
  return Decimal{value, decimals};
}

std::optional<Value> distance(const std::optional<double>& bound, double value,
                                    int decimals) {
  return bound ? fixed(std::abs(*bound - value), decimals) : std::nullopt;
}

std::optional<Value> integer(std::int64_t value) { return value; }

// A value that exists only for a fitted file.
template <typename Get>
std::function<std::optional<Value>(const FileOutcome&)> ofClassic(Get get) {
  return [get](const FileOutcome& outcome) -> std::optional<Value> {
    if (!outcome.classic) {
      return std::nullopt;
    }
    return get(*outcome.classic);
  };
}

// A value that exists only where the fit found a minimum.
template <typename Get>
std::function<std::optional<Value>(const FileOutcome&)> ofMinimum(Get get) {
  return ofClassic([get](const ClassicFit& fit) -> std::optional<Value> {
    if (fit.minimum.place == MinimumPlace::None) {
      return std::nullopt;
    }
    return get(fit);
  });
}

std::string_view placeKey(MinimumPlace place) {
  switch (place) {
    case MinimumPlace::Interior:
      return "innen";
    case MinimumPlace::LowerEdge:
      return "unterer_rand";
    case MinimumPlace::UpperEdge:
      return "oberer_rand";
    case MinimumPlace::None:
      break;
  }
  return "keines";
}

// The name of the file as every format shows it: escaped where it is not
// plain UTF-8, so that its bytes can be recovered and reach no terminal raw.
std::optional<Value> fileName(const FileOutcome& outcome) {
  return printableText(outcome.file);
}

// Why a file has no fit, absent when it has one. The reason may quote a
// word of the file, which is escaped as names are.
std::optional<Value> failureValue(const FileOutcome& outcome) {
  return outcome.fitted() ? std::nullopt : std::optional<Value>(printableText(outcome.error));
}

// Decimals of the instrument settings and time zero: micrometres and
// microhertz, nanoseconds (a channel is microseconds wide, and a dwell time
// held in single precision would show its rounding in picoseconds).
constexpr int kSettingDecimals = 6;
constexpr int kSecondsDecimals = 9;

// A setting of the instrument the file was read with.
std::function<std::optional<Value>(const FileOutcome&)> setting(double FileInstrument::*member,
                                                                int decimals) {
  return [member, decimals](const FileOutcome& outcome) -> std::optional<Value> {
    if (!outcome.instrument) {
      return std::nullopt;
    }
    return Decimal{(*outcome.instrument).*member, decimals, true};
  };
}

std::optional<Value> timeZeroValue(const FileOutcome& outcome) {
  const std::optional<double> seconds = fittedTimeZero(outcome);
  if (!seconds || !std::isfinite(*seconds)) {
    return std::nullopt;
  }
  return Decimal{*seconds, kSecondsDecimals, true};
}

// What the file was fitted with, in every format but the table; the same
// for either method.
std::vector<Column> settingColumns() {
  return {
      {"flugstrecke_m", "", Kind::Number, setting(&FileInstrument::flightPath, kSettingDecimals)},
      {"chopperfrequenz_hz", "", Kind::Number,
       setting(&FileInstrument::chopperFrequency, kSettingDecimals)},
      {"dwelltime_s", "", Kind::Number, setting(&FileInstrument::dwellTime, kSecondsDecimals)},
      {"zeitnull_s", "", Kind::Number, timeZeroValue},
  };
}

// The notes on a file, absent when there are none; for a file without fit
// the reason, so that a reader of the notes alone learns it too.
std::optional<Value> notesValue(const FileOutcome& outcome) {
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

// The fitted temperature with its interval, as either method gives it;
// none without a temperature, or with one on an end of the search range.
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
// distances from it, like the temperature's sigmas.
enum class DerivedPart { Centre, Below, Above };
std::function<std::optional<Value>(const FileOutcome&)> derivedValue(
    QuantityInterval DerivedIntervals::*quantity, DerivedPart part, int decimals) {
  return [quantity, part, decimals](const FileOutcome& outcome) -> std::optional<Value> {
    const std::optional<TemperatureInterval> temperature = fittedTemperature(outcome);
    if (!temperature || !(temperature->temperature > 0.0)) {
      return std::nullopt;
    }
    const QuantityInterval interval = derivedIntervals(*temperature).*quantity;
    switch (part) {
      case DerivedPart::Centre:
        break;
      case DerivedPart::Below:
        return distance(interval.lower, interval.value, decimals);
      case DerivedPart::Above:
        return distance(interval.upper, interval.value, decimals);
    }
    return fixed(interval.value, decimals);
  };
}

// The numbers people quote: every format but the table has them with their
// sigmas; the table, with --derived, the values.
std::vector<Column> derivedColumns() {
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
      {"geschwindigkeit_m_s", "geschwindigkeit_m_s_sigma_unten",
       "geschwindigkeit_m_s_sigma_oben", "v [m/s]", 8, &DerivedIntervals::velocity,
       kDerivedVelocityDecimals},
      {"mittlere_energie_mev", "mittlere_energie_mev_sigma_unten",
       "mittlere_energie_mev_sigma_oben", "2kT [meV]", 9, &DerivedIntervals::meanFluxEnergy,
       kDerivedEnergyDecimals},
  };
  std::vector<Column> list;
  for (const auto& q : quantities) {
    list.push_back({q.key, q.heading, Kind::Number,
                    derivedValue(q.quantity, DerivedPart::Centre, q.decimals), q.width,
                    InTable::WithDerived});
    list.push_back(
        {q.below, "", Kind::Number, derivedValue(q.quantity, DerivedPart::Below, q.decimals)});
    list.push_back(
        {q.above, "", Kind::Number, derivedValue(q.quantity, DerivedPart::Above, q.decimals)});
  }
  return list;
}

// A method's columns followed by those that close every list: the derived
// quantities, the settings, the notes and why a file has no fit.
std::vector<Column> withClosingColumns(std::vector<Column> columns) {
  for (std::vector<Column> added : {derivedColumns(), settingColumns()}) {
    for (Column& column : added) {
      columns.push_back(std::move(column));
    }
  }
  columns.push_back({"hinweis", "Hinweis", Kind::Text, notesValue});
  columns.push_back({"fehler", "", Kind::Text, failureValue});
  return columns;
}

const std::vector<Column>& classicColumns() {
  static const std::vector<Column> all = withClosingColumns({
      {"datei", "Datei", Kind::Text, fileName, kFileWidth},
      {"temperatur_k", "T [K]", Kind::Number, ofMinimum([](const ClassicFit& f) {
         return fixed(f.minimum.temperature, kTemperatureDecimals);
       }), 9},
      {"sigma_unten_k", "-sigma [K]", Kind::Number, ofMinimum([](const ClassicFit& f) {
         return f.minimum.lower.reached ? fixed(sigmaBelow(f.minimum), kTemperatureDecimals)
                                        : std::nullopt;
       }), 10},
      {"sigma_oben_k", "+sigma [K]", Kind::Number, ofMinimum([](const ClassicFit& f) {
         return f.minimum.upper.reached ? fixed(sigmaAbove(f.minimum), kTemperatureDecimals)
                                        : std::nullopt;
       }), 10},
      {"chi2", "chi²", Kind::Number, ofMinimum([](const ClassicFit& f) {
         return fixed(f.minimum.minimumChiSquare, kChiSquareDecimals);
       }), 10},
      {"freiheitsgrade", "FG", Kind::Number, ofClassic([](const ClassicFit& f) {
         return integer(f.degreesOfFreedom);
       }), 6},
      {"chi2_pro_fg", "chi²/FG", Kind::Number, ofMinimum([](const ClassicFit& f) {
         return f.chiSquarePerDegree ? fixed(*f.chiSquarePerDegree, kPerDegreeDecimals)
                                     : std::nullopt;
       }), 8},
      {"untergrund", "Untergrund", Kind::Number,
       ofClassic([](const ClassicFit& f) { return fixed(f.backgroundMean, kBackgroundDecimals); }), 11},
      {"untergrund_streuung", "+-", Kind::Number,
       ofClassic([](const ClassicFit& f) { return fixed(f.backgroundSigma, kBackgroundDecimals); }), 9},
      {"kanal0", "Kanal0", Kind::Number,
       ofClassic([](const ClassicFit& f) { return integer(f.channelZero); }), 6},
      {"minimum", "", Kind::Text, ofClassic([](const ClassicFit& f) {
         return std::optional(std::string(placeKey(f.minimum.place)));
       })},
      {"gitter_temperatur_k", "", Kind::Number, ofMinimum([](const ClassicFit& f) {
         return fixed(f.minimum.bestTemperature, kTemperatureDecimals);
       })},
      {"chi2_gitter", "", Kind::Number, ofMinimum([](const ClassicFit& f) {
         return fixed(f.minimum.bestChiSquare, kChiSquareDecimals);
       })},
      {"kanaele", "", Kind::Number,
       ofClassic([](const ClassicFit& f) { return integer(f.channelCount); })},
      {"untergrund_von", "", Kind::Number,
       ofClassic([](const ClassicFit& f) { return integer(f.background.lo); })},
      {"untergrund_bis", "", Kind::Number,
       ofClassic([](const ClassicFit& f) { return integer(f.background.hi); })},
      {"fit_kanaele", "", Kind::Number,
       ofClassic([](const ClassicFit& f) { return integer(f.fitEndChannel); })},
      {"gitterpunkte_ohne_modell", "", Kind::Number, ofClassic([](const ClassicFit& f) {
         return integer(f.undefinedGridPoints);
       })},
  });
  return all;
}

// Decimals of the Poisson method's values.
constexpr int kAmplitudeDecimals = 1;
constexpr int kPoissonBackgroundDecimals = 4;
constexpr int kSlopeDecimals = 7;
constexpr int kOffsetDecimals = 3;
constexpr int kDevianceDecimals = 3;
constexpr int kProbabilityDecimals = 4;
constexpr int kShareDecimals = 4;
constexpr int kEpithermalPhiDecimals = 1;
constexpr int kEpithermalShapeDecimals = 4;

// A value of a Poisson fit.
template <typename Get>
std::function<std::optional<Value>(const FileOutcome&)> ofPoisson(Get get) {
  return [get](const FileOutcome& outcome) -> std::optional<Value> {
    if (!outcome.poisson) {
      return std::nullopt;
    }
    return get(outcome.poisson->result);
  };
}

// A value of a Poisson fit's temperature and its interval; none where the
// temperature lies on an end of the search range (fittedTemperature).
template <typename Get>
std::function<std::optional<Value>(const FileOutcome&)> ofFittedTemperature(Get get) {
  return [get](const FileOutcome& outcome) -> std::optional<Value> {
    const std::optional<TemperatureInterval> temperature =
        outcome.poisson ? fittedTemperature(outcome) : std::nullopt;
    return temperature ? std::optional<Value>(get(*temperature)) : std::nullopt;
  };
}

// A channel number or count of a spectrum the Poisson method fitted.
std::function<std::optional<Value>(const FileOutcome&)> poissonChannels(
    std::int32_t PoissonFit::*channels) {
  return [channels](const FileOutcome& outcome) -> std::optional<Value> {
    return outcome.poisson ? integer((*outcome.poisson).*channels)
                              : std::nullopt;
  };
}

// A fitted parameter or its standard deviation, where it was fitted.
std::optional<Value> parameterValue(const LikelihoodFit& f, std::size_t parameter, int decimals) {
  return f.free[parameter] ? fixed(f.values[parameter], decimals) : std::nullopt;
}
std::optional<Value> parameterSigma(const LikelihoodFit& f, std::size_t parameter, int decimals) {
  return f.free[parameter] && f.sigma[parameter] > 0.0 ? fixed(f.sigma[parameter], decimals)
                                                       : std::nullopt;
}
std::function<std::optional<Value>(const FileOutcome&)> parameterValue(Parameter parameter,
                                                                             int decimals) {
  return ofPoisson([parameter, decimals](const LikelihoodFit& f) {
    return parameterValue(f, parameter, decimals);
  });
}
std::function<std::optional<Value>(const FileOutcome&)> parameterSigma(Parameter parameter,
                                                                             int decimals) {
  return ofPoisson([parameter, decimals](const LikelihoodFit& f) {
    return parameterSigma(f, parameter, decimals);
  });
}


const std::vector<Column>& poissonColumns() {
  static const std::vector<Column> all = withClosingColumns({
      {"datei", "Datei", Kind::Text, fileName, kFileWidth},
      {"methode", "Methode", Kind::Text,
       [](const FileOutcome&) { return std::optional<Value>("poisson"); }, 7},
      {"temperatur_k", "T [K]", Kind::Number,
       ofFittedTemperature([](const TemperatureInterval& t) {
         return fixed(t.temperature, kTemperatureDecimals);
       }), 9},
      {"sigma_unten_k", "-sigma [K]", Kind::Number,
       ofFittedTemperature([](const TemperatureInterval& t) {
         return distance(t.lower, t.temperature, kTemperatureDecimals);
       }), 10},
      {"sigma_oben_k", "+sigma [K]", Kind::Number,
       ofFittedTemperature([](const TemperatureInterval& t) {
         return distance(t.upper, t.temperature, kTemperatureDecimals);
       }), 10},
      // Beside the temperature, the amplitude of the same component.
      {"amplitude", "Amplitude", Kind::Number, ofPoisson([](const LikelihoodFit& f) {
         return parameterValue(f, amplitudeParameter(f.mainComponent), kAmplitudeDecimals);
       }), 11},
      {"amplitude_sigma", "+-", Kind::Number, ofPoisson([](const LikelihoodFit& f) {
         return parameterSigma(f, amplitudeParameter(f.mainComponent), kAmplitudeDecimals);
       }), 9},
      {"untergrund", "Untergrund", Kind::Number,
       parameterValue(kBackground, kPoissonBackgroundDecimals), 10},
      {"untergrund_sigma", "+-", Kind::Number,
       parameterSigma(kBackground, kPoissonBackgroundDecimals), 8},
      {"steigung", "Steigung", Kind::Number, parameterValue(kSlope, kSlopeDecimals), 10, InTable::WithSlope},
      {"steigung_sigma", "+-", Kind::Number, parameterSigma(kSlope, kSlopeDecimals), 10, InTable::WithSlope},
      {"t0_versatz_kanaele", "t0 [Kanäle]", Kind::Number,
       parameterValue(kTimeOffset, kOffsetDecimals), 11, InTable::WithTimeOffset},
      {"t0_sigma_unten", "-sigma", Kind::Number, ofPoisson([](const LikelihoodFit& f) {
         return f.free[kTimeOffset]
                    ? distance(f.timeOffsetInterval.lower, f.values[kTimeOffset], kOffsetDecimals)
                    : std::nullopt;
       }),
       7, InTable::WithTimeOffset},
      {"t0_sigma_oben", "+sigma", Kind::Number, ofPoisson([](const LikelihoodFit& f) {
         return f.free[kTimeOffset]
                    ? distance(f.timeOffsetInterval.upper, f.values[kTimeOffset], kOffsetDecimals)
                    : std::nullopt;
       }),
       7, InTable::WithTimeOffset},
      {"devianz", "", Kind::Number,
       ofPoisson([](const LikelihoodFit& f) { return fixed(f.deviance, kDevianceDecimals); })},
      {"freiheitsgrade", "FG", Kind::Number, ofPoisson([](const LikelihoodFit& f) {
         return integer(f.degreesOfFreedom);
       }), 6},
      {"devianz_pro_fg", "Devianz/FG", Kind::Number, ofPoisson([](const LikelihoodFit& f) {
         return fixed(f.deviance / static_cast<double>(f.degreesOfFreedom), kPerDegreeDecimals);
       }), 10},
      {"p_wert", "p", Kind::Number, ofPoisson([](const LikelihoodFit& f) {
         return fixed(f.probability, kProbabilityDecimals);
       }), 6},
      {"kanal0", "Kanal0", Kind::Number, poissonChannels(&PoissonFit::channelZero), 6},
      {"kanaele", "", Kind::Number, poissonChannels(&PoissonFit::channelCount)},
      {"fit_kanaele", "", Kind::Number, poissonChannels(&PoissonFit::fitEndChannel)},
  });
  return all;
}

const std::vector<Column>& columns(FitMethod method) {
  return method == FitMethod::Poisson ? poissonColumns() : classicColumns();
}

// What a fit of several components reports of each: the JSON keys of an
// entry of "komponenten", and the CSV's columns with the component's number.
struct ComponentField {
  std::string_view key;
  std::function<std::optional<Value>(const LikelihoodFit&, const ComponentFit&)> value;
};

// A temperature on an end of the search range is where the search stopped,
// not a result.
std::optional<Value> componentTemperature(const ComponentFit& component) {
  return temperatureOnSearchEdge(component.temperature)
             ? std::nullopt
             : fixed(component.temperature, kTemperatureDecimals);
}

// A side of the temperature's interval, where the component can be told apart.
std::optional<Value> componentSide(const ComponentFit& component,
                                   const std::optional<double>& bound) {
  return component.detectable && !temperatureOnSearchEdge(component.temperature)
             ? distance(bound, component.temperature, kTemperatureDecimals)
             : std::nullopt;
}

const std::vector<ComponentField>& componentFields() {
  static const std::vector<ComponentField> all = {
      {"temperatur_k",
       [](const LikelihoodFit&, const ComponentFit& c) { return componentTemperature(c); }},
      {"sigma_unten_k",
       [](const LikelihoodFit&, const ComponentFit& c) {
         return componentSide(c, c.temperatureInterval.lower);
       }},
      {"sigma_oben_k",
       [](const LikelihoodFit&, const ComponentFit& c) {
         return componentSide(c, c.temperatureInterval.upper);
       }},
      {"anteil",
       [](const LikelihoodFit&, const ComponentFit& c) { return fixed(c.share, kShareDecimals); }},
      // A share's sigma comes from the covariance, and without one there is none.
      {"anteil_sigma",
       [](const LikelihoodFit& fit, const ComponentFit& c) -> std::optional<Value> {
         return fit.covariance.empty() ? std::nullopt : fixed(c.shareSigma, kShareDecimals);
       }},
  };
  return all;
}

// The CSV's columns of components 1 .. components, numbered in the model's
// order as the names of the covariance are ("temperatur_k_2" is the same
// component in both); the first carries "_1" since the unnumbered columns
// belong to the component with the largest share.
std::vector<Column> componentColumns(std::size_t components) {
  // Keys live as long as the program: the columns only view them.
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < kMostComponents; ++i) {
      for (const ComponentField& field : componentFields()) {
        all.push_back(std::string(field.key) + "_" +
                      formatInteger(static_cast<std::int64_t>(i + 1)));
      }
    }
    return all;
  }();
  std::vector<Column> list;
  for (std::size_t i = 0; i < std::min(components, kMostComponents); ++i) {
    for (std::size_t f = 0; f < componentFields().size(); ++f) {
      const ComponentField& field = componentFields()[f];
      list.push_back({keys[i * componentFields().size() + f], "", Kind::Number,
                      ofPoisson([i, &field](const LikelihoodFit& fit) -> std::optional<Value> {
                        return i < fit.components.size() ? field.value(fit, fit.components[i])
                                                         : std::nullopt;
                      })});
    }
  }
  return list;
}

// What a fit with the epithermal term reports of it: the keys of the JSON's
// "epithermal", and the CSV's columns with "epithermal_" before them. A
// sigma is missing where it does not stand (EpithermalSigma; the notes say
// why).
struct EpithermalField {
  std::string_view key;
  std::function<std::optional<Value>(const LikelihoodFit&)> value;
};

std::optional<Value> epithermalValue(const LikelihoodFit& fit, EpithermalPart part) {
  const int decimals =
      part == EpithermalPart::Phi ? kEpithermalPhiDecimals : kEpithermalShapeDecimals;
  return fixed(fit.values[epithermalParameter(fit.composition, part)], decimals);
}

std::optional<Value> epithermalSigma(const LikelihoodFit& fit, EpithermalPart part) {
  if (fit.epithermal.sigmas[static_cast<std::size_t>(part)] != EpithermalSigma::Honest) {
    return std::nullopt;
  }
  return fixed(fit.sigma[epithermalParameter(fit.composition, part)],
               part != EpithermalPart::Phi ? kEpithermalShapeDecimals : kEpithermalPhiDecimals);
}

const std::vector<EpithermalField>& epithermalFields() {
  const auto value = [](EpithermalPart part) {
    return [part](const LikelihoodFit& fit) { return epithermalValue(fit, part); };
  };
  const auto sigma = [](EpithermalPart part) {
    return [part](const LikelihoodFit& fit) { return epithermalSigma(fit, part); };
  };
  // Each part's value and its sigma, in the order of the model's parameters
  // (parameterKey takes every second key).
  static const std::vector<EpithermalField> all = {
      {"phi", value(EpithermalPart::Phi)},
      {"phi_sigma", sigma(EpithermalPart::Phi)},
      {"alpha", value(EpithermalPart::Alpha)},
      {"alpha_sigma", sigma(EpithermalPart::Alpha)},
      {"lambda1_a", value(EpithermalPart::Cutoff)},
      {"lambda1_a_sigma", sigma(EpithermalPart::Cutoff)},
      {"lambda2_a", value(EpithermalPart::CutoffWidth)},
      {"lambda2_a_sigma", sigma(EpithermalPart::CutoffWidth)},
      {"anteil",
       [](const LikelihoodFit& fit) { return fixed(fit.epithermal.share, kShareDecimals); }},
  };
  return all;
}

// The CSV's columns of the epithermal term.
std::vector<Column> epithermalColumns() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> all;
    for (const EpithermalField& field : epithermalFields()) {
      all.push_back("epithermal_" + std::string(field.key));
    }
    return all;
  }();
  std::vector<Column> list;
  for (std::size_t f = 0; f < epithermalFields().size(); ++f) {
    const EpithermalField& field = epithermalFields()[f];
    list.push_back({keys[f], "", Kind::Number,
                    ofPoisson([&field](const LikelihoodFit& fit) -> std::optional<Value> {
                      return fit.composition.epithermal ? field.value(fit) : std::nullopt;
                    })});
  }
  return list;
}

// The names of the parameters in the JSON covariance; further components'
// amplitude and temperature carry their number ("temperatur_k_2"), the
// epithermal term's are those of its JSON object with "epithermal_" before.
std::string parameterKey(Parameter parameter, const ModelComposition& composition) {
  if (composition.epithermal &&
      parameter >= epithermalParameter(composition, EpithermalPart::Phi)) {
    const std::size_t part = parameter - epithermalParameter(composition, EpithermalPart::Phi);
    return "epithermal_" + std::string(epithermalFields()[2 * part].key);
  }
  if (parameter >= kParameterCount) {
    const std::size_t component = (parameter - kParameterCount) / 2 + 2;
    return std::string((parameter - kParameterCount) % 2 == 0 ? "amplitude_" : "temperatur_k_") +
           formatInteger(static_cast<std::int64_t>(component));
  }
  switch (parameter) {
    case kAmplitude:
      return "amplitude";
    case kBackground:
      return "untergrund";
    case kSlope:
      return "steigung";
    case kLogTemperature:
      return "temperatur_k";
    case kTimeOffset:
    case kParameterCount:
      break;
  }
  return "t0_versatz_kanaele";
}

// Characters a terminal shows for UTF-8 text: every byte that does not
// continue a sequence.
std::size_t displayWidth(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
  }));
}

// A text field that a spreadsheet would take for a formula (or, after a tab
// or line end, for the start of one) gets a leading apostrophe, which it
// shows as text. Numbers are never text fields, so a negative one stays.
std::string csvTextField(std::string_view text) {
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
    std::string neutral = "'";
    neutral += text;
    return neutral;
  }
  return std::string(text);
}

std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    return std::string(text);
  }
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c;
    if (c == '"') {
      quoted += '"';
    }
  }
  return quoted + "\"";
}

}  // namespace

namespace {

// The value, or with sigma its sigma, of a flux per monitor count.
std::optional<Value> perMonitorPart(const std::optional<PerMonitor>& flux, bool sigma) {
  if (!flux || (sigma && !flux->sigma)) {
    return std::nullopt;
  }
  const double value = sigma ? *flux->sigma : flux->value;
  return fixed(value, perMonitorDecimals(value));
}

// A pair of columns: a flux per monitor count (key) and its sigma (key_sigma
// or sigmaKey); in the table under heading where it is not empty.
void addPerMonitorColumns(std::vector<Column>& columns, std::string_view key,
                          std::string_view sigmaKey, std::string_view heading,
                          const std::function<std::optional<PerMonitor>(const FileOutcome&)>& flux) {
  constexpr std::size_t kWidth = 13;
  columns.push_back({key, heading, Kind::Number,
                     [flux](const FileOutcome& outcome) { return perMonitorPart(flux(outcome), false); },
                     kWidth, InTable::WithMonitor});
  columns.push_back({sigmaKey, heading.empty() ? "" : "+-", Kind::Number,
                     [flux](const FileOutcome& outcome) { return perMonitorPart(flux(outcome), true); },
                     kWidth, InTable::WithMonitor});
}

// The fluxes per monitor count: the largest component's amplitude (as the
// first CSVs had it alone), the thermal flux of every component together
// (the table's column), with more than one component each one's, and the
// epithermal term's phi.
std::vector<Column> monitorColumns(std::size_t components, bool epithermal) {
  // Keys live as long as the program: the columns only view them.
  static const std::vector<std::string> componentKeys = [] {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < kMostComponents; ++i) {
      const std::string number = formatInteger(static_cast<std::int64_t>(i + 1));
      all.push_back("amplitude_pro_monitor_" + number);
      all.push_back("amplitude_pro_monitor_sigma_" + number);
    }
    return all;
  }();
  std::vector<Column> columns;
  addPerMonitorColumns(columns, "amplitude_pro_monitor", "amplitude_pro_monitor_sigma", "",
                       [](const FileOutcome& outcome) -> std::optional<PerMonitor> {
                         return outcome.poisson ? componentFluxPerMonitor(
                                                      outcome, outcome.poisson->result.mainComponent)
                                                : std::nullopt;
                       });
  addPerMonitorColumns(columns, "fluss_pro_monitor", "fluss_pro_monitor_sigma", "Fluss/Monitor",
                       thermalFluxPerMonitor);
  for (std::size_t i = 0; components > 1 && i < std::min(components, kMostComponents); ++i) {
    addPerMonitorColumns(columns, componentKeys[2 * i], componentKeys[2 * i + 1], "",
                         [i](const FileOutcome& outcome) { return componentFluxPerMonitor(outcome, i); });
  }
  if (epithermal) {
    addPerMonitorColumns(columns, "epithermal_phi_pro_monitor", "epithermal_phi_pro_monitor_sigma",
                         "", epithermalFluxPerMonitor);
  }
  return columns;
}

// monitor: some file of the run has a monitor count.
bool inTable(const Column& column, const FitOptions& options, bool monitor) {
  if (column.heading.empty()) {
    return false;
  }
  switch (column.inTable) {
    case InTable::Always:
      break;
    case InTable::WithSlope:
      return options.method == FitMethod::Poisson &&
             options.backgroundShape == BackgroundShape::Linear;
    case InTable::WithTimeOffset:
      return options.method == FitMethod::Poisson && options.timeOffsetFree;
    case InTable::WithDerived:
      return options.derivedInTable;
    case InTable::WithMonitor:
      return options.method == FitMethod::Poisson && monitor;
  }
  return true;
}

// The table's columns; those of a monitor count before the notes, which
// close every row.
std::vector<const Column*> tableColumns(const FitOptions& options, bool monitor) {
  static const std::vector<Column> monitorShown = monitorColumns(1, false);
  std::vector<const Column*> shown;
  for (const Column& column : columns(options.method)) {
    if (inTable(column, options, monitor)) {
      shown.push_back(&column);
    }
  }
  for (const Column& column : monitorShown) {
    if (inTable(column, options, monitor)) {
      shown.insert(shown.end() - 1, &column);
    }
  }
  return shown;
}

// One line of the table: each cell padded to its column's width (numbers to
// the right, texts to the left), never cut; no blanks at its end.
std::string tableLine(std::span<const Column* const> shown, std::span<const std::string> cells) {
  std::string line;
  for (std::size_t c = 0; c < shown.size(); ++c) {
    const std::size_t width = displayWidth(cells[c]);
    const std::string padding(shown[c]->width > width ? shown[c]->width - width : 0, ' ');
    if (c > 0) {
      line += kColumnGap;
    }
    line += shown[c]->kind == Kind::Number ? padding + cells[c] : cells[c] + padding;
  }
  line.erase(line.find_last_not_of(' ') + 1);
  return line + "\n";
}

}  // namespace

std::string resultTableHeading(const FitOptions& options, bool monitor) {
  const std::vector<const Column*> shown = tableColumns(options, monitor);
  std::vector<std::string> headings;
  for (const Column* column : shown) {
    headings.emplace_back(column->heading);
  }
  return tableLine(shown, headings);
}

std::string resultTableLine(const FileOutcome& outcome, const FitOptions& options,
                            bool monitor) {
  const std::vector<const Column*> shown = tableColumns(options, monitor);
  std::vector<std::string> cells;
  for (const Column* column : shown) {
    if (!outcome.fitted()) {
      // The name and, where the notes stand, the reason; no number is missing.
      cells.push_back(column->key == "datei"     ? cellText(column->value(outcome), "")
                      : column->key == "hinweis" ? std::string(kFailureMark) +
                                                       cellText(column->value(outcome), "")
                                                 : std::string());
      continue;
    }
    // A missing number is a one-sigma side the curve does not reach, or a
    // value without a minimum.
    cells.push_back(cellText(column->value(outcome), column->kind == Kind::Number ? "?" : ""));
  }
  return tableLine(shown, cells);
}

std::string formatResultTable(std::span<const FileOutcome> outcomes, const FitOptions& options) {
  std::string table = resultTableHeading(options);
  for (const FileOutcome& outcome : outcomes) {
    table += resultTableLine(outcome, options);
  }
  return table;
}

namespace {

// The last column of a row of the model choice's table: a model the counts
// reject, and a p-value that is conservative.
std::string modelChoiceRemark(const ModelChoiceRow& row) {
  std::vector<std::string> remarks;
  if (row.status == LikelihoodStatus::Ok && row.probability < kPoorFitProbability) {
    remarks.emplace_back(kPoorFitNote);
  }
  if (row.parameterOnBound && row.dropProbability) {
    remarks.emplace_back("Parameter am Rand: p konservativ");
  }
  return joinNotes(remarks);
}

}  // namespace

std::string formatModelChoiceTables(std::span<const FileOutcome> outcomes) {
  std::string text;
  for (const FileOutcome& outcome : outcomes) {
    if (!outcome.poisson || !outcome.poisson->modelChoice) {
      continue;
    }
    const ModelChoice& choice = *outcome.poisson->modelChoice;
    // The column of the epithermal term only where it was compared: the
    // table of components alone stays as it was.
    const bool epithermal = std::any_of(choice.rows.begin(), choice.rows.end(),
                                        [](const ModelChoiceRow& row) {
                                          return row.composition.epithermal;
                                        });
    std::vector<std::vector<std::string>> rows = {
        {"Komponenten", "Devianz", "FG", "Abfall", "p(Abfall)", "AIC", ""}};
    if (epithermal) {
      rows.front().insert(rows.front().begin() + 1, "Epithermal");
    }
    for (const ModelChoiceRow& row : choice.rows) {
      const bool fitted = row.status == LikelihoodStatus::Ok;
      rows.push_back({formatInteger(static_cast<std::int64_t>(row.composition.components)),
                      fitted ? formatFixed(row.deviance, kDevianceDecimals) : "?",
                      fitted ? formatInteger(row.degreesOfFreedom) : "?",
                      row.drop ? formatFixed(*row.drop, kDevianceDecimals) : "-",
                      row.dropProbability ? formatFixed(*row.dropProbability, kProbabilityDecimals)
                                          : "-",
                      fitted ? formatFixed(row.aic, kDevianceDecimals) : "?",
                      modelChoiceRemark(row)});
      if (epithermal) {
        rows.back().insert(rows.back().begin() + 1, row.composition.epithermal ? "ja" : "nein");
      }
    }
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows) {
      for (std::size_t c = 0; c < row.size(); ++c) {
        widths[c] = std::max(widths[c], displayWidth(row[c]));
      }
    }
    text += "\nModellwahl für " + printableText(outcome.file) + ":\n";
    for (const auto& row : rows) {
      std::string line;
      for (std::size_t c = 0; c < row.size(); ++c) {
        const std::string padding(widths[c] - displayWidth(row[c]), ' ');
        // Numbers to the right; the remark, last, to the left.
        line += (c > 0 ? "  " : "") + (c + 1 < row.size() ? padding + row[c] : row[c]);
      }
      line.erase(line.find_last_not_of(' ') + 1);
      text += line + "\n";
    }
    if (choice.chosen) {
      const ModelComposition& chosen = choice.rows[*choice.chosen].composition;
      text += "gewählt: " + formatInteger(static_cast<std::int64_t>(chosen.components)) +
              " Komponente(n)" +
              (epithermal ? std::string(chosen.epithermal ? " mit epithermischem Anteil"
                                                          : " ohne epithermischen Anteil")
                          : std::string()) +
              ", das einfachste Modell, dessen Erweiterung" + (epithermal ? "en" : "") +
              " die Devianz nicht signifikant senk" + (epithermal ? "en" : "t") +
              " (p(Abfall) >= 0.01)\n";
    } else if (choice.noneDescribes) {
      text += "gewählt: keines, kein Modell beschreibt die Daten (p < " +
              formatFixedTrimmed(kPoorFitProbability, kProbabilityDecimals) + " für jedes): " +
              misfitCauses(outcome.poisson->result) + "\n";
    } else {
      text += "gewählt: keines, schon das einfachste Modell lässt sich nicht fitten\n";
    }
  }
  return text;
}

namespace {

// The CSV's columns: with more than one component the Poisson method's
// per-component columns, the epithermal term's, and with monitor counts the
// amplitude per count, stand before hinweis and fehler, which close the
// results' columns; only the run list's own columns follow them.
std::vector<Column> csvColumns(FitMethod method, std::size_t components, bool epithermal,
                               bool monitor) {
  std::vector<Column> shown = columns(method);
  if (method == FitMethod::Poisson && components > 1) {
    const std::vector<Column> added = componentColumns(components);
    shown.insert(shown.end() - 2, added.begin(), added.end());
  }
  if (method == FitMethod::Poisson && epithermal) {
    const std::vector<Column> added = epithermalColumns();
    shown.insert(shown.end() - 2, added.begin(), added.end());
  }
  if (method == FitMethod::Poisson && monitor) {
    const std::vector<Column> added = monitorColumns(components, epithermal);
    shown.insert(shown.end() - 2, added.begin(), added.end());
  }
  return shown;
}

}  // namespace

namespace {

// The run list's other columns as the CSV's header names them: each under
// its own name, unless a column before it has that name ("hinweis" in the
// list): then with "laufliste_" before it, as often as it takes to be new.
std::vector<std::string> otherColumnKeys(const std::vector<Column>& shown,
                                         std::span<const std::string> otherColumns) {
  std::vector<std::string> keys;
  for (const Column& column : shown) {
    keys.emplace_back(column.key);
  }
  for (const std::string& name : otherColumns) {
    std::string key = printableText(name);
    while (std::find(keys.begin(), keys.end(), key) != keys.end()) {
      key = "laufliste_" + key;
    }
    keys.push_back(std::move(key));
  }
  keys.erase(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(shown.size()));
  return keys;
}

}  // namespace

std::string resultCsvHeader(FitMethod method, std::size_t components, bool epithermal,
                            bool monitor, std::span<const std::string> otherColumns) {
  const std::vector<Column> shown = csvColumns(method, components, epithermal, monitor);
  std::string header;
  for (const Column& column : shown) {
    if (!header.empty()) {
      header += ',';
    }
    header += column.key;
  }
  for (const std::string& key : otherColumnKeys(shown, otherColumns)) {
    header += ',' + csvField(csvTextField(key));
  }
  return header + "\n";
}

std::string resultCsvLine(const FileOutcome& outcome, FitMethod method, std::size_t components,
                          bool epithermal, bool monitor, std::span<const std::string> otherColumns) {
  std::string line;
  bool first = true;
  for (const Column& column : csvColumns(method, components, epithermal, monitor)) {
    if (!first) {
      line += ',';
    }
    first = false;
    const std::string text = cellText(column.value(outcome), "");
    line += csvField(column.kind == Kind::Text ? csvTextField(text) : text);
  }
  // A file named on the command line has none of the list's cells.
  const std::vector<ListCell>& cells = outcome.facts.otherColumns;
  for (const std::string& name : otherColumns) {
    const auto cell = std::find_if(cells.begin(), cells.end(),
                                   [&name](const ListCell& other) { return other.column == name; });
    line += ',' + (cell == cells.end() ? std::string()
                                       : csvField(csvTextField(printableText(cell->value))));
  }
  return line + "\n";
}

std::string formatResultCsv(std::span<const FileOutcome> outcomes, FitMethod method,
                            std::size_t components, bool epithermal) {
  std::vector<std::string> otherColumns;
  for (const FileOutcome& outcome : outcomes) {
    addColumnNames(outcome.facts.otherColumns, otherColumns);
  }
  std::string csv = resultCsvHeader(method, components, epithermal, false, otherColumns);
  for (const FileOutcome& outcome : outcomes) {
    csv += resultCsvLine(outcome, method, components, epithermal, false, otherColumns);
  }
  return csv;
}

namespace {

nlohmann::ordered_json optionalJson(const std::optional<Value>& value) {
  return value ? valueJson(*value) : nlohmann::ordered_json(nullptr);
}

// The components of a fit of several, warmest first.
nlohmann::ordered_json componentsJson(const LikelihoodFit& fit) {
  std::vector<ComponentFit> components = fit.components;
  std::stable_sort(components.begin(), components.end(),
                   [](const ComponentFit& a, const ComponentFit& b) {
                     return a.temperature > b.temperature;
                   });
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ComponentFit& component : components) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    for (const ComponentField& field : componentFields()) {
      entry[field.key] = optionalJson(field.value(fit, component));
    }
    entry["nachweisbar"] = component.detectable;
    list.push_back(std::move(entry));
  }
  return list;
}

// The table of --model-choice: one entry per model, simplest first.
nlohmann::ordered_json modelChoiceJson(const ModelChoice& choice) {
  // The keys of the epithermal term only where it was compared.
  const bool epithermal =
      std::any_of(choice.rows.begin(), choice.rows.end(),
                  [](const ModelChoiceRow& row) { return row.composition.epithermal; });
  nlohmann::ordered_json models = nlohmann::ordered_json::array();
  for (const ModelChoiceRow& row : choice.rows) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    const bool fitted = row.status == LikelihoodStatus::Ok;
    entry["komponenten"] = static_cast<std::int64_t>(row.composition.components);
    if (epithermal) {
      entry["epithermal"] = row.composition.epithermal;
    }
    entry["devianz"] = optionalJson(fitted ? fixed(row.deviance, kDevianceDecimals) : std::nullopt);
    entry["freiheitsgrade"] = fitted ? nlohmann::ordered_json(row.degreesOfFreedom) : nullptr;
    entry["p_wert"] =
        optionalJson(fitted ? fixed(row.probability, kProbabilityDecimals) : std::nullopt);
    entry["abfall"] = optionalJson(row.drop ? fixed(*row.drop, kDevianceDecimals) : std::nullopt);
    entry["abfall_p_wert"] = optionalJson(
        row.dropProbability ? fixed(*row.dropProbability, kProbabilityDecimals) : std::nullopt);
    entry["parameter_am_rand"] = row.parameterOnBound;
    entry["aic"] = optionalJson(fitted ? fixed(row.aic, kDevianceDecimals) : std::nullopt);
    models.push_back(std::move(entry));
  }
  nlohmann::ordered_json result = nlohmann::ordered_json::object();
  result["modelle"] = std::move(models);
  result["gewaehlt_komponenten"] =
      choice.chosen ? nlohmann::ordered_json(static_cast<std::int64_t>(
                          choice.rows[*choice.chosen].composition.components))
                    : nullptr;
  if (epithermal) {
    result["gewaehlt_epithermal"] =
        choice.chosen ? nlohmann::ordered_json(choice.rows[*choice.chosen].composition.epithermal)
                      : nullptr;
  }
  return result;
}

}  // namespace

nlohmann::ordered_json resultRecordJson(const FileOutcome& outcome, FitMethod method) {
  using Json = nlohmann::ordered_json;
  Json entry = Json::object();
  for (const Column& column : columns(method)) {
    const auto value = column.value(outcome);
    entry[column.key] = value ? valueJson(*value) : Json(nullptr);
  }
  if (outcome.poisson && !outcome.poisson->result.covariance.empty()) {
    const LikelihoodFit& fit = outcome.poisson->result;
    const std::size_t size = fit.freeParameters.size();
    Json names = Json::array();
    Json covariance = Json::array();
    Json correlation = Json::array();
    for (std::size_t i = 0; i < size; ++i) {
      names.push_back(parameterKey(fit.freeParameters[i], fit.composition));
      Json covarianceRow = Json::array();
      Json correlationRow = Json::array();
      for (std::size_t j = 0; j < size; ++j) {
        covarianceRow.push_back(fit.covariance[i * size + j]);
        correlationRow.push_back(parameterCorrelation(fit, i, j));
      }
      covariance.push_back(std::move(covarianceRow));
      correlation.push_back(std::move(correlationRow));
    }
    entry["parameter"] = std::move(names);
    entry["kovarianz"] = std::move(covariance);
    entry["korrelation"] = std::move(correlation);
  } else if (method == FitMethod::Poisson) {
    entry["parameter"] = nullptr;
    entry["kovarianz"] = nullptr;
    entry["korrelation"] = nullptr;
  }
  if (outcome.poisson && outcome.poisson->result.components.size() > 1) {
    entry["komponenten"] = componentsJson(outcome.poisson->result);
  }
  if (outcome.poisson && outcome.facts.monitor) {
    const ModelComposition& composition = outcome.poisson->result.composition;
    for (const Column& column : monitorColumns(composition.components, composition.epithermal)) {
      entry[std::string(column.key)] = optionalJson(column.value(outcome));
    }
  }
  if (outcome.poisson && outcome.poisson->result.composition.epithermal) {
    const LikelihoodFit& fit = outcome.poisson->result;
    Json epithermal = Json::object();
    for (const EpithermalField& field : epithermalFields()) {
      epithermal[field.key] = optionalJson(field.value(fit));
    }
    epithermal["form_bestimmt"] = fit.epithermal.shapeDetermined;
    entry["epithermal"] = std::move(epithermal);
  }
  if (outcome.poisson && outcome.poisson->modelChoice) {
    entry["modellwahl"] = modelChoiceJson(*outcome.poisson->modelChoice);
  }
  // In an object of their own, so that no name of the list meets a key of the results.
  if (!outcome.facts.otherColumns.empty()) {
    Json cells = Json::object();
    for (const ListCell& cell : outcome.facts.otherColumns) {
      cells[printableText(cell.column)] = printableText(cell.value);
    }
    entry["laufliste"] = std::move(cells);
  }
  return entry;
}

std::string resultJsonElement(const FileOutcome& outcome, FitMethod method) {
  using Json = nlohmann::ordered_json;
  // Every text is UTF-8 (file names through printableText); replacing is
  // only a guard against throwing.
  const std::string record =
      resultRecordJson(outcome, method).dump(2, ' ', false, Json::error_handler_t::replace);
  // One level deeper, as inside the array: strings hold no raw line ends.
  std::string element = "  ";
  for (const char c : record) {
    element += c;
    if (c == '\n') {
      element += "  ";
    }
  }
  return element;
}

std::string formatResultJson(std::span<const FileOutcome> outcomes, FitMethod method) {
  if (outcomes.empty()) {
    return "[]\n";
  }
  std::string json(kJsonArrayStart);
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    if (i > 0) {
      json += kJsonElementSeparator;
    }
    json += resultJsonElement(outcomes[i], method);
  }
  return json + std::string(kJsonArrayEnd);
}
