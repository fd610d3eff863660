#include "fit/report/campaign_report.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "fit/output_files.h"
#include "fit/replacing_file.h"
#include "fit/report/campaign_overview_plot.h"
#include "fit/report/campaign_page.h"
#include "fit/report/report_rows.h"
#include "fit/report/temperature_groups.h"
#include "fit/text_file.h"

namespace {

namespace fs = std::filesystem;

// Brings the picture the fit wrote (picture) into directory when it lies
// elsewhere; clears row.picture when it is not there in the end. The message
// of a failed copy, or "".
std::string placePicture(ReportRow& row, const std::optional<fs::path>& picture,
                         const fs::path& directory) {
  if (!picture) {
    row.picture.clear();  // not drawn, or its failure has been reported with the fit
    return {};
  }
  const fs::path target = directory / row.picture;
  std::error_code error;
  if (fs::equivalent(picture->parent_path(), directory, error)) {
    return {};
  }
  // Copied under a temporary name like every file written, so that a planted
  // link is replaced and a cut-off copy never carries the picture's name.
  ReplacingFile replacing(target);
  error = replacing.creationError();
  if (!error) {
    fs::copy_file(*picture, replacing.temporaryPath(), fs::copy_options::overwrite_existing, error);
  }
  if (!error) {
    error = replacing.commit();
  }
  if (error) {
    row.picture.clear();
    return withSystemReason("Das Bild " + picture->string() + " konnte nicht nach " +
                                target.string() + " kopiert werden!",
                            error);
  }
  return {};
}

}  // namespace

std::string prepareReportDirectory(const std::string& directory) {
  std::error_code error;
  fs::create_directories(directory, error);
  std::error_code ignored;
  if (!fs::is_directory(directory, ignored)) {
    if (!error) {
      error = std::make_error_code(std::errc::not_a_directory);
    }
    return withSystemReason(
        "Das Verzeichnis " + directory + " für den Bericht konnte nicht angelegt werden!", error);
  }
  if (::access(directory.c_str(), W_OK | X_OK) != 0) {
    const std::error_code reason(errno, std::generic_category());
    return withSystemReason(
        "In das Verzeichnis " + directory + " für den Bericht kann nicht geschrieben werden!",
        reason);
  }
  // The page of an earlier run would vouch for pictures this run replaces
  // one by one; it goes first (with its overview), and the new page comes
  // last, so that an interrupted run leaves no page that disagrees with its
  // pictures.
  for (const std::string_view name : kReportOwnNames) {
    const fs::path earlier = fs::path(directory) / name;
    if (::unlink(earlier.c_str()) != 0 && errno != ENOENT) {
      const std::error_code reason(errno, std::generic_category());
      return withSystemReason("Die Datei " + earlier.string() +
                                  " eines früheren Berichts konnte nicht entfernt werden!",
                              reason);
    }
  }
  return {};
}

CampaignReport::CampaignReport(const FitOptions& options)
    : options_(options), directory_(options.reportDirectory.value_or(".")) {}

void CampaignReport::add(const FileOutcome& outcome) {
  ReportRow row = reportRow(outcome);
  if (std::string problem = placePicture(row, outcome.picture, directory_); !problem.empty()) {
    problems_.push_back(std::move(problem));
  }
  rows_.push_back(std::move(row));
}

std::vector<std::string> CampaignReport::write(const RunProvenance& provenance) && {
  std::vector<std::string> problems = std::move(problems_);
  const std::vector<TemperatureGroup> groups = temperatureGroups(rows_);
  std::vector<ReportSetting> settings = provenanceSettings(provenance);
  for (ReportSetting& setting : reportSettings(options_)) {
    settings.push_back(std::move(setting));
  }

  CampaignPageInput page{.settings = settings,
                         .rows = rows_,
                         .groups = groups,
                         .overviewPicture = {},
                         .monitorPicture = {}};
  const bool anyTemperature =
      std::any_of(rows_.begin(), rows_.end(), [](const ReportRow& row) { return row.temperature; });
  // Each overview picture, named on the page only where it was written.
  const auto writePicture = [this, &problems](std::string_view name, const std::string& svg) {
    const fs::path path = directory_ / name;
    if (const std::error_code error = writeTextFile(path.string(), svg)) {
      problems.push_back(fileNotWrittenText(path, error));
      return std::string_view();
    }
    return name;
  };
  if (anyTemperature) {
    page.overviewPicture = writePicture(kReportOverviewName, renderCampaignOverview(rows_, groups));
  }
  if (std::any_of(rows_.begin(), rows_.end(),
                  [](const ReportRow& row) { return row.fluxPerMonitor.has_value(); })) {
    page.monitorPicture = writePicture(kReportMonitorName, renderMonitorOverview(rows_));
  }
  const fs::path index = directory_ / kReportPageName;
  if (const std::error_code error = writeTextFile(index.string(), renderCampaignPage(page))) {
    problems.push_back(fileNotWrittenText(index, error));
  }
  return problems;
}
