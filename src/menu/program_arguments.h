#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

#include "workspace/text_encoding.h"

// The command line of tofspek, which takes no arguments but -h or --help:
// the dialogue asks for everything. Returns the exit status when the
// arguments end the program before the dialogue: 0 after the usage on out
// when every argument is -h or --help, 2 after a German refusal on err naming
// the first other argument.
// Returns nothing without arguments, so that the dialogue starts and writes
// exactly what it always wrote.
std::optional<int> answerArguments(std::span<const std::string_view> arguments, std::ostream& out,
                                   std::ostream& err, TextEncoding encoding);
