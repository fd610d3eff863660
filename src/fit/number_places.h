#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where in a spectrum file the reading of its numbers ran into trouble, named
// as an editor shows the file: by line and word. The dialogue's reader gives
// only how far it got; tofspek-fit finds the place again in the file's text
// when it has to name it.

// A spectrum file's text as the reader takes it (every carriage return
// dropped, the data ending at a byte 1A), with the lines of the file itself.
struct NumberedText {
  std::string text;
  // Offsets in text at which lines 2, 3, ... of the file begin, increasing.
  // A line ends in LF, in CR LF or in a CR alone, so a file whose lines end
  // in CR alone is numbered as its editor numbers it, although the reader
  // runs its lines together.
  std::vector<std::size_t> lineStarts;
};

// bytes: the whole file.
NumberedText numberedText(std::string_view bytes);

enum class ReadingTroubleKind {
  NotANumber,  // the reading stopped at a word that is not a number
  Vanished,    // a number that is not 0 but lies below the smallest single, so it reads as 0
};

struct ReadingTrouble {
  ReadingTroubleKind kind;
  std::int64_t line;  // from 1, where word begins
  // The blank-delimited word: the whole of "12,5" where the reader stopped at
  // its comma (after reading 12); at most kLongestShownWord bytes of it,
  // then "...". The bytes as they stand in the file.
  std::string word;
};

inline constexpr std::size_t kLongestShownWord = 40;

// Reads text with the dialogue's reader as readSpectrumNumbers reads at most
// numberCount numbers, and returns the first trouble in file order: a number
// whose digits are not all 0 that reads as 0 (a count would silently be
// lost), or the word at which reading stopped before numberCount numbers.
// None when all numbers read are what their digits say, and reading ended
// only at the end of the text or after numberCount numbers.
std::optional<ReadingTrouble> findReadingTrouble(const NumberedText& text, std::size_t numberCount);
