#include "fit/number_places.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kAll = 1000;

struct TroubleCase {
  std::string bytes;
  std::size_t numberCount;
  std::optional<ReadingTroubleKind> kind;  // none: no trouble
  std::int64_t line;
  std::string word;
};

TEST(NumberPlaces, TheFirstTroubleIsNamedByLineAndWord) {
  const std::string longWord(50, 'x');
  const TroubleCase cases[] = {
      // The German decimal comma: 12 reads, the comma does not; the word is whole.
      {"1\n2\n3 12,5\n", kAll, ReadingTroubleKind::NotANumber, 3, "12,5"},
      {"1\r\n2\r\nabc\r\n", kAll, ReadingTroubleKind::NotANumber, 3, "abc"},
      // Lines that end in CR alone count as the editor shows them; the word
      // is what the reader saw, which runs such lines together.
      {"1\r2\rabc\r", kAll, ReadingTroubleKind::NotANumber, 1, "12abc"},
      {"1\r2\r abc\r", kAll, ReadingTroubleKind::NotANumber, 3, "abc"},
      // A sign alone, and a word of letters after blanks at the line's start.
      {"7 +\n", kAll, ReadingTroubleKind::NotANumber, 1, "+"},
      {"7\n\n   x1\n", kAll, ReadingTroubleKind::NotANumber, 3, "x1"},
      // Too long to show whole.
      {"5 " + longWord, kAll, ReadingTroubleKind::NotANumber, 1,
       std::string(kLongestShownWord, 'x') + "..."},
      // Below the smallest single: 0 in the reading, but not in the file.
      {"5\n1e-99999999999999999999\n", kAll, ReadingTroubleKind::Vanished, 2,
       "1e-99999999999999999999"},
      {"5 -0.00001e-50 x", kAll, ReadingTroubleKind::Vanished, 1, "-0.00001e-50"},
      // The earlier of two troubles.
      {"1e-60 x", kAll, ReadingTroubleKind::Vanished, 1, "1e-60"},
      // Zeros that are zeros, the smallest single (not 0), the end of the text.
      {"0 0.000 -0 0e7 +0.0E-99999 1e-45 4", kAll, std::nullopt, 0, ""},
      {"1 2", kAll, std::nullopt, 0, ""},
      // Nothing after the last number asked for is read, nor after a byte 1A.
      {"1 2 x", 2, std::nullopt, 0, ""},
      {"1 2\x1A x", kAll, std::nullopt, 0, ""},
  };
  for (const TroubleCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    const auto trouble = findReadingTrouble(numberedText(c.bytes), c.numberCount);
    ASSERT_EQ(trouble.has_value(), c.kind.has_value());
    if (trouble) {
      EXPECT_EQ(trouble->kind, *c.kind);
      EXPECT_EQ(trouble->line, c.line);
      EXPECT_EQ(trouble->word, c.word);
    }
  }
}

TEST(NumberPlaces, TheTextIsWhatTheReaderTakesWithTheFilesLines) {
  const NumberedText numbered = numberedText(
      "a\r\nb\rc\nd\x1A"
      "e\nf");
  EXPECT_EQ(numbered.text, "a\nbc\nd");
  // Lines 2, 3, 4 begin at b, c and d.
  EXPECT_EQ(numbered.lineStarts, (std::vector<std::size_t>{2, 3, 5}));
}

}  // namespace
