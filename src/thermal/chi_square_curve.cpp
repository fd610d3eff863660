#include "thermal/chi_square_curve.h"

#include <cstddef>
#include <cstdint>

void writeChiSquareCurve(DataFileWriter& file, const TemperatureGrid& grid,
                         std::span<const float> chiSquare) {
  // The scan keeps scanSteps and the curve together; the curve's own length
  // is the bound that can never read past it.
  const std::int32_t temperatures = channelsIn(chiSquare);
  for (std::int64_t k = 1; k <= temperatures; ++k) {
    file.writeReal(gridTemperature(grid, static_cast<std::int32_t>(k)));
    file.writeColumnGap();
    file.writeReal(chiSquare[static_cast<std::size_t>(k)]);
    file.endLine();
  }
}
