#pragma once

#include <filesystem>
#include <string>
#include <vector>

// One run of a built program as a user starts it from a shell with
// redirections: `program < input > output 2> errors`.
struct ProgramRun {
  int exitStatus = -1;       // the program's exit status; -1 when it did not end normally
  double wallSeconds = 0.0;  // from the start to the end of the process
  double cpuSeconds = 0.0;   // user and system time of all its threads together
  long peakKilobytes = 0;    // the most memory it held at once (resident set)
};

// Runs program with arguments (this process's environment) with standard input
// from input and standard output and error written to output and errors
// (created or truncated), and waits for it to end. Throws std::runtime_error,
// naming the program and the system's reason, when it cannot be started.
ProgramRun runProgram(const std::filesystem::path& program, const std::filesystem::path& input,
                      const std::filesystem::path& output, const std::filesystem::path& errors,
                      const std::vector<std::string>& arguments = {});
