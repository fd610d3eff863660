#include "workspace/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextEncoding, LocaleNamesThatAskForLatin1) {
  const struct {
    const char* locale;
    TextEncoding expected;
  } cases[] = {
      {"de_DE.UTF-8", TextEncoding::Utf8},
      {"de_DE.utf8", TextEncoding::Utf8},
      {"de_DE.ISO-8859-1", TextEncoding::Latin1},
      {"de_DE.iso88591", TextEncoding::Latin1},
      {"de_DE.ISO-8859-15@euro", TextEncoding::Latin1},
      {"de_AT.ISO_8859-15", TextEncoding::Latin1},
      {"de_DE.ISO-8859-2", TextEncoding::Utf8},  // another single-byte set: not ours
      {"de_DE@euro", TextEncoding::Utf8},
      {"C", TextEncoding::Utf8},
      {"", TextEncoding::Utf8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, encodingForLocale(c.locale)) << c.locale;
  }
}

TEST(TextEncoding, GermanLettersBecomeSingleBytes) {
  EXPECT_EQ("\xE4\xF6\xFC\xC4\xD6\xDC\xDF", encodeText("äöüÄÖÜß", TextEncoding::Latin1));
  EXPECT_EQ(
      "Me\xDF"
      "daten",
      encodeText("Meßdaten", TextEncoding::Latin1));
  EXPECT_EQ("Meßdaten", encodeText("Meßdaten", TextEncoding::Utf8));
}

// Names of files as the outputs show them: valid UTF-8 without control
// characters, and the original bytes recoverable.
TEST(TextEncoding, PrintableTextEscapesWhatIsNotPlainUtf8) {
  const struct {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"t300.asc", "t300.asc"},
      {"März ÄÖÜ €.asc", "März ÄÖÜ €.asc"},      // valid UTF-8 stays
      {"M\xE4rz.asc", "M\\xE4rz.asc"},           // Latin-1: the byte, not U+FFFD
      {"a\\xE4.asc", "a\\\\xE4.asc"},            // a backslash is doubled: no confusion
      {"\x1B]0;TITEL\a", "\\x1B]0;TITEL\\x07"},  // a terminal's title sequence
      {"zeile\neins\r\t", "zeile\\x0Aeins\\x0D\\x09"},
      {std::string("null\0", 5), "null\\x00"},
      {"\x7F", "\\x7F"},
      {"\xC2\x9B"
       "31m",
       "\\xC2\\x9B31m"},                                            // C1 control CSI in UTF-8
      {"\xC2\xA0", "\xC2\xA0"},                                     // no-break space is printable
      {"\xEF\xBF\xBE\xEF\xBF\xBD", "\\xEF\\xBF\\xBE\xEF\xBF\xBD"},  // U+FFFE, then U+FFFD
      {"\xC0\xAF", "\\xC0\\xAF"},                                   // overlong '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                          // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},                 // beyond U+10FFFF
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                     // four bytes, valid
      {"\xE2\x82", "\\xE2\\x82"},                                   // cut off at the end
      {"\xE2\x82"
       "a",
       "\\xE2\\x82a"},  // cut off before ASCII
      // Characters that show nothing or turn what follows around: a name
      // "abc<U+202E>txt.exe" would show as "abcexe.txt".
      {"abc\xE2\x80\xAEtxt.exe", "abc\\xE2\\x80\\xAEtxt.exe"},           // right-to-left override
      {"\xE2\x81\xA6x\xE2\x81\xA9", "\\xE2\\x81\\xA6x\\xE2\\x81\\xA9"},  // isolate
      {"a\xE2\x80\x8B"
       "b",
       "a\\xE2\\x80\\x8Bb"},  // zero-width space
      {"\xEF\xBB\xBF"
       "datei",
       "\\xEF\\xBB\\xBF"
       "datei"},  // byte-order mark
      {"a\xC2\xAD"
       "b",
       "a\\xC2\\xAD"
       "b"},                                                     // soft hyphen
      {"\xE2\x80\xA8", "\\xE2\\x80\\xA8"},                       // line separator
      {"\xF3\xA0\x80\x81", "\\xF3\\xA0\\x80\\x81"},              // language tag
      {"\xE2\x80\x90\xE2\x80\xAF", "\xE2\x80\x90\xE2\x80\xAF"},  // hyphen, narrow space
      {"\xD7\xA9\xD7\x9C", "\xD7\xA9\xD7\x9C"},  // Hebrew letters keep their own direction
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, printableText(c.bytes)) << c.bytes;
  }
}

}  // namespace
