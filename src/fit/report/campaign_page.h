#pragma once

#include <span>
#include <string>
#include <string_view>

#include "fit/report/report_rows.h"
#include "fit/report/temperature_groups.h"

// What the campaign page shows.
struct CampaignPageInput {
  std::span<const ReportSetting> settings;
  std::span<const ReportRow> rows;           // in command-line order
  std::span<const TemperatureGroup> groups;  // temperatureGroups(rows)
  std::string_view overviewPicture;          // name of the overview SVG beside the page; "" none
  std::string_view monitorPicture;  // name of the flux per monitor's SVG beside it; "" none
};

// The campaign as one self-contained HTML page in UTF-8 that a browser shows
// from the file system: the weighted mean where the files belong together
// and agree (campaignMean), else that they differ; against set temperatures
// each file's deviation and each set temperature's mean where its files
// agree, runs beyond kSetTemperatureSigmas marked; the overview picture and
// that of the flux per monitor count, a table with one row per file in the given order (failed
// files with their reason; p and the neutrons where the fit gives them; a
// column for the time-zero offset only when some row has one, and for the
// thermal flux per monitor count with its sigma likewise; kT, lambda_T,
// v and 2kT at each temperature; the run list's columns the program does
// not know, before the notes; file names broken only after '/', '-' and
// '_'; a click on a heading sorts, a few lines of inline script), the
// settings, and every row's picture, each linked from its row (beyond 100
// files the pictures are not on the page; the rows link to their files). A
// narrow window scrolls the table and the overview sideways rather than
// squeeze them. It fetches nothing else: no fonts, scripts or styles from
// elsewhere; the pictures are referred to by their names, relative to the
// page. All texts from the rows and settings are escaped, names in links
// also percent-encoded.
std::string renderCampaignPage(const CampaignPageInput& input);

// A file name as one path segment of a relative URL: every byte outside
// A-Z a-z 0-9 - . _ ~ percent-encoded ("a b#1.svg" gives "a%20b%231.svg").
std::string urlPathSegment(std::string_view name);
