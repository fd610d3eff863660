#include "menu/program_arguments.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Answer {
  std::optional<int> status;
  std::string out;
  std::string err;
};

Answer answer(std::vector<std::string_view> arguments, TextEncoding encoding = TextEncoding::Utf8) {
  std::ostringstream out;
  std::ostringstream err;
  const auto status = answerArguments(arguments, out, err, encoding);
  return {status, out.str(), err.str()};
}

TEST(ProgramArguments, NoArgumentsLeaveEveryByteToTheDialogue) {
  const Answer none = answer({});
  EXPECT_FALSE(none.status.has_value());
  EXPECT_EQ("", none.out);
  EXPECT_EQ("", none.err);
}

TEST(ProgramArguments, HelpInEitherSpellingPrintsTheUsageAndEndsWithZero) {
  for (const std::vector<std::string_view>& help :
       {std::vector<std::string_view>{"-h"}, {"--help"}, {"--help", "-h"}}) {
    const Answer shown = answer(help);
    EXPECT_EQ(0, shown.status);
    EXPECT_EQ(0U, shown.out.rfind("Aufruf: tofspek\n", 0)) << shown.out;
    EXPECT_NE(std::string::npos, shown.out.find("tofspek-fit --help"));
    EXPECT_EQ("", shown.err);
  }
}

TEST(ProgramArguments, UsageFollowsTheTerminalsEncoding) {
  const Answer latin1 = answer({"-h"}, TextEncoding::Latin1);
  EXPECT_NE(std::string::npos, latin1.out.find("Z\xE4hlrate"));
  EXPECT_EQ(std::string::npos, latin1.out.find("Zählrate"));
}

TEST(ProgramArguments, AnythingElseIsRefusedWithStatusTwoNamingIt) {
  const struct {
    std::vector<std::string_view> arguments;
    std::string_view named;
  } cases[] = {
      {{"--hlep"}, "»--hlep«"},
      {{"-h", "run1.asc"}, "»run1.asc«"},
      {{"M\xE4rz"}, "»M\\xE4rz«"},  // a Latin-1 name shown readably, not as a raw byte
  };
  for (const auto& c : cases) {
    const Answer refused = answer(c.arguments);
    EXPECT_EQ(2, refused.status);
    EXPECT_EQ("", refused.out);
    EXPECT_NE(std::string::npos, refused.err.find(c.named)) << refused.err;
    EXPECT_NE(std::string::npos, refused.err.find("--help")) << refused.err;
  }
}

}  // namespace
