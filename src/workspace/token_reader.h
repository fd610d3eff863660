#pragma once

#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>

// Longest number token the reader converts. A longer run of number characters
// is consumed (so memory stays bounded whatever the input holds) and reported
// as not a number.
inline constexpr std::size_t kMaxNumberTokenLength = 4096;

// Reads whitespace-delimited answers from a character source with the
// semantics of formatted input: leading whitespace (blank, tab, line ends,
// vertical tab, form feed) is skipped, a value ends at the first character
// that cannot continue it, and that character is left for the next read.
// The reader never consumes more than the value: it looks one character
// ahead, or, where the source holds the characters in its buffer already
// (a file), at the whole number there, which it converts where it lies.
class TokenReader {
 public:
  enum class Result {
    Ok,          // target holds the value read
    NotANumber,  // target unchanged; what could not start a number is left unread
    End,         // the source ended before a token began; target unchanged
  };

  explicit TokenReader(std::streambuf& source) : source_(&source) {}

  // An optional sign and decimal digits. A sign without digits is consumed.
  // A value outside the 32-bit range is not a number (its digits are consumed).
  Result readInteger(std::int32_t& target);

  // A decimal real rounded to the nearest single: optional sign, digits with at
  // most one point, optional exponent (e or E, optional sign, digits). Directly
  // after a sign the capital words INF and NAN are accepted. Beyond the single
  // range the value becomes infinity, below it zero (keeping the sign). An e
  // without exponent digits is consumed and ignored.
  Result readReal(float& target);

  // At most maxLength non-blank characters; the rest of a longer token is left.
  Result readWord(std::size_t maxLength, std::string& target);

  // Drops everything up to and including the next line end.
  void skipRestOfLine();

 private:
  // Skips whitespace; false when the source has ended.
  bool skipWhitespace();
  int peek() { return source_->sgetc(); }
  void advance() { source_->sbumpc(); }

  std::streambuf* source_;
};

// Converts a complete decimal real without sign ("12.5e-3", digits required
// in the mantissa) to the nearest single, with infinity on overflow and zero
// on underflow. Exposed for the reader's tests and the formatter's round trip.
float convertUnsignedReal(const char* first, const char* last);
