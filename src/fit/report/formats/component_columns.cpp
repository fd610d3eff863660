/*
 * Defines what each component of a multi-component fit reports, and builds the numbered CSV
 * columns for it. componentColumns precomputes every key for up to kMostComponents once, in a
 * static vector, so the string_view keys in the columns stay valid. Each column reads component i
 * through the matching field. It is empty when the fit has fewer components or ofPoisson yields
 * nothing.
 */
#include "fit/report/formats/component_columns.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "fit/report/formats/poisson_columns.h"
#include "fit/report/formats/result_decimals.h"
#include "likelihood/fit/held_components.h"
#include "likelihood/terms/spectrum_model.h"
#include "workspace/number_format.h"

namespace {

// A temperature on an end of the search range is where the search stopped,
// not a result.
std::optional<CellValue> componentTemperature(const ComponentFit& component) {
  // A temperature lying on an end of the search range gives an empty cell rather than a number.
  return temperatureOnSearchEdge(component.temperature)
             ? std::nullopt
             : fixedCell(component.temperature, kTemperatureDecimals);
}

// A side of the temperature's interval, where the component can be told apart.
std::optional<CellValue> componentSide(const ComponentFit& component,
                                       const std::optional<double>& bound) {
  // Both conditions must hold: the component is detectable and its temperature is off the search
  // edge. The cell then holds the bound's distance from the temperature.
  return component.detectable && !temperatureOnSearchEdge(component.temperature)
             ? distanceCell(bound, component.temperature, kTemperatureDecimals)
             : std::nullopt;
}

}  // namespace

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
      {"anteil", [](const LikelihoodFit&,
                    const ComponentFit& c) { return fixedCell(c.share, kShareDecimals); }},
      // A share's sigma comes from the covariance, and without one there is none.
      {"anteil_sigma",
       [](const LikelihoodFit& fit, const ComponentFit& c) -> std::optional<CellValue> {
         // An empty covariance means no share sigma, even though the share itself is still
         // written.
         return fit.covariance.empty() ? std::nullopt : fixedCell(c.shareSigma, kShareDecimals);
       }},
  };
  return all;
}

std::vector<ResultColumn> componentColumns(std::size_t components) {
  // Keys live as long as the program: the columns only view them.
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> all;
    // Keys are laid out component-major. With five fields, component 2 (i = 1) and field f = 1 sit
    // at index 6, "sigma_unten_k_2".
    for (std::size_t i = 0; i < kMostComponents; ++i) {
      for (const ComponentField& field : componentFields()) {
        all.push_back(std::string(field.key) + "_" +
                      formatInteger(static_cast<std::int64_t>(i + 1)));
      }
    }
    return all;
  }();
  std::vector<ResultColumn> list;
  // Capping at kMostComponents keeps i * fields + f inside the precomputed keys.
  for (std::size_t i = 0; i < std::min(components, kMostComponents); ++i) {
    for (std::size_t f = 0; f < componentFields().size(); ++f) {
      const ComponentField& field = componentFields()[f];
      list.push_back({keys[i * componentFields().size() + f], "", CellKind::Number,
                      ofPoisson([i, &field](const LikelihoodFit& fit) -> std::optional<CellValue> {
                        // A fit with fewer components than the columns asked for leaves the
                        // higher-numbered cells empty.
                        return i < fit.components.size() ? field.value(fit, fit.components[i])
                                                         : std::nullopt;
                      })});
    }
  }
  return list;
}
