/*
 * Writes the campaign report into the report directory. Each fit outcome becomes a row, and its
 * picture is copied in when the plots were written to another directory. Temperatures with both
 * sigmas are weighed into a mean, the overview picture is written when any row has a temperature,
 * and the page is written last. Failures are gathered as messages and returned, and none of them
 * stops the rest. prepareReportDirectory is a separate check that creates the directory and tests
 * that it can be written.
 */
#include "fit/campaign_report.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "fit/campaign_overview_plot.h"
#include "fit/campaign_page.h"
#include "fit/output_files.h"
#include "fit/report_rows.h"
#include "fit/temperature_agreement.h"
#include "fit/text_file.h"

namespace {

namespace fs = std::filesystem;

// Brings the picture of row into directory from plotDirectory when that is
// another directory; clears row.picture when the picture is not there in
// the end. The message of a failed copy, or "".
std::string placePicture(ReportRow& row, const fs::path& directory,
                         const std::optional<std::string>& plotDirectory) {
  if (row.picture.empty()) {
    return {};
  }
  const fs::path target = directory / row.picture;
  std::error_code error;
  // Nothing is copied when the plot directory is the report directory itself. A source that does
  // not exist is passed over silently.
  if (plotDirectory && !fs::equivalent(*plotDirectory, directory, error)) {
    const fs::path source = fs::path(*plotDirectory) / row.picture;
    // A picture that the fit could not draw has been reported with the fit.
    if (fs::exists(source, error) &&
        !fs::copy_file(source, target, fs::copy_options::overwrite_existing, error)) {
      row.picture.clear();
      return "Das Bild " + source.string() + " konnte nicht nach " + target.string() +
             " kopiert werden!";
    }
  }
  // Clearing the name here keeps the page from linking a picture that is not in the report
  // directory.
  if (!fs::is_regular_file(target, error)) {
    row.picture.clear();
  }
  return {};
}

}  // namespace

std::string prepareReportDirectory(const std::string& directory) {
  std::error_code error;
  fs::create_directories(directory, error);
  if (!fs::is_directory(directory, error)) {
    return "Das Verzeichnis " + directory + " für den Bericht konnte nicht angelegt werden!";
  }
  // is_directory alone does not show that files can be created in the directory, so write and
  // search permission are tested as well.
  if (::access(directory.c_str(), W_OK | X_OK) != 0) {
    return "In das Verzeichnis " + directory + " für den Bericht kann nicht geschrieben werden!";
  }
  return {};
}

std::vector<std::string> writeCampaignReport(const FitOptions& options,
                                             std::span<const FileOutcome> outcomes) {
  // Without a report directory, the report goes into the current directory.
  const fs::path directory(options.reportDirectory.value_or("."));
  std::vector<std::string> problems;
  std::vector<ReportRow> rows;
  std::vector<TemperatureMeasurement> measurements;
  rows.reserve(outcomes.size());
  for (const FileOutcome& outcome : outcomes) {
    ReportRow row = reportRow(outcome);
    if (std::string problem = placePicture(row, directory, options.plotDirectory);
        !problem.empty()) {
      problems.push_back(std::move(problem));
    }
    // Only rows with a temperature and both sigmas are weighed, which matches the rows the chart
    // shows as hollow circles.
    if (row.temperature && row.sigmaBelow && row.sigmaAbove) {
      measurements.push_back({*row.temperature, *row.sigmaBelow, *row.sigmaAbove});
    }
    rows.push_back(std::move(row));
  }
  const TemperatureAgreement agreement = weighTemperatures(measurements);
  const std::vector<ReportSetting> settings = reportSettings(options);

  CampaignPageInput page{
      .settings = settings, .rows = rows, .agreement = agreement, .overviewPicture = {}};
  const bool anyTemperature =
      std::any_of(rows.begin(), rows.end(), [](const ReportRow& row) { return row.temperature; });
  // Without any temperature the chart would have no range, so it is skipped. overviewPicture stays
  // empty when writing fails, so the page does not refer to a missing file.
  if (anyTemperature) {
    const fs::path overview = directory / kReportOverviewName;
    if (writeTextFile(overview.string(), renderCampaignOverview(rows, agreement))) {
      page.overviewPicture = kReportOverviewName;
    } else {
      problems.push_back(fileNotWrittenText(overview));
    }
  }
  const fs::path index = directory / kReportPageName;
  // The page is written even when the overview failed.
  if (!writeTextFile(index.string(), renderCampaignPage(page))) {
    problems.push_back(fileNotWrittenText(index));
  }
  return problems;
}
