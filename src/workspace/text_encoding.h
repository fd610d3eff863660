#pragma once

#include <string>
#include <string_view>

// How the program's own German texts reach the terminal. The texts are kept
// in UTF-8; a terminal whose locale names ISO 8859-1 or ISO 8859-15 gets the
// single-byte letters instead.
enum class TextEncoding { Utf8, Latin1 };

// The encoding that a locale name such as "de_DE.ISO-8859-15@euro" asks for.
TextEncoding encodingForLocale(std::string_view localeName);

// The encoding of the user's locale: the first set of LC_ALL, LC_CTYPE, LANG.
TextEncoding encodingFromEnvironment();

// The program text utf8 in the given encoding. Only the program's own texts
// pass through here; names typed by the user are shown as typed.
std::string encodeText(std::string_view utf8, TextEncoding encoding);

// bytes as text that is valid UTF-8 and holds no control character, for file
// names shown on a terminal or written into CSV, JSON, SVG and HTML. Each byte
// that is not part of a valid UTF-8 sequence, and each byte of a control
// character (U+0000 to U+001F, U+007F to U+009F), of an invisible or
// reordering format character (the bidirectional overrides such as U+202E,
// zero-width characters, the byte-order mark, tags; see the .cpp) or of a
// character XML cannot hold (U+FFFE, U+FFFF), becomes "\xHH" with two
// upper-case hex digits; a backslash becomes "\\". Everything else stays,
// so the bytes can be recovered: "M\xE4rz" is the Latin-1 name "M<E4>rz".
std::string printableText(std::string_view bytes);
