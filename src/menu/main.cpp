#include <iostream>
#include <string_view>
#include <vector>

#include "menu/main_menu.h"
#include "menu/program_arguments.h"
#include "workspace/text_encoding.h"

int main(int argc, char** argv) {
  // The console object flushes before every read; the C streams are not used.
  std::ios::sync_with_stdio(false);
  const TextEncoding encoding = encodingFromEnvironment();
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (const auto status = answerArguments(arguments, std::cout, std::cerr, encoding)) {
    return *status;
  }
  Workspace workspace;
  Console console(std::cin, std::cout, std::cerr, encoding);
  return runMainMenu(workspace, console);
}
