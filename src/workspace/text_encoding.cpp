#include "workspace/text_encoding.h"

#include <cctype>
#include <cstdlib>

namespace {

// The length of the valid UTF-8 sequence at the start of text (overlong
// forms and surrogates are not valid), or 0.
std::size_t validSequenceLength(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(0);
  std::size_t length = 0;
  unsigned low = 0x80U;  // range of the second byte
  unsigned high = 0xBFU;
  if (lead < 0x80U) {
    return 1;
  }
  if (lead >= 0xC2U && lead <= 0xDFU) {
    length = 2;
  } else if (lead >= 0xE0U && lead <= 0xEFU) {
    length = 3;
    low = lead == 0xE0U ? 0xA0U : 0x80U;
    high = lead == 0xEDU ? 0x9FU : 0xBFU;
  } else if (lead >= 0xF0U && lead <= 0xF4U) {
    length = 4;
    low = lead == 0xF0U ? 0x90U : 0x80U;
    high = lead == 0xF4U ? 0x8FU : 0xBFU;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if ((byte(i) & 0xC0U) != 0x80U) {
      return 0;
    }
  }
  return length;
}

// The code point of a valid sequence.
char32_t codePoint(std::string_view sequence) {
  const auto byte = [&sequence](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
  if (sequence.size() == 1) {
    return byte(0);
  }
  constexpr unsigned kLeadBits[] = {0, 0, 0x1FU, 0x0FU, 0x07U};
  char32_t point = byte(0) & kLeadBits[sequence.size()];
  for (std::size_t i = 1; i < sequence.size(); ++i) {
    point = (point << 6U) | (byte(i) & 0x3FU);
  }
  return point;
}

// Characters that a name may hold to deceive its reader: a control
// character a terminal acts on; a format character that shows nothing
// (soft hyphen, zero-width space and joiners, the byte-order mark, the
// language tags) or that reorders what follows (the bidirectional marks,
// embeddings, overrides and isolates: "abc", U+202E, "txt.exe" shows as
// "abcexe.txt"); a line or paragraph separator; and what XML cannot hold.
bool isHiddenOrNonCharacter(char32_t point) {
  struct Range {
    char32_t first;
    char32_t last;
  };
  static constexpr Range kHidden[] = {
      {0x0000, 0x001F}, {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x061C, 0x061C}, {0x180E, 0x180E},
      {0x200B, 0x200F}, {0x2028, 0x202E},   {0x2060, 0x206F},   {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB},
      {0xFFFE, 0xFFFF}, {0x1D173, 0x1D17A}, {0xE0000, 0xE007F},
  };
  for (const Range& range : kHidden) {
    if (point >= range.first && point <= range.last) {
      return true;
    }
  }
  return false;
}

}  // namespace

TextEncoding encodingForLocale(std::string_view localeName) {
  const std::size_t dot = localeName.find('.');
  if (dot == std::string_view::npos) {
    return TextEncoding::Utf8;
  }
  std::string_view codeset = localeName.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  // Locale names spell the character set loosely: ISO-8859-1, iso88591, ISO_8859-15.
  std::string normalised;
  for (const char c : codeset) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      normalised.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
  }
  return normalised == "iso88591" || normalised == "iso885915" ? TextEncoding::Latin1
                                                               : TextEncoding::Utf8;
}

TextEncoding encodingFromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      return encodingForLocale(value);
    }
  }
  return TextEncoding::Utf8;
}

std::string encodeText(std::string_view utf8, TextEncoding encoding) {
  if (encoding == TextEncoding::Utf8) {
    return std::string(utf8);
  }
  // The texts hold only ASCII and Latin-1 letters, which UTF-8 writes as the
  // two bytes C2 or C3 followed by a continuation byte.
  std::string latin1;
  latin1.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if ((lead == 0xC2 || lead == 0xC3) && i + 1 < utf8.size()) {
      const auto trail = static_cast<unsigned char>(utf8[i + 1]);
      latin1.push_back(static_cast<char>(((lead & 0x03U) << 6U) | (trail & 0x3FU)));
      ++i;
    } else {
      latin1.push_back(utf8[i]);
    }
  }
  return latin1;
}

std::string printableText(std::string_view bytes) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t length = validSequenceLength(bytes.substr(at));
    const bool escaped = length == 0 || isHiddenOrNonCharacter(codePoint(bytes.substr(at, length)));
    if (length == 0) {
      length = 1;  // the byte alone; what follows is looked at afresh
    }
    for (std::size_t i = at; i < at + length; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (escaped) {
        text += "\\x";
        text += kHexDigits[byte >> 4U];
        text += kHexDigits[byte & 0x0FU];
      } else if (bytes[i] == '\\') {
        text += "\\\\";
      } else {
        text += bytes[i];
      }
    }
    at += length;
  }
  return text;
}
