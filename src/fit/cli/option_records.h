#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fit/cli/option_conversions.h"

// How an option's value is written: a flag takes none; the others name the
// form of their text, by which Python checks a keyword's value and writes
// it as that text.
enum class ValueKind { Flag, Integer, Real, Word, WordOrReal, ChannelRange, Grid, Shape, Path };

// The order in which conversion reads the options: of several faults the
// earliest step's is named, whatever the order they were typed in.
enum class ConversionStep {
  Instrument,
  Ranges,
  Model,
  Pictures,
  Format,
  Jobs,
  Directories,
  RunList
};

// The options only the Poisson method takes, grouped by the sentence that
// refuses them beside --method classic.
enum class PoissonOnly { No, BackgroundAndOffset, FitStart, ModelTerms };

// Where Python takes an option as a keyword argument.
enum class PythonUse { None, EveryFit, FileFits };

// One option of tofspek-fit: everything the command line, its help, the
// conversion into FitOptions and the Python keywords are made from.
struct FitOptionRecord {
  std::string flags;  // as the parser takes them, the long name last: "-l,--flight-path"
  ValueKind kind;
  std::string valueName{};  // the help's name of the value ("METER"); empty for a flag
  std::string help;         // German, broken into the help's lines
  ConversionStep step;
  OptionConversion convert;
  PoissonOnly poissonOnly = PoissonOnly::No;
  std::string keyword{};  // Python's name; empty with PythonUse::None
  PythonUse python = PythonUse::None;
  // The default as typed, which Python's signature shows; empty: none shown
  // (None, or False for a flag).
  std::string shownDefault{};

  // "--flight-path": the name messages use.
  std::string_view longName() const;
};

// Every option in the order of the help.
const std::vector<FitOptionRecord>& fitOptionRecords();

// The long names that conversion's checks across options speak of.
inline constexpr std::string_view kFitStartOption = "--fit-start";
inline constexpr std::string_view kFitEndOption = "--fit-end";
inline constexpr std::string_view kAxisOption = "--axis";
inline constexpr std::string_view kTimeAxisOption = "--time-axis";
