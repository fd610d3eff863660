#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Signs that a fit, however well it converged, answers another question than
// the one asked: a setting (chopper, dwell time, flight path, time zero) that
// puts the cut or the window in the wrong place, or a file cut short. The
// fit is still reported; these German warnings go with its notes, and keep
// it out of a campaign's mean.

// A fit of one spectrum as the warnings look at it.
struct FittedSpectrumView {
  // The numbers of the file before time zero: channels 0 .. channelZero - 1,
  // all wholly earlier than the flight time 0 (finite ones are counts).
  std::span<const float> beforeTimeZero;
  std::span<const double> counts;  // of the fitted channels
  std::span<const double> flux;    // the fitted flux in the same channels, counts
  // The part of flux the Maxwellian components make. Where its peak lies
  // tells where the thermal spectrum's does: the epithermal term rises
  // towards short wavelengths by nature and would put the whole flux's
  // largest channel at the window's start.
  std::span<const double> maxwellianFlux;
  double background = 0.0;       // fitted counts per channel, as fitted at the window's middle
  std::int32_t firstFitted = 0;  // the file's number of the first fitted channel
};

// Counts before time zero above the background by more than this many of its
// standard deviations and this share of the fitted flux: a peak lies there.
inline constexpr double kEarlyExcessSigmas = 5.0;
inline constexpr double kEarlyExcessFluxShare = 0.05;
// A fitted flux below this share of the counts of its channels.
inline constexpr double kTinyFluxShare = 0.005;

// The warnings for one fit, in this order: counts before time zero far above
// the background; a tiny flux; the Maxwellian flux's largest channel the
// first or the last fitted one (its peak lies at or beyond the window's
// edge). Empty when none applies.
std::vector<std::string> spectrumWarnings(const FittedSpectrumView& spectrum);

// A file shorter than this share of the median length of its run.
inline constexpr double kShortFileShare = 0.8;

// What makes files of a run comparable in length: one instrument, one
// channel count asked for. Files of different instruments may differ in
// length by design.
struct RunInstrument {
  float flightPath = 0.0F;                   // metres
  float chopperFrequency = 0.0F;             // hertz
  float dwellTime = 0.0F;                    // seconds per channel
  std::optional<std::int32_t> channelCount;  // as asked for; none: the whole file

  bool operator==(const RunInstrument&) const = default;
};

// One file of a run as the length check sees it.
struct RunFileLength {
  std::optional<std::int32_t> channels;  // after channel 0; none where the file was not read
  RunInstrument instrument;
};

// The warning for each file of a run whose channels fall below
// kShortFileShare of the median of the known lengths of the files with the
// same instrument; "" for the others. A group of fewer than two known
// lengths has nothing to compare.
std::vector<std::string> shortFileWarnings(std::span<const RunFileLength> files);
