// Feeds arbitrary bytes to the token reader and checks the number formats:
// nothing the reader accepts may fail to format, and every single-precision
// value the program writes reads back to the same bits (a not-a-number to a
// not-a-number of the same sign, since the words carry no payload).
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "workspace/number_format.h"
#include "workspace/token_reader.h"

namespace {

void requireSameFloat(float written, float readBack) {
  const bool same =
      std::isnan(written)
          ? std::isnan(readBack) && std::signbit(written) == std::signbit(readBack)
          : std::bit_cast<std::uint32_t>(written) == std::bit_cast<std::uint32_t>(readBack);
  if (!same) {
    std::abort();
  }
}

void roundTrip(float value) {
  char text[kDataRealMaxLength];
  const char* end = formatDataReal(text, value);
  std::istringstream in(std::string(static_cast<const char*>(text), end));
  TokenReader reader(*in.rdbuf());
  float readBack = 0.0F;
  if (reader.readReal(readBack) != TokenReader::Result::Ok || in.rdbuf()->sgetc() != EOF) {
    std::abort();
  }
  // A written zero has lost its sign on purpose.
  requireSameFloat(value == 0.0F ? 0.0F : value, readBack);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Every aligned group of four bytes is also a float to round-trip.
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, data + i, 4);
    roundTrip(std::bit_cast<float>(bits));
  }

  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  TokenReader reader(*in.rdbuf());
  // The first byte chooses the order of answer kinds; every read must end.
  const unsigned pattern = size > 0 ? data[0] : 0U;
  for (unsigned step = 0;; ++step) {
    TokenReader::Result result = TokenReader::Result::Ok;
    switch ((pattern >> (2 * (step % 4))) & 3U) {
      case 0: {
        float value = 0.0F;
        result = reader.readReal(value);
        if (result == TokenReader::Result::Ok) {
          roundTrip(value);
        }
        break;
      }
      case 1: {
        std::int32_t value = 0;
        result = reader.readInteger(value);
        break;
      }
      case 2: {
        std::string word;
        result = reader.readWord(8, word);
        if (result == TokenReader::Result::Ok && (word.empty() || word.size() > 8)) {
          std::abort();
        }
        break;
      }
      default:
        reader.skipRestOfLine();
        if (in.rdbuf()->sgetc() == EOF) {
          result = TokenReader::Result::End;
        }
        break;
    }
    if (result == TokenReader::Result::End) {
      break;
    }
    if (result == TokenReader::Result::NotANumber) {
      reader.skipRestOfLine();
    }
    if (step > 2 * size + 8) {
      std::abort();  // some read made no progress
    }
  }
  return 0;
}
