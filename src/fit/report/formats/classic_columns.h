#pragma once

#include <vector>

#include "fit/report/formats/result_column.h"

// The columns of the classic chi-square method: the minimum's temperature
// with its one-sigma sides (absent where the curve does not reach them, and
// everything of the minimum absent where the fit found none), chi², degrees
// of freedom, chi²/FG, the background with its spread, channel zero, where
// the minimum lies, the grid's best point, the channels fitted and the grid
// points without a model; then the closing columns (withClosingColumns).
const std::vector<ResultColumn>& classicColumns();
