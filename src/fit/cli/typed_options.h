#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fit/cli/option_records.h"
#include "fit/fit_options.h"

// An option given to tofspek-fit, on its command line or as a Python keyword.
struct TypedOption {
  const FitOptionRecord* record;
  std::string text;  // the value as typed; empty for a flag
};

// Whether the text typed for an option with a value counts as given: when
// it is not empty, or for a path whatever it is (an empty one is refused).
// An empty number or word counts as not typed, as the program has always
// taken it. A flag is given when it is set, which its caller knows.
bool countsAsGiven(const FitOptionRecord& record, const std::string& text);

// An option given to a fit from Python: its keyword and its value written as
// the text its option takes (empty for a set flag; a flag not set is not
// given).
using KeywordText = std::pair<std::string, std::string>;

// The options of keywords as given, in the order of the records; none when
// a keyword is none of a record's.
std::optional<std::vector<TypedOption>> typedFromKeywords(const std::vector<KeywordText>& keywords);

// Reads every typed option into options (which holds the files, the rest at
// their defaults) in the order of the conversion steps, each step's options
// in the order of the records, and checks them against each other: that
// options only the Poisson method takes are not given with another, that the
// fit starts before it ends, that -t and --axis agree, that there is a file
// to fit. The German reason of the first that is not acceptable, or an empty
// text.
std::string convertTypedOptions(const std::vector<TypedOption>& typed, FitOptions& options);
