#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fit/spectrum_axis.h"
#include "likelihood/fit/thermal_fit.h"
#include "spectrum/spectrum_preparation.h"
#include "thermal/chi_square_scan.h"
#include "thermal/thermal_model.h"
#include "workspace/workspace.h"

// How the temperature is found: by the Poisson likelihood of the raw counts,
// or as the dialogue does it (chi-square of the prepared spectrum on a grid).
enum class FitMethod { Poisson, Classic };

// How the results reach standard output.
enum class OutputFormat { Table, Csv, Json };

// Everything the command line of tofspek-fit sets. The instrument and grid
// defaults are those the interactive program starts with.
struct FitOptions {
  std::vector<std::string> files;            // measured spectra, in the order given
  std::optional<std::string> runList;        // --runs: a CSV of files with their own settings
  std::optional<std::int32_t> channelCount;  // none: every number of the file after channel 0
  // The column (from 1) of the counts in a file with several numbers on each
  // line; none: the numbers one after another, whatever the lines.
  std::optional<std::int32_t> countColumn;
  float flightPath = Workspace{}.flightPath;              // metres
  float chopperFrequency = Workspace{}.chopperFrequency;  // hertz
  float dwellTime = Workspace{}.dwellTime;                // seconds per channel
  // Seconds from the start of the file's channel 0 to flight time zero;
  // none: the middle of channel floor(kZeroOffsetPeriods / frequency / dwell).
  std::optional<double> timeZero;
  std::optional<BackgroundRange> background;    // none: the last tenth of the channels
  std::optional<std::int32_t> fitStartChannel;  // first fitted channel after the cut; none: 1
  std::optional<std::int32_t> fitEndChannel;    // none: every prepared channel
  float gridStart = Workspace{}.scanStart;      // kelvin
  float gridStep = Workspace{}.scanStep;        // kelvin
  std::int32_t gridSteps = Workspace{}.scanSteps;
  bool gridGiven = false;  // the grid was typed; the Poisson method then draws its curve on it
  FitMethod method = FitMethod::Poisson;
  BackgroundShape backgroundShape = BackgroundShape::Flat;  // Poisson method only
  bool timeOffsetFree = false;                              // Poisson method only
  double timeOffset = 0.0;              // channels; fixed value, or start of the free search
  std::size_t components = 1;           // Poisson method only: Maxwellian components, 1 .. 3
  DetectorResponse detectorResponse{};  // Poisson method only: efficiency and chopper opening
  bool modelChoice = false;             // Poisson method only: fit and compare 1 .. components
  bool epithermal = false;              // Poisson method only: the epithermal term
  std::optional<EpithermalShape> epithermalShape;  // its shape held; none: fitted
  OutputFormat format = OutputFormat::Table;
  bool derivedInTable = false;  // kT, lambda_T, v and 2kT in the table too (CSV and JSON have them)
  std::optional<std::string> tableDirectory;   // where the .dat tables go; none: not written
  std::optional<std::string> plotDirectory;    // where the SVG pictures go (-p); none: not drawn
  std::optional<std::string> reportDirectory;  // where the campaign page goes; none: not written
  SpectrumAxisKind spectrumAxis = SpectrumAxisKind::Channel;  // the pictures' spectrum axis
  bool logarithmicCounts = false;  // the pictures' counts on a logarithmic axis
  unsigned jobs = 0;               // files at once; 0: one per core

  // The temperature grid of the classic scan and of the Poisson method's curve.
  TemperatureGrid temperatureGrid() const {
    return {.start = gridStart, .step = gridStep, .steps = gridSteps};
  }
  // Flight path and channel width, as the model takes them.
  InstrumentSettings instrument() const {
    return {.flightPath = flightPath, .dwellTime = dwellTime};
  }
  // The same for the Poisson fit, which computes in double; channelShift as
  // the place of time zero and the first fitted channel ask.
  ChannelTiming channelTiming(double channelShift = 0.0) const {
    return {.flightPath = flightPath, .dwellTime = dwellTime, .channelShift = channelShift};
  }
  // Where each file's picture is drawn: the plot directory, else the report's,
  // which shows every picture; none: no picture.
  const std::optional<std::string>& pictureDirectory() const {
    return plotDirectory ? plotDirectory : reportDirectory;
  }
};
