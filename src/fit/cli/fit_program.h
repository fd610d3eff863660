#pragma once

#include <iosfwd>
#include <string>

#include "fit/fit_options.h"
#include "workspace/text_encoding.h"

// Where the batch program talks.
struct ProgramStreams {
  std::ostream& out;      // results (table, CSV, JSON) and the help
  std::ostream& err;      // messages: refused options, files that failed, progress
  bool errorIsTerminal;   // the progress line is shown only on a terminal
  TextEncoding encoding;  // of the program's own texts in the table, help and messages
};

// tofspek-fit as a function: parses the command line, refuses outputs that
// would destroy a file, fits every file on all cores (or --jobs), writes the
// results in input order (each file's entry as soon as it and those before
// it are done, the table's heading and the CSV's header first; a file that
// failed has its entry with the reason too) and reports the files that
// failed on the error stream in input order. Returns the exit status: 0 when
// every file was fitted and written, 1 when at least one was not or when the
// results or messages could not be written (named with the system's reason),
// 2 when the command line was refused (nothing is processed or written then).
// CSV and JSON are always UTF-8, whatever the encoding; file names in every
// output pass through printableText.
int runFitProgram(int argc, const char* const* argv, const ProgramStreams& streams);

// The run of runFitProgram after its command line was accepted, for the
// options requested however they were made (the Python module makes them
// from keywords): call says how the run was asked for, as the campaign page
// shows it (runFitProgram: the command line as a shell would take it again).
int runFits(const FitOptions& requested, const std::string& call, const ProgramStreams& streams);
