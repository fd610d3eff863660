#pragma once

#include <cstdint>
#include <span>

#include "workspace/data_files.h"

// Writes channels 1 .. lineCount as "channel   value" lines, or, when errors
// is not empty, "channel   value   error". values (and errors, when given)
// are indexed by channel and must hold at least lineCount + 1 entries;
// a lineCount of 0 or less writes nothing. Channel 0 is never written.
void writeSpectrumTable(DataFileWriter& writer, std::span<const float> values,
                        std::span<const float> errors, std::int32_t lineCount);

// The same layout for values[i] of channel firstChannel + i (errors, when
// not empty, as many): one line per value.
void writeNumberedTable(DataFileWriter& writer, std::int64_t firstChannel,
                        std::span<const float> values, std::span<const float> errors);
