#pragma once

#include <string>

#include "fit/fit_options.h"

// What the command line asks for.
struct ParsedCommandLine {
  enum class Action {
    Run,       // options holds what to do
    ShowHelp,  // text is the help, or the program and its version; exit status 0
    Refuse,    // text is the German reason and the usage; exit status 2
  };
  Action action = Action::Refuse;
  FitOptions options;
  std::string text;  // UTF-8
};

// Parses argv[1 .. argc-1]. Numbers are read with the program's own reader
// (decimal point whatever the locale, nothing left over) and checked for
// sense: positive instrument settings, a grid with positive start and step,
// a background range with lo <= hi, at least one file.
ParsedCommandLine parseFitCommandLine(int argc, const char* const* argv);

// "tofspek-fit 1.0.0": the program and its version (the project's), as
// --version shows it.
std::string programAndVersion();

// "tofspek-fit: TEXT": a line of the program's messages (a refusal's first
// line, a file that failed), without its newline.
std::string programMessage(const std::string& text);

// The text of tofspek-fit --help.
std::string helpText();
