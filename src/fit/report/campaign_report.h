#pragma once

#include <span>
#include <string>
#include <vector>

#include "fit/file_outcome.h"
#include "fit/fit_options.h"
#include "fit/report/report_rows.h"

// The name of the page in the report directory.
inline constexpr std::string_view kReportPageName = "index.html";
// The name of the overview picture beside it.
inline constexpr std::string_view kReportOverviewName = "uebersicht.svg";

// Makes the report directory with its parents and removes the page of an
// earlier run and its overview from it (the new page is written last, by writeCampaignReport).
// Returns "" when it exists and can be written into, otherwise the German
// message naming it and the system's reason, so that the fits can still run
// and be reported without the page.
std::string prepareReportDirectory(const std::string& directory);

// Writes the campaign page and its overview picture into options.reportDirectory
// (made by prepareReportDirectory) for the outcomes, in command-line order,
// with what made them (provenance) before the settings.
// Each file's picture (outcome.picture) is copied there when the fit drew it
// elsewhere (-p). A file without a picture keeps its row, without a link.
// Returns the German messages (each naming the path and the system's reason)
// of what could not be written; empty when all is there.
std::vector<std::string> writeCampaignReport(const FitOptions& options,
                                             std::span<const FileOutcome> outcomes,
                                             const RunProvenance& provenance);
