/*
 * Builds each file's JSON record from the method's columns, then adds the Poisson fit's extras.
 * These are the parameter names with covariance and correlation, the components warmest first, the
 * fluxes per monitor count, the epithermal object and the model-choice table. The run list's
 * unknown columns come last, in an object of their own. resultJsonElement dumps one record
 * indented as an array element. formatResultJson joins elements with the same start, separator and
 * end constants a streaming caller uses, so both paths give identical bytes.
 */
#include "fit/report/formats/result_json.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "fit/report/formats/component_columns.h"
#include "fit/report/formats/epithermal_columns.h"
#include "fit/report/formats/monitor_columns.h"
#include "fit/report/formats/result_column.h"
#include "fit/report/formats/result_decimals.h"
#include "likelihood/terms/spectrum_model.h"
#include "workspace/number_format.h"
#include "workspace/text_encoding.h"

namespace {

// The names of the parameters in the JSON covariance; further components'
// amplitude and temperature carry their number ("temperatur_k_2"), the
// epithermal term's are those of its JSON object with "epithermal_" before.
std::string parameterKey(Parameter parameter, const ModelComposition& composition) {
  // Tested first, since the component branch below takes every index from kParameterCount on.
  if (composition.epithermal &&
      parameter >= epithermalParameter(composition, EpithermalPart::Phi)) {
    const std::size_t part = parameter - epithermalParameter(composition, EpithermalPart::Phi);
    // The 2 * part step skips the sigma field that follows each value field in epithermalFields,
    // as in epithermal_phi, epithermal_phi_sigma.
    return "epithermal_" + std::string(epithermalFields()[2 * part].key);
  }
  if (parameter >= kParameterCount) {
    // Two indices per further component, amplitude then temperature. For example, kParameterCount
    // + 3 gives component 3 / 2 + 2 = 3, and 3 % 2 = 1 picks temperatur_k_3; the + 2 is there
    // because the first component uses the base names.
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
    // kTimeOffset and kParameterCount fall through to the return below, so every enumerator is
    // named and every path returns a key.
    case kTimeOffset:
    case kParameterCount:
      break;
  }
  return "t0_versatz_kanaele";
}

nlohmann::ordered_json optionalJson(const std::optional<CellValue>& value) {
  return value ? valueJson(*value) : nlohmann::ordered_json(nullptr);
}

// The components of a fit of several, warmest first.
nlohmann::ordered_json componentsJson(const LikelihoodFit& fit) {
  std::vector<ComponentFit> components = fit.components;
  // Sorts a copy, so the fit's own component order is left as it is; stable_sort keeps components
  // of equal temperature in that order.
  std::stable_sort(
      components.begin(), components.end(),
      [](const ComponentFit& a, const ComponentFit& b) { return a.temperature > b.temperature; });
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ComponentFit& component : components) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    for (const ComponentField& field : componentFields()) {
      entry[field.key] = optionalJson(field.value(fit, component));
    }
    // Written after the componentFields keys, so every entry ends with nachweisbar.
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
    // Deviance, degrees of freedom, p-value and AIC are written only for an Ok fit and are null
    // otherwise. The drop and its p-value depend on their own optionals, and parameter_am_rand is
    // written in every case.
    const bool fitted = row.status == LikelihoodStatus::Ok;
    entry["komponenten"] = static_cast<std::int64_t>(row.composition.components);
    if (epithermal) {
      entry["epithermal"] = row.composition.epithermal;
    }
    entry["devianz"] =
        optionalJson(fitted ? fixedCell(row.deviance, kDevianceDecimals) : std::nullopt);
    entry["freiheitsgrade"] = fitted ? nlohmann::ordered_json(row.degreesOfFreedom) : nullptr;
    entry["p_wert"] =
        optionalJson(fitted ? fixedCell(row.probability, kProbabilityDecimals) : std::nullopt);
    entry["abfall"] =
        optionalJson(row.drop ? fixedCell(*row.drop, kDevianceDecimals) : std::nullopt);
    entry["abfall_p_wert"] = optionalJson(
        row.dropProbability ? fixedCell(*row.dropProbability, kProbabilityDecimals) : std::nullopt);
    entry["parameter_am_rand"] = row.parameterOnBound;
    entry["aic"] = optionalJson(fitted ? fixedCell(row.aic, kDevianceDecimals) : std::nullopt);
    models.push_back(std::move(entry));
  }
  nlohmann::ordered_json result = nlohmann::ordered_json::object();
  result["modelle"] = std::move(models);
  // chosen indexes rows; without it the chosen keys are null. Like each row's epithermal key,
  // gewaehlt_epithermal exists only when some row has the epithermal term.
  result["gewaehlt_komponenten"] = choice.chosen
                                       ? nlohmann::ordered_json(static_cast<std::int64_t>(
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
  // ordered_json keeps insertion order, so the record's keys come out in the columns' order.
  for (const ResultColumn& column : methodColumns(method)) {
    entry[column.key] = optionalJson(column.value(outcome));
  }
  // The covariance is one row-major vector over the free parameters only; with 3 free parameters,
  // entry (1, 2) is covariance[1 * 3 + 2] = covariance[5]. Without a covariance a Poisson record
  // still gets the three keys as null, so every Poisson record has them; classic records do not.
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
  // A single component is already covered by the record's own temperature and amplitude columns,
  // so komponenten appears only for two or more.
  if (outcome.poisson && outcome.poisson->result.components.size() > 1) {
    entry["komponenten"] = componentsJson(outcome.poisson->result);
  }
  // The monitor columns follow the composition the fit actually used, so each record lists the
  // fluxes of its own model.
  if (outcome.poisson && outcome.facts.monitor) {
    const ModelComposition& composition = outcome.poisson->result.composition;
    for (const ResultColumn& column :
         monitorColumns(composition.components, composition.epithermal)) {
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
      // A column name that occurs twice overwrites the earlier cell, so the last value stays.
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
  // Each newline in the dump starts a new line of the record, so adding two spaces after it
  // indents every line but the first; the leading two spaces cover that one.
  for (const char c : record) {
    element += c;
    if (c == '\n') {
      element += "  ";
    }
  }
  return element;
}

std::string formatResultJson(std::span<const FileOutcome> outcomes, FitMethod method) {
  // An empty list is written as [] on one line, because the start and end constants alone would
  // leave an empty line between the brackets.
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
