#include <sstream>

#include "menu/main_menu.h"
#include "support/dialogue.h"

DialogueResult runDialogue(std::string_view input, Workspace workspace) {
  std::istringstream in{std::string(input)};
  std::ostringstream out;
  std::ostringstream err;
  Console console(in, out, err);
  DialogueResult result;
  result.status = runMainMenu(workspace, console);
  result.out = out.str();
  result.err = err.str();
  result.workspace = std::move(workspace);
  return result;
}
