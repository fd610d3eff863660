/*
 * Runs the batch program on the process's standard streams, showing progress only when standard
 * error is a terminal.
 */
#include <unistd.h>

#include <iostream>

#include "fit/cli/fit_program.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return runFitProgram(argc, argv,
                       {.out = std::cout,
                        .err = std::cerr,
                        .errorIsTerminal = isatty(STDERR_FILENO) == 1,
                        .encoding = encodingFromEnvironment()});
}
