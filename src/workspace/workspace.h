#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The whole state of one run. Nothing survives the process; every run starts
// from these defaults. Spectrum arrays use channel i at index i and hold
// count + 1 entries, so index 0 exists (loading stores the file's first
// number there).
struct Workspace {
  // Channels of the current spectrum; 0 means no measured data are held.
  std::int32_t channelCount = 0;
  // Prefix of every data-file path, typed by the user; must end with the
  // path separator itself. The backslashes of the default are literal.
  std::string directory = "D:\\QX\\tof\\";
  float flightPath = 0.3F;          // metres
  float chopperFrequency = 200.0F;  // hertz
  float dwellTime = 2.5e-6F;        // seconds per time channel
  float temperature = 300.0F;       // kelvin; shown and editable, read by no computation

  float backgroundMean = 0.0F;    // background level per channel, from the last preparation
  float backgroundSigma = 0.0F;   // population spread of that background
  std::int32_t channelZero = 62;  // leading channels cut off by the last preparation
  // Set by preparation, cleared by loading: after a preparation index 0 of the
  // arrays holds nothing, so a background range may not include it.
  bool spectrumPrepared = false;

  std::int32_t fitEndChannel = 0;  // last channel of the chi-square sums
  float scanStart = 250.0F;        // first temperature of the scan, kelvin
  float scanStep = 5.0F;           // temperature increment of the scan, kelvin
  std::int32_t scanSteps = 200;    // number of scanned temperatures

  std::vector<float> counts;  // channel contents; background-free and normalised after preparation
  std::vector<float> errors;  // uncertainty of each entry of counts; same length as counts
  std::vector<float>
      model;  // scratch for the thermal model; empty outside the scan and the generator
  // One value per scanned temperature at indices 1 .. scanSteps. Empty until
  // the first scan; a scan always leaves scanSteps + 1 >= 1 entries, so a
  // non-empty curve means that a fit exists.
  std::vector<float> chiSquare;
};

// Entries an array indexed by channel (or grid point) holds beyond index 0.
inline std::int32_t channelsIn(std::span<const float> array) {
  return array.empty() ? 0 : static_cast<std::int32_t>(array.size() - 1);
}

// Channels that counts and errors actually hold (0 before any load). Every
// operation stays within this, whatever channelCount says.
inline std::int32_t heldChannels(const Workspace& workspace) {
  return channelsIn(workspace.counts);
}

// Gives the memory of an array back, as the end of an operation requires.
inline void releaseArray(std::vector<float>& array) { std::vector<float>().swap(array); }

// Entries an array needs for indices 1 .. count: count + 1, and never fewer
// than 1, so that a count of 0 or less (an empty range) still has index 0.
inline std::size_t arrayEntries(std::int32_t count) {
  return count > 0 ? static_cast<std::size_t>(count) + 1 : 1;
}
