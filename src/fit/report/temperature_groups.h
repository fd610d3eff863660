#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "fit/report/report_rows.h"
#include "fit/report/temperature_agreement.h"

// Which files of a campaign belong together in one weighted mean: those set
// to one temperature (the run list's soll_k), and among files without a set
// temperature only all of them together, and only where they agree. A
// series of temperatures is not one sample: its mean means nothing.

// The files of one set temperature, or those without one.
struct TemperatureGroup {
  std::optional<double> setTemperature;  // kelvin; none: the files without soll_k
  std::vector<std::size_t> rows;         // the rows with a temperature, in order
  TemperatureAgreement agreement;        // over its undoubted rows with both sigmas

  // Its weighted mean stands for the group: some temperature entered and,
  // where there is anything to compare, the files agree within their errors
  // (probability >= kAgreementProbability).
  bool meanHolds() const {
    return agreement.measurements >= 1 &&
           (!agreement.probability || *agreement.probability >= kAgreementProbability);
  }
};

// The groups of rows with a temperature: one per set temperature, in the
// order each first appears, then (last) the rows without one.
std::vector<TemperatureGroup> temperatureGroups(std::span<const ReportRow> rows);

// The mean a campaign may state in its headline and draw across its overview:
// that of the one group when no file has a set temperature and its mean
// holds; none otherwise.
std::optional<TemperatureAgreement> campaignMean(std::span<const TemperatureGroup> groups);

// A run measured this many of its sigmas from its set temperature is marked
// on the page and in the overview: the sample was not at the temperature
// set, or the fit or the instrument's settings are wrong.
inline constexpr double kSetTemperatureSigmas = 3.0;

// (T - T_soll) in sigmas of the interval's side towards T_soll; none without
// a temperature, a set temperature, or that side's sigma.
std::optional<double> setTemperaturePull(const ReportRow& row);

// The row lies more than kSetTemperatureSigmas from its set temperature.
bool farFromSetTemperature(const ReportRow& row);
