#include "workspace/token_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Result = TokenReader::Result;

// What is left of the input after one read.
std::string rest(std::istringstream& in) {
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct IntegerCase {
  const char* input;
  Result result;
  std::int32_t value;  // expected target (it starts at 77)
  const char* rest;
};

TEST(ReadInteger, TableOfAnswers) {
  const IntegerCase cases[] = {
      {"42 7", Result::Ok, 42, " 7"},
      {" \n\t-17x", Result::Ok, -17, "x"},
      {"+5", Result::Ok, 5, ""},
      {"4.5", Result::Ok, 4, ".5"},
      {"0,5", Result::Ok, 0, ",5"},
      {"-x", Result::NotANumber, 77, "x"},  // the sign is consumed
      {"-", Result::NotANumber, 77, ""},
      {"x1", Result::NotANumber, 77, "x1"},
      {"2147483647", Result::Ok, 2147483647, ""},
      {"-2147483648", Result::Ok, std::numeric_limits<std::int32_t>::min(), ""},
      // beyond 32 bits: refused, never wrapped
      {"2147483648", Result::NotANumber, 77, ""},
      {"-2147483649 3", Result::NotANumber, 77, " 3"},
      {"99999999999999999999999", Result::NotANumber, 77, ""},
      {"", Result::End, 77, ""},
      {"  \n  ", Result::End, 77, ""},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    TokenReader reader(*in.rdbuf());
    std::int32_t value = 77;
    EXPECT_EQ(c.result, reader.readInteger(value)) << '"' << c.input << '"';
    EXPECT_EQ(c.value, value) << '"' << c.input << '"';
    EXPECT_EQ(c.rest, rest(in)) << '"' << c.input << '"';
  }
}

struct RealCase {
  const char* input;
  Result result;
  std::uint32_t bits;  // expected target as a bit pattern (it starts at 77.0)
  const char* rest;
};

constexpr std::uint32_t kStart = 0x429A0000;  // 77.0
constexpr std::uint32_t kPositiveInf = 0x7F800000;
constexpr std::uint32_t kNegativeInf = 0xFF800000;

const RealCase kRealCases[] = {
    {"0.5", Result::Ok, 0x3F000000, ""},
    {"0,5", Result::Ok, 0x00000000, ",5"},  // a comma ends the number
    {".5 1", Result::Ok, 0x3F000000, " 1"},
    {"5.", Result::Ok, 0x40A00000, ""},
    {"-2.5e2", Result::Ok, 0xC37A0000, ""},
    {"1E-2", Result::Ok, 0x3C23D70A, ""},
    {"0.1", Result::Ok, 0x3DCCCCCD, ""},
    {"12abc", Result::Ok, 0x41400000, "abc"},
    // rounded once, to single: via double this would tie and round down to 1
    {"1.00000005960464477539062501", Result::Ok, 0x3F800001, ""},
    {"16777217", Result::Ok, 0x4B800000, ""},  // exact tie rounds to even
    {"3.4028235e38", Result::Ok, 0x7F7FFFFF, ""},
    {"3.5e38", Result::Ok, kPositiveInf, ""},
    {"-1e400", Result::Ok, kNegativeInf, ""},
    {"1e99999999999999999999", Result::Ok, kPositiveInf, ""},
    {"1.4e-45", Result::Ok, 0x00000001, ""},
    {"1e-50", Result::Ok, 0x00000000, ""},
    {"-1e-50", Result::Ok, 0x80000000, ""},  // underflow keeps the sign
    {"0e99999", Result::Ok, 0x00000000, ""},
    {"0.000000000000000000000000000000000000000000000000001e60", Result::Ok, 0x4E6E6B28, ""},
    {"1e", Result::Ok, 0x3F800000, ""},  // a bare e is consumed and ignored
    {"1e+x", Result::Ok, 0x3F800000, "x"},
    {"+INF", Result::Ok, kPositiveInf, ""},
    {"-INF 2", Result::Ok, kNegativeInf, " 2"},
    {"+INFINITY", Result::Ok, kPositiveInf, "INITY"},
    {"INF", Result::NotANumber, kStart, "INF"},  // words only directly after a sign
    {"+inf", Result::NotANumber, kStart, "inf"},
    {"-NAX", Result::NotANumber, kStart, "X"},
    {"0x1p3", Result::Ok, 0x00000000, "x1p3"},  // no hexadecimal
    {"-", Result::NotANumber, kStart, ""},
    {"+.e5", Result::NotANumber, kStart, "e5"},
    {"abc", Result::NotANumber, kStart, "abc"},
    {"", Result::End, kStart, ""},
};

TEST(ReadReal, TableOfAnswers) {
  for (const auto& c : kRealCases) {
    std::istringstream in(c.input);
    TokenReader reader(*in.rdbuf());
    float value = 77.0F;
    EXPECT_EQ(c.result, reader.readReal(value)) << '"' << c.input << '"';
    EXPECT_EQ(c.bits, std::bit_cast<std::uint32_t>(value)) << '"' << c.input << '"';
    EXPECT_EQ(c.rest, rest(in)) << '"' << c.input << '"';
  }
}

TEST(ReadReal, NotANumberWordsCarryTheirSign) {
  for (const char* input : {"+NAN", "-NAN"}) {
    std::istringstream in(input);
    TokenReader reader(*in.rdbuf());
    float value = 0.0F;
    ASSERT_EQ(Result::Ok, reader.readReal(value));
    EXPECT_TRUE(std::isnan(value));
    EXPECT_EQ(input[0] == '-', std::signbit(value)) << input;
  }
}

// A run of digits longer than any number keeps memory bounded and is refused.
TEST(ReadReal, OverlongTokenIsConsumedAndRefused) {
  std::istringstream in(std::string(kMaxNumberTokenLength + 10, '1') + " 2");
  TokenReader reader(*in.rdbuf());
  float value = 77.0F;
  EXPECT_EQ(Result::NotANumber, reader.readReal(value));
  EXPECT_EQ(77.0F, value);
  EXPECT_EQ(Result::Ok, reader.readReal(value));
  EXPECT_EQ(2.0F, value);
}

TEST(ReadReal, LongButBoundedTokenIsRoundedCorrectly) {
  // 1 + 2^-24 is a tie between two singles; a 1 far behind it decides upwards.
  std::string input = "1.000000059604644775390625" + std::string(3000, '0') + "1";
  std::istringstream in(input);
  TokenReader reader(*in.rdbuf());
  float value = 0.0F;
  ASSERT_EQ(Result::Ok, reader.readReal(value));
  EXPECT_EQ(0x3F800001U, std::bit_cast<std::uint32_t>(value));
}

TEST(ReadWord, SplitsAtTheLimitAndLeavesTheRest) {
  const struct {
    const char* input;
    std::size_t limit;
    const char* word;
    const char* rest;
  } cases[] = {
      {"abcdefghij", 8, "abcdefgh", "ij"},  // a ten-character file name
      {"  run1 x", 8, "run1", " x"},
      {"ja", 1, "j", "a"},  // yes/no takes one character
      {"E:\\daten\\ rest", 32, "E:\\daten\\", " rest"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    TokenReader reader(*in.rdbuf());
    std::string word;
    ASSERT_EQ(Result::Ok, reader.readWord(c.limit, word)) << c.input;
    EXPECT_EQ(c.word, word);
    EXPECT_EQ(c.rest, rest(in));
  }
  std::istringstream empty(" \n ");
  TokenReader reader(*empty.rdbuf());
  std::string word = "kept";
  EXPECT_EQ(Result::End, reader.readWord(8, word));
  EXPECT_EQ("kept", word);
}

// Hands out its text a few characters at a time (1 .. maxChunk, at random
// but repeatably), so that numbers are cut by the end of the buffer, or, with
// a chunk of 1, never lie whole in it: the reader then takes them character
// by character.
class ChunkedSource : public std::streambuf {
 public:
  ChunkedSource(std::string text, std::size_t maxChunk)
      : text_(std::move(text)), maxChunk_(maxChunk) {}

  std::string rest() {
    std::string left(gptr(), egptr());
    left += text_.substr(next_);
    return left;
  }

 protected:
  int_type underflow() override {
    if (next_ == text_.size()) {
      return traits_type::eof();
    }
    const std::size_t chunk = std::min(
        text_.size() - next_, std::uniform_int_distribution<std::size_t>(1, maxChunk_)(random_));
    char* begin = text_.data() + next_;
    next_ += chunk;
    setg(begin, begin, begin + chunk);
    return traits_type::to_int_type(*begin);
  }

 private:
  std::string text_;
  std::size_t maxChunk_;
  std::size_t next_ = 0;
  std::mt19937 random_{7};
};

// What reading reals until the end gives: every result and value, and
// after a refusal the rest of the line dropped as the console does.
std::string realsRead(std::streambuf& source) {
  TokenReader reader(source);
  std::string log;
  for (;;) {
    float value = 77.0F;
    const Result result = reader.readReal(value);
    if (result == Result::End) {
      return log;
    }
    log += std::to_string(static_cast<int>(result)) + ":" +
           std::to_string(std::bit_cast<std::uint32_t>(value)) + " ";
    if (result == Result::NotANumber) {
      reader.skipRestOfLine();
    }
  }
}

// A number read where it lies in the buffer and one read character by
// character must come out the same, with the same characters left.
TEST(ReadReal, InPlaceAndCharacterwiseReadingAgree) {
  for (const RealCase& c : kRealCases) {
    for (const std::size_t maxChunk : {std::size_t{1}, std::size_t{3}}) {
      ChunkedSource source(std::string(c.input) + " ", maxChunk);
      TokenReader reader(source);
      float value = 77.0F;
      EXPECT_EQ(c.result, reader.readReal(value)) << '"' << c.input << '"';
      EXPECT_EQ(c.bits, std::bit_cast<std::uint32_t>(value)) << '"' << c.input << '"';
      EXPECT_EQ(std::string(c.rest) + (c.result == Result::End ? "" : " "), source.rest())
          << '"' << c.input << '"';
    }
  }

  // Random runs of number-like characters, words, signs and blanks.
  std::mt19937 random(99);
  const std::string pieces[] = {"0",
                                "7",
                                "12",
                                "345",
                                ".",
                                "e",
                                "E",
                                "+",
                                "-",
                                "e-",
                                "e+",
                                "9e9",
                                "1e999999999",
                                "INF",
                                "NAN",
                                "x",
                                ",",
                                " ",
                                "\n",
                                "\t",
                                "\r",
                                "  ",
                                "00000000000001"};
  for (int n = 0; n < 300; ++n) {
    std::string text;
    const int count = std::uniform_int_distribution<int>(1, 60)(random);
    for (int i = 0; i < count; ++i) {
      text += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
    }
    std::stringbuf whole(text);
    ChunkedSource oneByOne(text, 1);
    ChunkedSource chunked(text, 5);
    const std::string expected = realsRead(oneByOne);
    EXPECT_EQ(expected, realsRead(whole)) << '"' << text << '"';
    EXPECT_EQ(expected, realsRead(chunked)) << '"' << text << '"';
  }
}

// Every input the fuzzer keeps, read whole, a character at a time and in
// small chunks: the in-place and the character-wise reading take the same
// numbers and leave the same characters.
TEST(ReadReal, ReadingsAgreeOnTheFuzzerCorpus) {
  std::size_t inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TOFSPEK_NUMBERS_CORPUS_DIR)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::stringbuf whole(text);
    ChunkedSource oneByOne(text, 1);
    ChunkedSource chunked(text, 5);
    const std::string expected = realsRead(oneByOne);
    EXPECT_EQ(expected, realsRead(whole)) << entry.path();
    EXPECT_EQ(expected, realsRead(chunked)) << entry.path();
    ++inputs;
  }
  EXPECT_GT(inputs, 0U);
}

// Short decimals are converted in place through one rounding in double,
// except where that rounding lands on a midpoint between singles; either way
// the single must be the one the exact conversion gives.
TEST(ReadReal, InPlaceConversionEqualsTheExactOne) {
  std::vector<std::string> numbers = {
      "16777217",                      // 2^24 + 1: a tie, to even
      "16777219",                      // a tie, to even upwards
      "0.000000059604644775390625",    // 2^-24 exactly
      "1.00000005960464477539062500",  // 1 + 2^-24: a tie
      // sixteen digits whose nearest double is a midpoint between singles,
      // from which the tie to even would go the other way than the decimal
      "7.099548280239105e-1",
      "2.554467599838972e-2",
      "4.373515099287033e-1",
      "3.4028235e38",
      "3.40282357e38",
      "1.17549435e-38",
      "1.1754942e-38",
      "1e-45",
      "9007199254740993",  // 2^53 + 1: more than a double holds
      "1234567890123456789",
      "12345678901234567890",
      "0.1",
      "1e22",
      "1e23",
      "1e-22",
      "4.2e-23",
  };
  std::mt19937_64 random(8);
  for (int i = 0; i < 100000; ++i) {
    std::string number = std::to_string(random() % 10000000000ULL);
    const std::size_t point = std::uniform_int_distribution<std::size_t>(0, number.size())(random);
    // A character, not a string, inserted and appended: GCC 12 at -O3
    // reports a false overlap for string pieces here (-Wrestrict).
    number.insert(number.begin() + static_cast<std::ptrdiff_t>(point), '.');
    if (random() % 2 == 0) {
      number += 'E';
      number += std::to_string(std::uniform_int_distribution<int>(-40, 40)(random));
    }
    numbers.push_back(number);
  }
  for (const std::string& number : numbers) {
    std::istringstream in(number + " ");
    TokenReader reader(*in.rdbuf());
    float value = 0.0F;
    ASSERT_EQ(Result::Ok, reader.readReal(value)) << number;
    const float exact = convertUnsignedReal(number.data(), number.data() + number.size());
    ASSERT_EQ(std::bit_cast<std::uint32_t>(exact), std::bit_cast<std::uint32_t>(value)) << number;
  }
}

TEST(SkipRestOfLine, StopsAfterTheLineEnd) {
  std::istringstream in(",5 x\n7");
  TokenReader reader(*in.rdbuf());
  reader.skipRestOfLine();
  EXPECT_EQ("7", rest(in));
}

}  // namespace
