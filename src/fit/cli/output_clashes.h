#pragma once

#include <string>

#include "fit/fit_options.h"

// Why the outputs of a command line would destroy something, as a German
// sentence naming the files as typed, or "": two inputs whose outputs carry
// the same name, an output that would replace an input or the run list (also
// through a link, in either direction), or a picture that would take the
// name of the report's own page or overview. Looked at before anything is
// written, so that a refused run changes nothing.
std::string outputClash(const FitOptions& options);
