/*
 * Prepares a spectrum file's text for reading its counts. It cuts the data at byte 1A, drops
 * carriage returns, blanks comment lines and, when a column is given, keeps only that field of
 * each line. Without a column it refuses a file that looks like a channel-and-counts table. Each
 * line keeps its place, so a later message's line number still names the file's line.
 */
#include "fit/count_columns.h"

#include <vector>

#include "workspace/number_format.h"

namespace {

// Newline is not among the blanks because lines are split first, and carriage returns are dropped
// before that.
constexpr std::string_view kBlanks = " \t\v\f";
constexpr char kEndOfData = '\x1A';
// A table has a few columns (channel, counts, error, ...); a spectrum
// wrapped at a fixed width holds more numbers on each line.
constexpr std::size_t kMostTableColumns = 4;

bool isComment(std::string_view line) {
  const std::size_t first = line.find_first_not_of(kBlanks);
  return first != std::string_view::npos && line[first] == '#';
}

// Runs of blanks separate fields, and a blank line yields none; for example "  1\t 20 " gives 1
// and 20.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = line.find_first_not_of(kBlanks);
  while (at != std::string_view::npos) {
    const std::size_t end = line.find_first_of(kBlanks, at);
    fields.push_back(line.substr(at, end == std::string_view::npos ? end : end - at));
    at = end == std::string_view::npos ? end : line.find_first_not_of(kBlanks, end);
  }
  return fields;
}

std::string lineText(std::size_t line) {
  return "Zeile " + formatInteger(static_cast<std::int64_t>(line));
}

}  // namespace

CountText countText(std::string_view bytes, std::optional<std::int32_t> column) {
  CountText result;
  if (const std::size_t end = bytes.find(kEndOfData); end != std::string_view::npos) {
    bytes = bytes.substr(0, end);
  }
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    if (c != '\r') {
      text += c;
    }
  }
  std::string rewritten;
  rewritten.reserve(text.size());
  std::size_t dataLines = 0;
  std::optional<std::size_t> width;  // of every data line so far; none once two differ
  bool sameWidth = true;
  std::size_t lineNumber = 0;
  // start may equal the size, so a last line without a newline, even an empty one, is still read;
  // last ends the loop.
  for (std::size_t start = 0; start <= text.size(); ++lineNumber) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 1;
    const bool last = end == text.size();
    // A comment contributes nothing but its newline, so the lines after it keep the file's line
    // numbers.
    if (isComment(line)) {
      result.rewritten = true;
    } else {
      const std::vector<std::string_view> fields = fieldsOf(line);
      if (!fields.empty()) {
        ++dataLines;
        sameWidth = sameWidth && (!width || *width == fields.size());
        width = fields.size();
      }
      if (column && !fields.empty()) {
        const auto wanted = static_cast<std::size_t>(*column);
        // lineNumber counts from 0, hence the +1; for example --column 2 on the third line holding
        // one field gives "Zeile 3 hat 1 Spalte, --column 2 verlangt 2".
        if (fields.size() < wanted) {
          result.problem = lineText(lineNumber + 1) + " hat " +
                           formatInteger(static_cast<std::int64_t>(fields.size())) +
                           (fields.size() == 1 ? " Spalte" : " Spalten") + ", --column " +
                           formatInteger(*column) + " verlangt " + formatInteger(*column);
          return result;
        }
        rewritten += fields[wanted - 1];
      } else {
        rewritten += line;
      }
    }
    if (!last) {
      rewritten += '\n';
    }
    if (last) {
      break;
    }
  }
  // For example, 100 lines of two numbers each are refused with the hint --column 2. A single line
  // of three numbers, or lines of ten numbers, pass as one list.
  if (!column && sameWidth && width && *width > 1 && *width <= kMostTableColumns &&
      dataLines >= 2) {
    result.problem = "jede Zeile hat " + formatInteger(static_cast<std::int64_t>(*width)) +
                     " Zahlen (etwa Kanal und Zählwert): mit --column N die Spalte der Zählwerte "
                     "wählen, etwa --column " +
                     formatInteger(static_cast<std::int64_t>(*width));
    return result;
  }
  result.rewritten = result.rewritten || column.has_value();
  // Without comments or a column, the bytes before 1A are returned as read, carriage returns
  // included.
  result.text = result.rewritten ? std::move(rewritten) : std::string(bytes);
  return result;
}
