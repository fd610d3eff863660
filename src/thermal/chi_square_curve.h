#pragma once

#include <span>

#include "thermal/chi_square_scan.h"
#include "workspace/data_files.h"
#include "workspace/workspace.h"

// Writes one line "T_k   chiSquare[k]" for k = 1 .. chiSquare.size() - 1, the
// temperature from gridTemperature(grid, k); chiSquare[0] is not written.
// Entry 7 and the batch fit write their curve files through this.
void writeChiSquareCurve(DataFileWriter& file, const TemperatureGrid& grid,
                         std::span<const float> chiSquare);
