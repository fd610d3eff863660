// Input that never ends a token, or never starts one, must not make memory
// grow with it. The inputs are produced on the fly, so the only memory they
// could take is what the reader keeps.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <array>
#include <cstdint>
#include <streambuf>
#include <string>

#include "workspace/token_reader.h"

namespace {

// Serves `length` copies of one character, then optionally a tail, from a
// small buffer refilled on demand.
class RepeatedCharacters : public std::streambuf {
 public:
  RepeatedCharacters(char c, std::uint64_t length, std::string tail)
      : length_(length), tail_(std::move(tail)) {
    block_.fill(c);
  }

 protected:
  int_type underflow() override {
    if (served_ < length_) {
      const std::uint64_t n = std::min<std::uint64_t>(block_.size(), length_ - served_);
      served_ += n;
      setg(block_.data(), block_.data(), block_.data() + n);
      return traits_type::to_int_type(block_[0]);
    }
    if (!tailServed_ && !tail_.empty()) {
      tailServed_ = true;
      setg(tail_.data(), tail_.data(), tail_.data() + tail_.size());
      return traits_type::to_int_type(tail_[0]);
    }
    return traits_type::eof();
  }

 private:
  std::array<char, 1 << 16> block_{};
  std::uint64_t length_;
  std::uint64_t served_ = 0;
  std::string tail_;
  bool tailServed_ = false;
};

long peakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

constexpr std::uint64_t kHugeRun = 200'000'000;  // far beyond any real token
constexpr long kAllowedGrowthKilobytes = 16 * 1024;

TEST(InputBounds, EndlessDigitsAreRefusedWithoutStoringThem) {
  RepeatedCharacters digits('7', kHugeRun, " 2.5");
  TokenReader reader(digits);
  const long before = peakResidentKilobytes();
  float value = 0.0F;
  EXPECT_EQ(TokenReader::Result::NotANumber, reader.readReal(value));
  EXPECT_LT(peakResidentKilobytes() - before, kAllowedGrowthKilobytes);
  // The reader is past the run and reads on normally.
  EXPECT_EQ(TokenReader::Result::Ok, reader.readReal(value));
  EXPECT_EQ(2.5F, value);
}

TEST(InputBounds, EndlessIntegerDigitsAreRefused) {
  RepeatedCharacters digits('9', kHugeRun, " 4");
  TokenReader reader(digits);
  std::int32_t value = 0;
  EXPECT_EQ(TokenReader::Result::NotANumber, reader.readInteger(value));
  EXPECT_EQ(TokenReader::Result::Ok, reader.readInteger(value));
  EXPECT_EQ(4, value);
}

TEST(InputBounds, EndlessBlanksAndWordsKeepMemoryFlat) {
  const long before = peakResidentKilobytes();
  RepeatedCharacters blanks(' ', kHugeRun, "");
  TokenReader blankReader(blanks);
  float value = 0.0F;
  EXPECT_EQ(TokenReader::Result::End, blankReader.readReal(value));

  RepeatedCharacters letters('x', kHugeRun, "");
  TokenReader wordReader(letters);
  std::string word;
  EXPECT_EQ(TokenReader::Result::Ok, wordReader.readWord(8, word));
  EXPECT_EQ("xxxxxxxx", word);
  EXPECT_LT(peakResidentKilobytes() - before, kAllowedGrowthKilobytes);
}

}  // namespace
