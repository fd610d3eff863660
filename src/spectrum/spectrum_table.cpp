/*
 * Writes a spectrum as a text table through DataFileWriter. writeSpectrumTable trims the
 * channel-indexed arrays to channels 1 .. lineCount and passes them to writeNumberedTable, which
 * writes one line per value.
 */
#include "spectrum/spectrum_table.h"

#include <cstddef>

void writeSpectrumTable(DataFileWriter& writer, std::span<const float> values,
                        std::span<const float> errors, std::int32_t lineCount) {
  if (lineCount <= 0) {
    return;
  }
  // The cast is checked positive above, and subspan(1, lines) skips channel 0.
  const auto lines = static_cast<std::size_t>(lineCount);
  writeNumberedTable(writer, 1, values.subspan(1, lines),
                     errors.empty() ? errors : errors.subspan(1, lines));
}

void writeNumberedTable(DataFileWriter& writer, std::int64_t firstChannel,
                        std::span<const float> values, std::span<const float> errors) {
  for (std::size_t index = 0; index < values.size(); ++index) {
    // The line's number comes from the value's position, so a firstChannel of 1 gives 1, 2, 3, ...
    writer.writeInteger(firstChannel + static_cast<std::int64_t>(index));
    writer.writeColumnGap();
    writer.writeReal(values[index]);
    if (!errors.empty()) {
      writer.writeColumnGap();
      writer.writeReal(errors[index]);
    }
    writer.endLine();
  }
}
