#pragma once

#include <span>
#include <string>

#include "fit/report/report_rows.h"
#include "fit/report/temperature_groups.h"

// What the overview's horizontal axis shows.
enum class OverviewAxis {
  Files,           // the rows' numbers in the command line (1 = first), or their names
  SetTemperature,  // the temperature each sample was set to, with the line T = T_soll
  Time,            // when each file was measured: the run list's unit, or hours since its origin
};

// SetTemperature when every row with a temperature has a set temperature,
// else Time when every such row has a time, else Files.
OverviewAxis overviewAxis(std::span<const ReportRow> rows);

// A self-contained SVG picture of a campaign: every row's temperature over
// the axis overviewAxis chooses, with its one-sigma error bar, and the
// campaign's mean (campaignMean of groups) with its sigma as a band across
// where there is one (never against the set temperature, where the line
// T = T_soll stands instead); the headline says why there is none. Where the
// temperatures span more than a factor of 5 the temperature axis is
// logarithmic (against set temperatures both axes). Over the files' numbers
// the ticks name the files where every name fits its room. A temperature
// without both sigmas is drawn as an open circle (it is not in the mean); a
// doubted row (a poor fit, a warning) in its own colour; a run more than
// kSetTemperatureSigmas from its set temperature ringed; each instrument in
// its own shape, named in the legend, where there are several. A row without
// temperature, or without the axis's value, leaves its place empty. Each
// point names its file and temperature as the title a browser shows on
// hovering it.
std::string renderCampaignOverview(std::span<const ReportRow> rows,
                                   std::span<const TemperatureGroup> groups);

// A self-contained SVG picture of the thermal flux per monitor count of
// every row that has one (ReportRow::fluxPerMonitor), with its one-sigma
// error bar, over the run list's time where each of them has one, else over
// the files' numbers: the first check of a beamtime's stability, where a
// drifting monitor or source shows as a trend. Each point names its file
// and value as the title a browser shows on hovering it.
std::string renderMonitorOverview(std::span<const ReportRow> rows);
