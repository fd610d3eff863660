#pragma once

#include <optional>
#include <vector>

#include "fit/report/formats/result_column.h"

// The columns of the Poisson method: the method, the temperature with its
// interval's sides (absent on an end of the search range), the amplitude
// of the same component, background, slope and offset of time zero where
// fitted, each with its sigma, deviance, degrees of freedom, deviance per
// degree, p-value and the channels fitted; then the closing columns
// (withClosingColumns).
const std::vector<ResultColumn>& poissonColumns();

// A column's value that get makes of a Poisson fit's result; absent for a
// file without one. The columns of components and of the epithermal term
// are values of a Poisson fit too.
template <typename Get>
ColumnValue ofPoisson(Get get) {
  return [get](const FileOutcome& outcome) -> std::optional<CellValue> {
    if (!outcome.poisson) {
      return std::nullopt;
    }
    return get(outcome.poisson->result);
  };
}
