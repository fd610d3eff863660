#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "fit/report/formats/result_column.h"
#include "likelihood/fit/thermal_fit.h"

// The results of the epithermal term of a fit (--epithermal).

// What a fit with the epithermal term reports of it: the keys of the JSON's
// "epithermal", and the CSV's columns with "epithermal_" before them. A
// sigma is missing where it does not stand (EpithermalSigma; the notes say
// why).
struct EpithermalField {
  std::string_view key;
  std::function<std::optional<CellValue>(const LikelihoodFit&)> value;
};

// Each part's value and its sigma in the order of the model's parameters
// (phi, alpha, lambda1_a, lambda2_a), then the share ("anteil").
const std::vector<EpithermalField>& epithermalFields();

// The CSV's columns of the epithermal term; empty cells for a fit without it.
std::vector<ResultColumn> epithermalColumns();
