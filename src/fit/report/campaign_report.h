#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "fit/file_outcome.h"
#include "fit/fit_options.h"
#include "fit/report/report_rows.h"

// The name of the page in the report directory.
inline constexpr std::string_view kReportPageName = "index.html";
// The name of the overview picture beside it.
inline constexpr std::string_view kReportOverviewName = "uebersicht.svg";
// The name of the picture of the flux per monitor count, where there is one.
inline constexpr std::string_view kReportMonitorName = "fluss.svg";
// The files of the page itself, which no picture of a file may be named.
inline constexpr std::string_view kReportOwnNames[] = {kReportPageName, kReportOverviewName,
                                                       kReportMonitorName};

// Makes the report directory with its parents and removes the page of an
// earlier run and its overview pictures from it (the new page is written last, by
// writeCampaignReport). Returns "" when it exists and can be written into, otherwise the German
// message naming it and the system's reason, so that the fits can still run
// and be reported without the page.
std::string prepareReportDirectory(const std::string& directory);

// The campaign page of a run, gathered file by file as the fits are done,
// so that the run holds each file's row, not its whole result, until the
// page is written.
class CampaignReport {
 public:
  // options.reportDirectory: made by prepareReportDirectory.
  explicit CampaignReport(const FitOptions& options);

  // The next outcome in command-line order. Its picture (outcome.picture)
  // is copied into the report directory when the fit drew it elsewhere (-p);
  // a file without a picture keeps its row, without a link.
  void add(const FileOutcome& outcome);

  // Writes the page and its overview picture, with what made the run
  // (provenance) before the settings. Returns the German messages (each
  // naming the path and the system's reason) of what could not be written,
  // the copies of pictures first; empty when all is there.
  std::vector<std::string> write(const RunProvenance& provenance) &&;

 private:
  const FitOptions& options_;
  std::filesystem::path directory_;
  std::vector<ReportRow> rows_;
  std::vector<std::string> problems_;
};
