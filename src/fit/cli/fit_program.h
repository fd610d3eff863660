#pragma once

#include <iosfwd>

#include "workspace/text_encoding.h"

// Where the batch program talks.
struct ProgramStreams {
  std::ostream& out;      // results (table, CSV, JSON) and the help
  std::ostream& err;      // messages: refused options, files that failed, progress
  bool errorIsTerminal;   // the progress line is shown only on a terminal
  TextEncoding encoding;  // of the program's own texts in the table, help and messages
};

// tofspek-fit as a function: parses the command line, fits every file on
// all cores (or --jobs), reports the files that failed on the error stream
// in input order, and writes the results in input order. Returns the exit
// status: 0 when every file was fitted and written, 1 when at least one was
// not, 2 when the command line was refused (nothing is processed then).
// CSV and JSON are always UTF-8, whatever the encoding.
int runFitProgram(int argc, const char* const* argv, const ProgramStreams& streams);
