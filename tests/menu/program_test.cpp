// The built program as a user meets it: a separate process whose standard
// input and output are a pipe or a terminal. The test answers a prompt only
// after it has seen it; a prompt held back in an output buffer makes the
// program and the test wait for each other until the time limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kPatienceMs = 20000;

class ProgramSession {
 public:
  enum class Channel { Pipe, Terminal };

  explicit ProgramSession(Channel channel, std::vector<std::string> environment = {},
                          std::vector<std::string> arguments = {}) {
    if (channel == Channel::Terminal) {
      pid_ = forkpty(&outputFd_, nullptr, nullptr, nullptr);
      if (pid_ == 0) {
        exec(environment, arguments);
      }
      inputFd_ = outputFd_;
    } else {
      int toProgram[2];
      int fromProgram[2];
      if (pipe(toProgram) != 0 || pipe(fromProgram) != 0) {
        return;
      }
      pid_ = fork();
      if (pid_ == 0) {
        dup2(toProgram[0], STDIN_FILENO);
        dup2(fromProgram[1], STDOUT_FILENO);
        for (const int fd : {toProgram[0], toProgram[1], fromProgram[0], fromProgram[1]}) {
          close(fd);
        }
        exec(environment, arguments);
      }
      close(toProgram[0]);
      close(fromProgram[1]);
      inputFd_ = toProgram[1];
      outputFd_ = fromProgram[0];
    }
  }

  ~ProgramSession() {
    if (inputFd_ != outputFd_ && inputFd_ >= 0) {
      close(inputFd_);
    }
    if (outputFd_ >= 0) {
      close(outputFd_);
    }
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool started() const { return pid_ > 0 && outputFd_ >= 0; }

  // Reads the program's output until it ends with text; false on timeout or end.
  bool waitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (seen_.size() < text.size() ||
           seen_.compare(seen_.size() - text.size(), text.size(), text) != 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) {
        return false;
      }
    }
    return true;
  }

  void answer(const std::string& text) {
    ASSERT_EQ(static_cast<ssize_t>(text.size()), write(inputFd_, text.data(), text.size()));
  }

  // Ends the program's input (on a terminal: Ctrl-D at the start of a line),
  // reads to the end of its output and returns the exit status.
  int finish() {
    if (inputFd_ != outputFd_) {
      close(inputFd_);
      inputFd_ = -1;
    } else {
      answer("\x04");
    }
    while (readSome(kPatienceMs)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& output() const { return seen_; }

 private:
  [[noreturn]] static void exec(const std::vector<std::string>& environment,
                                const std::vector<std::string>& arguments) {
    for (const std::string& setting : environment) {
      putenv(const_cast<char*>(setting.c_str()));
    }
    std::vector<char*> argv{const_cast<char*>(TOFSPEK_PROGRAM)};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(TOFSPEK_PROGRAM, argv.data());
    _exit(127);
  }

  bool readSome(int timeoutMs) {
    pollfd request{outputFd_, POLLIN, 0};
    if (poll(&request, 1, timeoutMs) <= 0) {
      return false;
    }
    char buffer[4096];
    const ssize_t got = read(outputFd_, buffer, sizeof buffer);
    if (got <= 0) {
      return false;  // end of output (a terminal reports it as an error)
    }
    seen_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int inputFd_ = -1;
  int outputFd_ = -1;
  bool reaped_ = false;
  std::string seen_;
};

// Ctrl-D at a prompt of the editor, typed on a terminal, ends the program normally.
TEST(Program, ControlDOnATerminalEndsWithStatusZero) {
  ProgramSession program(ProgramSession::Channel::Terminal);
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.waitFor("Was möchten Sie: "));
  program.answer("5\n");
  ASSERT_TRUE(program.waitFor("Welchen Parameter möchten Sie ändern: "));
  EXPECT_EQ(0, program.finish());
}

class EveryPromptArrivesBeforeTheRead : public ::testing::TestWithParam<ProgramSession::Channel> {};

TEST_P(EveryPromptArrivesBeforeTheRead, ThroughEditorAndMainMenu) {
  ProgramSession program(GetParam());
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.waitFor("Was möchten Sie: ")) << program.output();
  program.answer("5\n");
  ASSERT_TRUE(program.waitFor("Welchen Parameter möchten Sie ändern: ")) << program.output();
  program.answer("2\n");
  ASSERT_TRUE(program.waitFor("\nNeue Flugstrecke: ")) << program.output();
  program.answer("0.45\n");
  ASSERT_TRUE(program.waitFor("Welchen Parameter möchten Sie ändern: ")) << program.output();
  program.answer("0\n");
  ASSERT_TRUE(program.waitFor("Was möchten Sie: ")) << program.output();
  EXPECT_NE(std::string::npos, program.output().find("Flugstrecke:        0.450 m"));
  program.answer("0\n");
  EXPECT_EQ(0, program.finish());
}

INSTANTIATE_TEST_SUITE_P(Channels, EveryPromptArrivesBeforeTheRead,
                         ::testing::Values(ProgramSession::Channel::Pipe,
                                           ProgramSession::Channel::Terminal),
                         [](const auto& channel) {
                           return channel.param == ProgramSession::Channel::Pipe ? "Pipe"
                                                                                 : "Terminal";
                         });

TEST(Program, EndOfInputEndsWithStatusZero) {
  ProgramSession program(ProgramSession::Channel::Pipe);
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.waitFor("Was möchten Sie: "));
  program.answer("5\n6\n");
  ASSERT_TRUE(program.waitFor("\nNeues Directory: "));
  EXPECT_EQ(0, program.finish());
  EXPECT_EQ('\n', program.output().back());
}

// The built program reads its arguments: help without a dialogue, exit 0.
TEST(Program, HelpPrintsTheUsageInsteadOfTheDialogue) {
  ProgramSession program(ProgramSession::Channel::Pipe, {}, {"--help"});
  ASSERT_TRUE(program.started());
  EXPECT_EQ(0, program.finish());
  EXPECT_EQ(0U, program.output().rfind("Aufruf: tofspek\n", 0)) << program.output();
  EXPECT_EQ(std::string::npos, program.output().find("Was möchten Sie"));
}

TEST(Program, GermanLettersFollowTheLocale) {
  const struct {
    const char* setting;
    const char* expected;
  } cases[] = {
      {"LC_ALL=de_DE.ISO-8859-1", "5: \xC4ndern der Parameter\n"},
      {"LC_ALL=de_DE.UTF-8", "5: Ändern der Parameter\n"},
  };
  for (const auto& c : cases) {
    ProgramSession program(ProgramSession::Channel::Pipe, {c.setting});
    ASSERT_TRUE(program.started());
    program.answer("0\n");
    EXPECT_EQ(0, program.finish());
    EXPECT_NE(std::string::npos, program.output().find(c.expected)) << c.setting;
    // A German locale must not turn the decimal point into a comma.
    EXPECT_NE(std::string::npos, program.output().find("0.300 m")) << c.setting;
  }
}

}  // namespace
