#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fit/option_values.h"
#include "likelihood/thermal_fit.h"
#include "workspace/workspace.h"

// How the temperature is found: by the Poisson likelihood of the raw counts,
// or as the dialogue does it (chi-square of the prepared spectrum on a grid).
enum class FitMethod { Poisson, Classic };

// How the results reach standard output.
enum class OutputFormat { Table, Csv, Json };

// Everything the command line of tofspek-fit sets. The instrument and grid
// defaults are those the interactive program starts with.
struct FitOptions {
  std::vector<std::string> files;             // measured spectra, in the order given
  std::optional<std::int32_t> channelCount;   // none: every number of the file after channel 0
  float flightPath = Workspace{}.flightPath;  // metres
  float chopperFrequency = Workspace{}.chopperFrequency;  // hertz
  float dwellTime = Workspace{}.dwellTime;                // seconds per channel
  std::optional<BackgroundRange> background;              // none: the last tenth of the channels
  std::optional<std::int32_t> fitEndChannel;              // none: every prepared channel
  float gridStart = Workspace{}.scanStart;                // kelvin
  float gridStep = Workspace{}.scanStep;                  // kelvin
  std::int32_t gridSteps = Workspace{}.scanSteps;
  bool gridGiven = false;  // the grid was typed; the likelihood method then draws its curve on it
  FitMethod method = FitMethod::Poisson;
  BackgroundShape backgroundShape = BackgroundShape::Flat;  // likelihood method only
  bool timeOffsetFree = false;                              // likelihood method only
  double timeOffset = 0.0;  // channels; fixed value, or start of the free search
  OutputFormat format = OutputFormat::Table;
  std::optional<std::string> tableDirectory;  // where the .dat tables go; none: not written
  std::optional<std::string> plotDirectory;   // where the SVG pictures go; none: not drawn
  std::optional<std::string> reportDirectory;  // where the campaign page goes; none: not written
  bool timeAxis = false;                      // pictures over flight time instead of channels
  unsigned jobs = 0;                          // files at once; 0: one per core
};

// What the command line asks for.
struct ParsedCommandLine {
  enum class Action {
    Run,       // options holds what to do
    ShowHelp,  // text is the help; exit status 0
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
