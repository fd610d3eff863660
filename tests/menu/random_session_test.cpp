// Thousands of random but plausible dialogues, valid and invalid answers
// mixed, over every entry and every editor choice, on files with missing,
// negative, huge, non-finite and garbage numbers. Each must end by itself
// (input ends somewhere, often in the middle of an operation) and leave a
// consistent workspace.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "menu/main_menu.h"
#include "support/dialogue.h"

namespace {

// Output that refuses to grow past a bound: a dialogue that loops without
// reading would otherwise never return.
class BoundedOutput : public std::stringbuf {
 protected:
  int_type overflow(int_type c) override {
    if (str().size() > kLimit) {
      throw std::length_error("the dialogue wrote without end");
    }
    return std::stringbuf::overflow(c);
  }

 private:
  static constexpr std::size_t kLimit = 8 << 20;
};

class SessionWriter {
 public:
  explicit SessionWriter(std::uint32_t seed) : random_(seed) {}

  std::string dialogue() {
    std::string text;
    const int actions = pick(1, 14);
    for (int i = 0; i < actions; ++i) {
      text += action();
      text += chance(0.7) ? "\n" : " ";
    }
    if (chance(0.5)) {
      text += "0\n";
    }
    // End of input anywhere, also in the middle of a token.
    if (chance(0.4)) {
      text.resize(static_cast<std::size_t>(pick(0, static_cast<int>(text.size()))));
    }
    return text;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
  template <std::size_t N>
  std::string oneOf(const std::array<const char*, N>& choices) {
    return choices[static_cast<std::size_t>(pick(0, N - 1))];
  }

  // No answer here is a huge count: an answer that is refused makes the next
  // line's answers land on other questions, so any of them may become the
  // number of scan steps or model channels, which the program honours however
  // large. Huge counts have tests of their own.
  std::string integer() {
    return oneOf(std::array{"-5",         "-1",          "0",  "1",   "2",   "3",   "5",   "20",
                            "40",         "62",          "63", "80",  "100", "150", "200", "201",
                            "2147483648", "99999999999", "x",  "0,5", "+",   "7.5"});
  }
  std::string real() {
    return oneOf(std::array{"0",    "-0",   "0.3",  "1",    "-1",     "5",     "100",   "200",
                            "250",  "300",  "600",  "1e-6", "2.5e-6", "1e-30", "1e30",  "1e39",
                            "+INF", "-INF", "+NAN", "-NAN", "0,5",    "abc",   "-7.5e2"});
  }
  std::string fileName() {
    return oneOf(std::array{"good", "short", "negat", "nonfin", "garbage", "crlf", "missing", "out",
                            "curve", "model", "longername12"});
  }
  std::string yesNo() { return oneOf(std::array{"j", "n", "ja", "J", "x"}); }

  std::string action() {
    switch (pick(0, 11)) {
      case 0:
        return "1 " + integer() + " " + fileName();
      case 1:
        return "2 " + integer() + " " + integer();
      case 2:
        return "3 " + fileName() + " " + yesNo() + " " + yesNo() + " " + integer();
      case 3:
        return "4";
      case 4:
        return "5 " + editorAnswers() + " 0";
      case 5:
        return "6 " + integer() + " " + real() + " " + real() + " " + integer();
      case 6:
        return "7 " + fileName();
      case 7:
        return "8 " + real() + " " + integer() + " " + fileName();
      case 8:
        return oneOf(std::array{"9", "-1", "abc", ",", "", "\t"});
      default:
        // The usual road, with good answers.
        return "1 200 good 2 150 200 6 100 " + real() + " 5 20 7 curve";
    }
  }

  std::string editorAnswers() {
    std::string answers;
    for (int i = pick(1, 4); i > 0; --i) {
      switch (pick(0, 7)) {
        case 0:
          answers += " 1 " + integer();
          break;
        case 1:
          answers += " 2 " + real();
          break;
        case 2:
          answers += " 3 " + real();
          break;
        case 3:
          answers += " 4 " + real();
          break;
        case 4:
          answers += " 5 " + real();
          break;
        case 5:
          // A folder that does not exist: every write there must fail cleanly.
          answers += " 6 nirgends/";
          break;
        default:
          // Appended apart: GCC 12 at -O3 reports a false overlap for
          // " " + std::string here (-Wrestrict).
          answers += ' ';
          answers += oneOf(std::array{"7", "-2", "x"});
          break;
      }
    }
    return answers;
  }

  std::mt19937 random_;
};

void writeSpectrumFiles(const TemporaryDirectory& directory) {
  std::string good;
  for (int i = 0; i <= 300; ++i) {
    const double x = (i - 100) / 20.0;
    good +=
        std::to_string(10 + static_cast<int>(1000 * std::exp(-x * x))) + (i % 7 == 0 ? "\n" : " ");
  }
  directory.write("good.asc", good);
  directory.write("short.asc", "1 2 3 4 5 6 7 8 9 10");
  directory.write("negat.asc", good.substr(0, 200) + " -4 -0 -1e3 " + good.substr(200));
  directory.write("nonfin.asc", "+INF -INF +NAN -NAN 1e39 " + good);
  directory.write("garbage.asc", "1 2 3 abc 5 6");
  directory.write("crlf.asc", "5\r\n6\r\n7\r\n8\x1A 9 10");
}

void expectConsistent(const Workspace& w, const std::string& input) {
  EXPECT_GE(w.channelCount, 0) << input;
  EXPECT_EQ(w.counts.size(), w.errors.size()) << input;
  if (w.channelCount > 0) {
    EXPECT_GE(w.counts.size(), static_cast<std::size_t>(w.channelCount) + 1) << input;
  }
  EXPECT_TRUE(w.model.empty()) << input;
  if (!w.chiSquare.empty()) {
    EXPECT_EQ(static_cast<std::size_t>(w.scanSteps) + 1, w.chiSquare.size()) << input;
  }
}

TEST(RandomSessions, EveryDialogueEndsAndLeavesAConsistentWorkspace) {
  TemporaryDirectory directory;
  writeSpectrumFiles(directory);
  // Refused answers shift the following ones, so a file name can become the
  // directory: relative paths must land in the scratch folder too.
  const std::filesystem::path startFolder = std::filesystem::current_path();
  std::filesystem::current_path(directory.path());
  SessionWriter writer(20261212);
  for (int session = 0; session < 3000; ++session) {
    const std::string input = writer.dialogue();
    std::istringstream in(input);
    BoundedOutput screen;
    std::ostream out(&screen);
    std::ostringstream err;
    Console console(in, out, err);
    Workspace workspace;
    workspace.directory = directory.prefix();
    ASSERT_NO_THROW(runMenuLoop(workspace, console)) << input;
    expectConsistent(workspace, input);
    if (::testing::Test::HasFailure()) {
      break;  // one failing dialogue is enough to read
    }
  }
  std::filesystem::current_path(startFolder);
}

}  // namespace
