/*
 * Groups report rows by set temperature and weighs each group's temperatures. Rows without a set
 * temperature share one group, placed after every set-temperature group. campaignMean offers the
 * group's agreement only when that unset group is the sole one. setTemperaturePull measures a
 * row's distance from its set temperature in its own sigmas.
 */
#include "fit/report/temperature_groups.h"

#include <algorithm>
#include <cmath>

std::vector<TemperatureGroup> temperatureGroups(std::span<const ReportRow> rows) {
  std::vector<TemperatureGroup> groups;
  std::optional<TemperatureGroup> unset;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ReportRow& row = rows[i];
    // A row without a fitted temperature joins no group.
    if (!row.temperature) {
      continue;
    }
    TemperatureGroup* group = nullptr;
    if (!row.setTemperature) {
      // The unset group is held aside so that it lands last, wherever its first row appears.
      group = unset ? &*unset : &unset.emplace();
    } else {
      const auto same = std::find_if(groups.begin(), groups.end(), [&](const TemperatureGroup& g) {
        return g.setTemperature == row.setTemperature;
      });
      // Set temperatures are matched by exact equality; new groups follow the order of their first
      // row.
      group = same != groups.end() ? &*same : &groups.emplace_back();
      group->setTemperature = row.setTemperature;
    }
    // A group stores indices into rows, so they are valid only against this same span.
    group->rows.push_back(i);
  }
  if (unset) {
    groups.push_back(std::move(*unset));
  }
  for (TemperatureGroup& group : groups) {
    std::vector<TemperatureMeasurement> measurements;
    for (const std::size_t i : group.rows) {
      const ReportRow& row = rows[i];
      // A row lacking a sigma, or doubted, stays in group.rows but does not enter the mean.
      if (row.sigmaBelow && row.sigmaAbove && !doubted(row)) {
        measurements.push_back({*row.temperature, *row.sigmaBelow, *row.sigmaAbove});
      }
    }
    group.agreement = weighTemperatures(measurements);
  }
  return groups;
}

std::optional<TemperatureAgreement> campaignMean(std::span<const TemperatureGroup> groups) {
  // This requires that no row had a set temperature and that meanHolds accepts the group.
  if (groups.size() == 1 && !groups.front().setTemperature && groups.front().meanHolds()) {
    return groups.front().agreement;
  }
  return std::nullopt;
}

std::optional<double> setTemperaturePull(const ReportRow& row) {
  if (!row.temperature || !row.setTemperature) {
    return std::nullopt;
  }
  const double deviation = *row.temperature - *row.setTemperature;
  // A temperature below the set value is measured with sigmaAbove. For example, T = 290 K, set 300
  // K and sigmaAbove 4 K give a pull of -10 / 4 = -2.5.
  const std::optional<double>& sigma = deviation < 0.0 ? row.sigmaAbove : row.sigmaBelow;
  // The negated comparison also rejects a NaN sigma.
  if (!sigma || !(*sigma > 0.0)) {
    return std::nullopt;
  }
  return deviation / *sigma;
}

bool farFromSetTemperature(const ReportRow& row) {
  const std::optional<double> pull = setTemperaturePull(row);
  // The pull is compared in absolute value; a row with no pull is never far.
  return pull && std::abs(*pull) > kSetTemperatureSigmas;
}
