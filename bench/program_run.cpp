#include "program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

double seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

// posix_spawn's file actions, released however the run ends.
class Redirections {
 public:
  Redirections() { posix_spawn_file_actions_init(&actions_); }
  ~Redirections() { posix_spawn_file_actions_destroy(&actions_); }
  Redirections(const Redirections&) = delete;
  Redirections& operator=(const Redirections&) = delete;

  void open(int descriptor, const std::filesystem::path& path, int flags) {
    posix_spawn_file_actions_addopen(&actions_, descriptor, path.c_str(), flags, 0644);
  }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

ProgramRun runProgram(const std::filesystem::path& program, const std::filesystem::path& input,
                      const std::filesystem::path& output, const std::filesystem::path& errors,
                      const std::vector<std::string>& arguments) {
  Redirections redirections;
  redirections.open(STDIN_FILENO, input, O_RDONLY);
  redirections.open(STDOUT_FILENO, output, O_WRONLY | O_CREAT | O_TRUNC);
  redirections.open(STDERR_FILENO, errors, O_WRONLY | O_CREAT | O_TRUNC);
  std::string name = program.string();
  std::vector<std::string> words = {name};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  pid_t child = -1;
  const int failure =
      posix_spawn(&child, name.c_str(), redirections.actions(), nullptr, argv.data(), environ);
  if (failure != 0) {
    throw std::runtime_error(name + ": " + std::strerror(failure));
  }
  int status = 0;
  rusage usage{};
  // wait4 gives the resources of exactly this child, not of every child so far.
  if (wait4(child, &status, 0, &usage) != child) {
    throw std::runtime_error(name + ": " + std::strerror(errno));
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

  ProgramRun run;
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.wallSeconds = took.count();
  run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.peakKilobytes = usage.ru_maxrss;
  return run;
}
