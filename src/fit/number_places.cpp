#include "fit/number_places.h"

#include <algorithm>
#include <cctype>
#include <streambuf>

#include "workspace/token_reader.h"

namespace {

// The reader over text in memory, telling how far it has read.
class TextSource : public std::streambuf {
 public:
  explicit TextSource(std::string_view text) {
    // The get area is only ever read: nothing is put back.
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
  }
  std::size_t offset() const { return static_cast<std::size_t>(gptr() - eback()); }
};

// The reader's blanks (carriage returns are gone already).
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Where the blank-delimited word around at (not a blank) begins.
std::size_t wordStart(std::string_view text, std::size_t at) {
  while (at > 0 && !isBlank(text[at - 1])) {
    --at;
  }
  return at;
}

// The blank-delimited word of text that begins at first, cut for showing.
std::string wordFrom(std::string_view text, std::size_t first) {
  std::size_t last = first;
  while (last < text.size() && !isBlank(text[last])) {
    ++last;
  }
  if (last - first > kLongestShownWord) {
    return std::string(text.substr(first, kLongestShownWord)) + "...";
  }
  return std::string(text.substr(first, last - first));
}

// The first byte at or after from that is not a blank (text.size() if none).
std::size_t nextNonBlank(std::string_view text, std::size_t from) {
  while (from < text.size() && isBlank(text[from])) {
    ++from;
  }
  return from;
}

// A digit other than 0 before the exponent: the number is not 0, whatever
// it reads as.
bool hasNonZeroDigit(std::string_view number) {
  for (const char c : number) {
    if (c == 'e' || c == 'E') {
      break;
    }
    if (c >= '1' && c <= '9') {
      return true;
    }
  }
  return false;
}

// The trouble of kind with the word around at, on the line where it begins.
ReadingTrouble troubleAt(ReadingTroubleKind kind, const NumberedText& text, std::size_t at) {
  const std::size_t first = wordStart(text.text, at);
  const auto later = std::upper_bound(text.lineStarts.begin(), text.lineStarts.end(), first);
  return {kind, static_cast<std::int64_t>(later - text.lineStarts.begin()) + 1,
          wordFrom(text.text, first)};
}

}  // namespace

NumberedText numberedText(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1A'));
  NumberedText numbered;
  numbered.text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      // A CR before an LF leaves the line end to the LF.
      if (i + 1 == bytes.size() || bytes[i + 1] != '\n') {
        numbered.lineStarts.push_back(numbered.text.size());
      }
      continue;
    }
    numbered.text += c;
    if (c == '\n') {
      numbered.lineStarts.push_back(numbered.text.size());
    }
  }
  return numbered;
}

std::optional<ReadingTrouble> findReadingTrouble(const NumberedText& text,
                                                 std::size_t numberCount) {
  const std::string_view all = text.text;
  TextSource source(all);
  TokenReader reader(source);
  for (std::size_t read = 0; read < numberCount; ++read) {
    const std::size_t start = nextNonBlank(all, source.offset());
    float value = 0.0F;
    switch (reader.readReal(value)) {
      case TokenReader::Result::End:
        return std::nullopt;
      case TokenReader::Result::NotANumber:
        return troubleAt(ReadingTroubleKind::NotANumber, text, start);
      case TokenReader::Result::Ok:
        break;
    }
    if (value == 0.0F && hasNonZeroDigit(all.substr(start, source.offset() - start))) {
      return troubleAt(ReadingTroubleKind::Vanished, text, start);
    }
  }
  return std::nullopt;
}
