#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What tofspek-fit reads of a spectrum file's lines besides the numbers one
// after another: a line whose first character that is not a blank is # is
// a comment, and a file whose other lines all hold the same number of
// fields, more than one, is a table (channel and counts, say) that read as
// one list of numbers would fit channel numbers as counts.

struct CountText {
  // The text to read the numbers from, line for line as in the file (so that
  // a message names the file's line): comments blanked, and with a column
  // only that column's field of each line; without either, the file's bytes.
  std::string text;
  // The German reason the file cannot be read so; "" when it can.
  std::string problem;
  // The text differs from the file's: it holds comments or a column was taken.
  bool rewritten = false;
};

// bytes of a spectrum file up to a byte 1A (which ends the data), carriage
// returns dropped, and column the column (from 1) of the counts or none.
// Without a column a table of two or more lines of the same width (two to
// four fields; a spectrum wrapped at a fixed width has more) is
// refused with a reason that names --column N; with one, a line with fewer
// fields is refused, naming it.
CountText countText(std::string_view bytes, std::optional<std::int32_t> column);
