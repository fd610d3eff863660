// Every one of the 2^32 single-precision bit patterns, written as the data
// files write it ("%.8E" with the program's rules) and read back by the
// token reader, once where the text lies in the buffer and once character by
// character: each must give its own value again, a not-a-number one of the
// same sign (the words carry no payload) and a zero a zero without sign.
// Prints what it found; the exit status says whether every pattern passed.
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "workspace/number_format.h"
#include "workspace/parallel_for.h"
#include "workspace/token_reader.h"

namespace {

constexpr std::uint64_t kPatterns = std::uint64_t{1} << 32;
constexpr std::uint64_t kPatternsPerTask = std::uint64_t{1} << 20;
constexpr std::size_t kFailuresShown = 20;

// Text held in memory, handed out whole (as a file's buffer) or one
// character at a time (as a terminal may).
class MemorySource : public std::streambuf {
 public:
  MemorySource(std::string& text, bool oneByOne) : text_(text), oneByOne_(oneByOne) {}

 protected:
  int_type underflow() override {
    if (next_ == text_.size()) {
      return traits_type::eof();
    }
    const std::size_t count = oneByOne_ ? 1 : text_.size() - next_;
    char* begin = text_.data() + next_;
    next_ += count;
    setg(begin, begin, begin + count);
    return traits_type::to_int_type(*begin);
  }

 private:
  std::string& text_;
  bool oneByOne_;
  std::size_t next_ = 0;
};

bool sameValue(float expected, float read) {
  if (std::isnan(expected)) {
    return std::isnan(read) && std::signbit(expected) == std::signbit(read);
  }
  return std::bit_cast<std::uint32_t>(expected) == std::bit_cast<std::uint32_t>(read);
}

// The patterns first .. first + kPatternsPerTask - 1 that do not come back.
std::vector<std::uint32_t> failingPatterns(std::uint64_t first) {
  std::string text;
  text.reserve(kPatternsPerTask * (kDataRealMaxLength + 1));
  char number[kDataRealMaxLength];
  for (std::uint64_t bits = first; bits < first + kPatternsPerTask; ++bits) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    text.append(number, formatDataReal(number, value));
    text.push_back(' ');
  }
  std::vector<std::uint32_t> failing;
  for (const bool oneByOne : {false, true}) {
    MemorySource source(text, oneByOne);
    TokenReader reader(source);
    for (std::uint64_t bits = first; bits < first + kPatternsPerTask; ++bits) {
      const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
      float read = 0.0F;
      if (reader.readReal(read) != TokenReader::Result::Ok ||
          !sameValue(value == 0.0F ? 0.0F : value, read)) {
        failing.push_back(static_cast<std::uint32_t>(bits));
      }
    }
  }
  return failing;
}

}  // namespace

int main() {
  const auto start = std::chrono::steady_clock::now();
  std::mutex gathering;  // guards failures
  std::vector<std::uint32_t> failures;
  std::uint64_t failureCount = 0;
  parallelFor(kPatterns / kPatternsPerTask, std::thread::hardware_concurrency(),
              [&](std::size_t task, unsigned /*worker*/) {
                const std::vector<std::uint32_t> failing = failingPatterns(task * kPatternsPerTask);
                const std::lock_guard lock(gathering);
                failureCount += failing.size();
                for (const std::uint32_t bits : failing) {
                  if (failures.size() < kFailuresShown) {
                    failures.push_back(bits);
                  }
                }
              });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const std::uint32_t bits : failures) {
    char number[kDataRealMaxLength + 1] = {};
    formatDataReal(number, std::bit_cast<float>(bits));
    std::printf("pattern 0x%08X written as %s does not read back\n", static_cast<unsigned>(bits),
                number);
  }
  std::printf(
      "%llu single-precision bit patterns written and read back (in place and by the "
      "character) in %.0f s: %llu failed\n",
      static_cast<unsigned long long>(kPatterns), seconds,
      static_cast<unsigned long long>(failureCount));
  return failureCount == 0 ? 0 : 1;
}
