#include "workspace/token_reader.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "workspace/powers_of_ten.h"

namespace {

constexpr int kEnd = std::char_traits<char>::eof();

bool isWhitespace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Decimal exponent of the leading non-zero digit of a valid unsigned decimal
// real (0 when every digit is zero). Decides overflow against underflow when
// the conversion is out of range: single precision spans 1e-45 to 3.4e38, so
// the sign of this exponent is enough.
long long leadingDigitExponent(std::string_view number) {
  const std::size_t exponentMark = number.find_first_of("eE");
  const std::string_view mantissa = number.substr(0, exponentMark);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t firstNonZero = mantissa.find_first_not_of("0.");
  if (firstNonZero == std::string_view::npos) {
    return 0;
  }
  long long leading = firstNonZero < point ? static_cast<long long>(point - firstNonZero) - 1
                                           : -static_cast<long long>(firstNonZero - point);
  if (exponentMark != std::string_view::npos) {
    long long exponent = 0;
    std::from_chars(number.data() + exponentMark + 1 + (number[exponentMark + 1] == '+'),
                    number.data() + number.size(), exponent);
    leading += exponent;
  }
  return leading;
}

// std::streambuf keeps its buffer pointers to itself and its heirs; a
// pointer to such a member, named through an heir, is the standard way to
// reach them for any source.
struct BufferedCharacters : std::streambuf {
  static const char* next(std::streambuf& source) { return (source.*&BufferedCharacters::gptr)(); }
  static const char* end(std::streambuf& source) { return (source.*&BufferedCharacters::egptr)(); }
  static void consume(std::streambuf& source, std::size_t count) {
    (source.*&BufferedCharacters::gbump)(static_cast<int>(count));
  }
};

// Digits of a decimal whose value a 64-bit integer holds whatever they are.
constexpr int kPlainDigits = 19;
// Digits of an exponent that may be converted as they stand; a longer one is
// clamped first, because the conversion's overflow test reads the exponent
// as a 64-bit integer.
constexpr int kPlainExponentDigits = 9;
// Clamped: any exponent of ten digits is already far beyond every range.
constexpr long long kExponentClamp = 1'000'000'000;

// The single nearest to digits * 10^exponent, when one rounding in double
// settles it: digits below 2^53 and a power of ten that a double holds
// exactly make the double product (or quotient) the decimal rounded once.
// Its nearest single is then the decimal's, unless it is itself the midpoint
// between two singles (the decimal may lie on either side of it) or lies
// below the normal singles, where that midpoint test does not apply. False
// in those rare cases, and for any other digits or exponent.
bool nearestSingleOfPlainDecimal(std::uint64_t digits, int exponent, float& single) {
  if (digits >= (std::uint64_t{1} << 53) || exponent < -kLargestExactPowerOfTen ||
      exponent > kLargestExactPowerOfTen) {
    return false;
  }
  const auto value = static_cast<double>(digits);
  const double power = kExactPowersOfTen[static_cast<std::size_t>(std::abs(exponent))];
  const double rounded = exponent >= 0 ? value * power : value / power;
  // The low 29 significand bits are those a rounding to single drops.
  constexpr std::uint64_t kDropped = (std::uint64_t{1} << 29) - 1;
  constexpr std::uint64_t kMidpoint = std::uint64_t{1} << 28;
  if ((rounded != 0.0 && rounded < 0x1p-126) ||
      (std::bit_cast<std::uint64_t>(rounded) & kDropped) == kMidpoint) {
    return false;
  }
  single = static_cast<float>(rounded);
  return true;
}

// The text convertUnsignedReal takes for a mantissa and an exponent read
// digit by digit: the exponent written anew, clamped.
std::string canonicalNumber(std::string_view mantissa, bool exponentNegative, long long exponent,
                            int exponentDigits) {
  std::string number(mantissa);
  if (exponentDigits > 0) {
    number += exponentNegative ? "e-" : "e";
    number += std::to_string(exponent);
  }
  return number;
}

// The characters of a number that lie in the source's buffer already, read
// where they lie: nothing is consumed until commit. Only as many characters
// as the longest token are looked at; a look beyond them, or beyond the
// buffer's end, where the number may go on, cuts the reading short, and the
// reader starts again from the source itself.
class BufferCursor {
 public:
  explicit BufferCursor(std::streambuf& source)
      : begin_(BufferedCharacters::next(source)),
        next_(begin_),
        end_(begin_ + std::min(static_cast<std::size_t>(BufferedCharacters::end(source) - begin_),
                               kMaxNumberTokenLength + 1)) {}

  int peek() {
    if (next_ == end_) {
      cut_ = true;
      return kEnd;
    }
    return static_cast<unsigned char>(*next_);
  }
  void advance() { ++next_; }
  void takeMantissa(int /*c*/) {
    if (mantissaBegin_ == nullptr) {
      mantissaBegin_ = next_;
    }
    ++next_;
    mantissaEnd_ = next_;
  }
  void markNumberEnd() { numberEnd_ = next_; }
  bool overlong() const { return false; }  // cut short instead
  float convert(bool exponentNegative, long long exponent, int exponentDigits) const {
    if (exponentDigits <= kPlainExponentDigits) {
      return convertUnsignedReal(mantissaBegin_, numberEnd_);
    }
    const std::string number =
        canonicalNumber({mantissaBegin_, static_cast<std::size_t>(mantissaEnd_ - mantissaBegin_)},
                        exponentNegative, exponent, exponentDigits);
    return convertUnsignedReal(number.data(), number.data() + number.size());
  }

  bool cut() const { return cut_; }
  void commit(std::streambuf& source) const {
    BufferedCharacters::consume(source, static_cast<std::size_t>(next_ - begin_));
  }

 private:
  const char* begin_;
  const char* next_;
  const char* end_;
  const char* mantissaBegin_ = nullptr;
  const char* mantissaEnd_ = nullptr;
  const char* numberEnd_ = nullptr;
  bool cut_ = false;
};

// The characters of a number taken one by one from the source; the mantissa
// is kept (up to the longest token) for the conversion.
class StreamCursor {
 public:
  explicit StreamCursor(std::streambuf& source) : source_(&source) {}

  int peek() { return source_->sgetc(); }
  void advance() { source_->sbumpc(); }
  void takeMantissa(int c) {
    advance();
    if (mantissa_.size() < kMaxNumberTokenLength) {
      mantissa_.push_back(static_cast<char>(c));
    } else {
      overlong_ = true;
    }
  }
  void markNumberEnd() {}
  bool overlong() const { return overlong_; }
  float convert(bool exponentNegative, long long exponent, int exponentDigits) const {
    const std::string number =
        canonicalNumber(mantissa_, exponentNegative, exponent, exponentDigits);
    return convertUnsignedReal(number.data(), number.data() + number.size());
  }

 private:
  std::streambuf* source_;
  std::string mantissa_;
  bool overlong_ = false;
};

// The one scanner of the real grammar (see TokenReader::readReal), over
// either cursor. On Ok value holds the number; the characters taken are
// those the grammar consumes, also on NotANumber.
template <typename Cursor>
TokenReader::Result scanReal(Cursor& in, float& value) {
  bool negative = false;
  bool hasSign = false;
  if (in.peek() == '+' || in.peek() == '-') {
    negative = in.peek() == '-';
    hasSign = true;
    in.advance();
  }
  if (hasSign && (in.peek() == 'I' || in.peek() == 'N')) {
    const char* word = in.peek() == 'I' ? "INF" : "NAN";
    for (const char* w = word; *w != '\0'; ++w) {
      if (in.peek() != *w) {
        return TokenReader::Result::NotANumber;
      }
      in.advance();
    }
    const float magnitude = word[0] == 'I' ? std::numeric_limits<float>::infinity()
                                           : std::numeric_limits<float>::quiet_NaN();
    value = negative ? -magnitude : magnitude;
    return TokenReader::Result::Ok;
  }

  // The first kPlainDigits digits as an integer; every digit is counted.
  std::uint64_t digits = 0;
  int digitCount = 0;
  const auto takeDigits = [&] {
    for (int c = in.peek(); isDigit(c); c = in.peek()) {
      in.takeMantissa(c);
      if (digitCount++ < kPlainDigits) {
        digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      }
    }
  };
  takeDigits();
  const int integerDigits = digitCount;
  if (in.peek() == '.') {
    in.takeMantissa('.');
    takeDigits();
  }
  if (digitCount == 0) {
    return TokenReader::Result::NotANumber;
  }
  in.markNumberEnd();
  bool exponentNegative = false;
  long long exponent = 0;
  int exponentDigits = 0;
  if (in.peek() == 'e' || in.peek() == 'E') {
    in.advance();
    if (in.peek() == '+' || in.peek() == '-') {
      exponentNegative = in.peek() == '-';
      in.advance();
    }
    for (int c = in.peek(); isDigit(c); c = in.peek()) {
      in.advance();
      ++exponentDigits;
      exponent = std::min(exponent * 10 + (c - '0'), kExponentClamp);
    }
    // An exponent mark without digits is consumed and ignored.
    if (exponentDigits > 0) {
      in.markNumberEnd();
    }
  }
  if (in.overlong()) {
    return TokenReader::Result::NotANumber;
  }
  const int decimalExponent =
      static_cast<int>(exponentNegative ? -exponent : exponent) - (digitCount - integerDigits);
  float magnitude = 0.0F;
  if (digitCount > kPlainDigits ||
      !nearestSingleOfPlainDecimal(digits, decimalExponent, magnitude)) {
    magnitude = in.convert(exponentNegative, exponent, exponentDigits);
  }
  value = negative ? -magnitude : magnitude;
  return TokenReader::Result::Ok;
}

}  // namespace

float convertUnsignedReal(const char* first, const char* last) {
  float value = 0.0F;
  const auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    return leadingDigitExponent({first, static_cast<std::size_t>(last - first)}) > 0
               ? std::numeric_limits<float>::infinity()
               : 0.0F;
  }
  return value;
}

bool TokenReader::skipWhitespace() {
  int c = peek();
  while (isWhitespace(c)) {
    advance();
    c = peek();
  }
  return c != kEnd;
}

void TokenReader::skipRestOfLine() {
  for (int c = peek(); c != kEnd; c = peek()) {
    advance();
    if (c == '\n') {
      return;
    }
  }
}

TokenReader::Result TokenReader::readInteger(std::int32_t& target) {
  if (!skipWhitespace()) {
    return Result::End;
  }
  bool negative = false;
  if (peek() == '+' || peek() == '-') {
    negative = peek() == '-';
    advance();
  }
  if (!isDigit(peek())) {
    return Result::NotANumber;
  }
  // The magnitude of INT32_MIN; anything beyond it cannot be an answer.
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;
  std::int64_t magnitude = 0;
  for (int c = peek(); isDigit(c); c = peek()) {
    advance();
    if (magnitude <= kLimit) {
      magnitude = magnitude * 10 + (c - '0');
    }
  }
  if (magnitude > kLimit || (!negative && magnitude == kLimit)) {
    return Result::NotANumber;
  }
  target = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return Result::Ok;
}

TokenReader::Result TokenReader::readReal(float& target) {
  if (!skipWhitespace()) {
    return Result::End;
  }
  float value = 0.0F;
  BufferCursor buffered(*source_);
  Result result = scanReal(buffered, value);
  if (buffered.cut()) {
    StreamCursor stream(*source_);
    result = scanReal(stream, value);
  } else {
    buffered.commit(*source_);
  }
  if (result == Result::Ok) {
    target = value;
  }
  return result;
}

TokenReader::Result TokenReader::readWord(std::size_t maxLength, std::string& target) {
  if (!skipWhitespace()) {
    return Result::End;
  }
  std::string word;
  for (int c = peek(); c != kEnd && !isWhitespace(c) && word.size() < maxLength; c = peek()) {
    word.push_back(static_cast<char>(c));
    advance();
  }
  target = std::move(word);
  return Result::Ok;
}
