#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "fit/report/formats/result_column.h"
#include "likelihood/fit/thermal_fit.h"

// The results of each component of a fit of several (--components).

// What a fit of several components reports of each: the JSON keys of an
// entry of "komponenten", and the CSV's columns with the component's number.
struct ComponentField {
  std::string_view key;
  std::function<std::optional<CellValue>(const LikelihoodFit&, const ComponentFit&)> value;
};

// In the order both formats list them: the temperature and its interval's
// sides (absent on an end of the search range, the sides also where the
// component cannot be told apart), the share and its sigma (absent without
// covariance).
const std::vector<ComponentField>& componentFields();

// The CSV's columns of components 1 .. components, numbered in the model's
// order as the names of the covariance are ("temperatur_k_2" is the same
// component in both); the first carries "_1" since the unnumbered columns
// belong to the component with the largest share.
std::vector<ResultColumn> componentColumns(std::size_t components);
