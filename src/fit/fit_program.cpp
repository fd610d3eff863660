#include "fit/fit_program.h"

#include <filesystem>
#include <map>
#include <new>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "fit/campaign_report.h"
#include "fit/fit_options.h"
#include "fit/result_output.h"
#include "fit/spectrum_fit.h"
#include "fit/work_queue.h"
#include "workspace/number_format.h"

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
  const FitOptions& options = parsed.options;
  if (const std::string clash = outputNameClash(options); !clash.empty()) {
    streams.err << encodeText(std::string(kMessagePrefix) + clash, streams.encoding) << std::flush;
    return 2;
  }
  for (const auto& directory : {options.tableDirectory, options.plotDirectory}) {
    if (directory) {
      // A directory that cannot be made shows as a failed write for each file.
      std::error_code ignored;
      std::filesystem::create_directories(*directory, ignored);
    }
  }

  // The report shows each file's picture: drawn into its directory unless
  // -p draws it elsewhere already.
  FitOptions fitting = options;
  std::vector<std::string> reportProblems;
  if (options.reportDirectory) {
    if (std::string problem = prepareReportDirectory(*options.reportDirectory); !problem.empty()) {
      reportProblems.push_back(std::move(problem));
    } else if (!fitting.plotDirectory) {
      fitting.plotDirectory = options.reportDirectory;
    }
  }

  std::vector<FileOutcome> outcomes(options.files.size());
  ProgressLine progress(streams, options.files.size());
  const unsigned workers = options.jobs == 0 ? workersForAllCores() : options.jobs;
  // One file alone gets every core for its scan; several share them out.
  const unsigned scanThreads = workers > 1 && options.files.size() > 1 ? 1 : 0;
  runInParallel(
      options.files.size(), workers,
      [&](std::size_t i) {
        try {
          outcomes[i] = fitSpectrumFile(options.files[i], fitting, scanThreads);
        } catch (const std::bad_alloc&) {
          outcomes[i] = FileOutcome{};
          outcomes[i].file = options.files[i];
          outcomes[i].error = "nicht genug Speicher für dieses Spektrum und Gitter";
        }
      },
      [&](std::size_t finished) { progress.show(finished); });
  progress.clear();

  int status = 0;
  for (const FileOutcome& outcome : outcomes) {
    std::vector<std::string> problems = outcome.writeFailures;
    if (!outcome.fitted()) {
      problems.insert(problems.begin(), outcome.error);
    }
    for (const std::string& problem : problems) {
      // The file name as typed; only the program's text is re-encoded.
      streams.err << encodeText(kMessagePrefix, streams.encoding) << outcome.file << ": "
                  << encodeText(problem, streams.encoding) << '\n';
      status = 1;
    }
  }
  if (options.reportDirectory && reportProblems.empty()) {
    reportProblems = writeCampaignReport(options, outcomes);
  }
  for (const std::string& problem : reportProblems) {
    streams.err << encodeText(std::string(kMessagePrefix) + problem, streams.encoding) << '\n';
    status = 1;
  }
  streams.err << std::flush;

  switch (options.format) {
    case OutputFormat::Table:
      streams.out << encodeText(formatResultTable(outcomes, options.method), streams.encoding);
      break;
    case OutputFormat::Csv:
      streams.out << formatResultCsv(outcomes, options.method);
      break;
    case OutputFormat::Json:
      streams.out << formatResultJson(outcomes, options.method);
      break;
  }
  streams.out << std::flush;
  return status;
}
