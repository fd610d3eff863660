#include "fit/cli/fit_program.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "fit/cli/command_line.h"
#include "fit/output_names.h"
#include "fit/report/campaign_report.h"
#include "fit/report/result_formats.h"
#include "fit/spectrum_file.h"
#include "workspace/number_format.h"
#include "workspace/parallel_for.h"

namespace {

constexpr std::string_view kMessagePrefix = "tofspek-fit: ";

// Two inputs with the same base name would overwrite each other's output
// files; the text that refuses such a command line, or "".
std::string outputNameClash(const FitOptions& options) {
  if (!options.tableDirectory && !options.plotDirectory && !options.reportDirectory) {
    return {};
  }
  std::map<std::string, const std::string*> firstWithStem;
  for (const std::string& file : options.files) {
    const auto [entry, isNew] = firstWithStem.emplace(outputStem(file), &file);
    if (!isNew) {
      return "Die Dateien " + *entry->second + " und " + file +
             " ergäben dieselben Ausgabedateien (" + entry->first + "...).\n";
    }
  }
  return {};
}

// Shows "k von n Dateien bearbeitet" in place on a terminal.
class ProgressLine {
 public:
  ProgressLine(const ProgramStreams& streams, std::size_t total)
      : streams_(streams), total_(formatInteger(static_cast<std::int64_t>(total))) {}

  void show(std::size_t finished) {
    if (!streams_.errorIsTerminal) {
      return;
    }
    const std::string line = encodeText(std::string(kMessagePrefix) +
                                            formatInteger(static_cast<std::int64_t>(finished)) +
                                            " von " + total_ + " Dateien bearbeitet",
                                        streams_.encoding);
    shownLength_ = line.size();
    streams_.err << '\r' << line << std::flush;
  }

  // Leaves the line empty for what follows.
  void clear() {
    if (shownLength_ > 0) {
      streams_.err << '\r' << std::string(shownLength_, ' ') << '\r' << std::flush;
    }
  }

 private:
  const ProgramStreams& streams_;
  std::string total_;
  std::size_t shownLength_ = 0;
};

// Makes the directories of tables and pictures, and the report's; a report
// directory that cannot be used is dropped from the returned options, with
// its message in problems, so that the fits run and are reported without it.
FitOptions prepareDirectories(FitOptions options, std::vector<std::string>& problems) {
  for (const auto& directory : {options.tableDirectory, options.plotDirectory}) {
    if (directory) {
      // A directory that cannot be made shows as a failed write for each file.
      std::error_code ignored;
      std::filesystem::create_directories(*directory, ignored);
    }
  }
  if (options.reportDirectory) {
    if (std::string problem = prepareReportDirectory(*options.reportDirectory); !problem.empty()) {
      problems.push_back(std::move(problem));
      options.reportDirectory.reset();
    }
  }
  return options;
}

// Every file through its method, on all cores or options.jobs, results in
// input order.
std::vector<FileOutcome> fitAll(const FitOptions& options, const ProgramStreams& streams) {
  std::vector<FileOutcome> outcomes(options.files.size());
  ProgressLine progress(streams, options.files.size());
  std::mutex reporting;  // guards finished and the progress line
  std::size_t finished = 0;
  const unsigned workers = options.jobs == 0 ? workersForAllCores() : options.jobs;
  // One file alone gets every core for its scan; several share them out.
  const unsigned scanThreads = workers > 1 && options.files.size() > 1 ? 1 : 0;
  parallelFor(options.files.size(), workers, [&](std::size_t i, unsigned /*worker*/) {
    try {
      outcomes[i] = fitSpectrumFile(options.files[i], options, scanThreads);
    } catch (const std::bad_alloc&) {
      outcomes[i] =
          failedOutcome(options.files[i], "nicht genug Speicher für dieses Spektrum und Gitter");
    }
    const std::lock_guard lock(reporting);
    progress.show(++finished);
  });
  progress.clear();
  return outcomes;
}

// Reports on the error stream, in input order, what failed: files without a
// fit, files not fully written, then problems of the report. 1 when anything
// did, else 0.
int reportProblems(std::span<const FileOutcome> outcomes, std::span<const std::string> problems,
                   const ProgramStreams& streams) {
  int status = 0;
  for (const FileOutcome& outcome : outcomes) {
    std::vector<std::string> messages = outcome.writeFailures;
    if (!outcome.fitted()) {
      messages.insert(messages.begin(), outcome.error);
    }
    for (const std::string& message : messages) {
      // The file name as typed; only the program's text is re-encoded.
      streams.err << encodeText(kMessagePrefix, streams.encoding) << outcome.file << ": "
                  << encodeText(message, streams.encoding) << '\n';
      status = 1;
    }
  }
  for (const std::string& problem : problems) {
    streams.err << encodeText(std::string(kMessagePrefix) + problem, streams.encoding) << '\n';
    status = 1;
  }
  streams.err << std::flush;
  return status;
}

void writeResults(std::span<const FileOutcome> outcomes, const FitOptions& options,
                  const ProgramStreams& streams) {
  switch (options.format) {
    case OutputFormat::Table:
      streams.out << encodeText(formatResultTable(outcomes, options.method) +
                                    formatModelChoiceTables(outcomes),
                                streams.encoding);
      break;
    case OutputFormat::Csv:
      streams.out << formatResultCsv(outcomes, options.method, options.components);
      break;
    case OutputFormat::Json:
      streams.out << formatResultJson(outcomes, options.method);
      break;
  }
  streams.out << std::flush;
}

}  // namespace

int runFitProgram(int argc, const char* const* argv, const ProgramStreams& streams) {
  const ParsedCommandLine parsed = parseFitCommandLine(argc, argv);
  switch (parsed.action) {
    case ParsedCommandLine::Action::ShowHelp:
      streams.out << encodeText(parsed.text, streams.encoding) << std::flush;
      return 0;
    case ParsedCommandLine::Action::Refuse:
      streams.err << encodeText(parsed.text, streams.encoding) << std::flush;
      return 2;
    case ParsedCommandLine::Action::Run:
      break;
  }
  if (const std::string clash = outputNameClash(parsed.options); !clash.empty()) {
    streams.err << encodeText(std::string(kMessagePrefix) + clash, streams.encoding) << std::flush;
    return 2;
  }

  std::vector<std::string> problems;
  const FitOptions options = prepareDirectories(parsed.options, problems);
  const std::vector<FileOutcome> outcomes = fitAll(options, streams);
  if (options.reportDirectory) {
    problems = writeCampaignReport(options, outcomes);
  }
  const int status = reportProblems(outcomes, problems, streams);
  writeResults(outcomes, options, streams);
  return status;
}
