#include "fit/cli/fit_program.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "fit/cli/command_line.h"
#include "fit/cli/output_clashes.h"
#include "fit/cli/run_list.h"
#include "fit/fit_warnings.h"
#include "fit/opening_time_bound.h"
#include "fit/output_files.h"
#include "fit/report/campaign_report.h"
#include "fit/report/report_lock.h"
#include "fit/report/result_formats.h"
#include "fit/spectrum_file.h"
#include "workspace/data_files.h"
#include "workspace/number_format.h"
#include "workspace/parallel_for.h"

namespace {

std::string standardOutputFailure(std::error_code reason) {
  return withSystemReason(
      "Die Ergebnisse konnten nicht auf die Standardausgabe geschrieben werden!", reason);
}

// A message line on the error stream: names in it escaped like the file
// names of the results, then in the terminal's encoding.
void showMessage(const ProgramStreams& streams, std::string_view text) {
  streams.err << encodeText(printableText(programMessage(std::string(text))), streams.encoding)
              << '\n';
}

// The messages of what failed for one file: no fit, or tables or a picture
// not fully written; each naming the file.
std::vector<std::string> fileProblems(const FileOutcome& outcome) {
  std::vector<std::string> messages;
  if (!outcome.fitted()) {
    messages.push_back(outcome.file + ": " + outcome.error);
  }
  for (const std::string& failure : outcome.writeFailures) {
    messages.push_back(outcome.file + ": " + failure);
  }
  return messages;
}

// The results on standard output, each file's entry as soon as it and every
// file before it are done, so that an interrupted run keeps what it printed.
// An outcome is dropped once its entry is out, and what the end of the run
// needs of it is kept: its problems, its table of the model choice, its row
// of the page. So a run holds the results only of the files done ahead of
// the first one still being fitted, however many it names.
// A write that fails is remembered with the system's reason, and nothing
// more is written.
class ResultStream {
 public:
  // monitor: some file has a monitor count, and the table and CSV its columns;
  // otherColumns: the run list's columns the program does not know, which
  // close each line of the CSV. report: the page the outcomes go to; none
  // without --report.
  ResultStream(const FitOptions& options, const ProgramStreams& streams, bool monitor,
               std::vector<std::string> otherColumns, CampaignReport* report)
      : options_(options),
        streams_(streams),
        monitor_(monitor),
        otherColumns_(std::move(otherColumns)),
        report_(report) {
    switch (options_.format) {
      case OutputFormat::Table:
        write(encodeText(resultTableHeading(options_, monitor_), streams_.encoding));
        break;
      case OutputFormat::Csv:
        write(resultCsvHeader(options_.method, options_.components, options_.epithermal, monitor_,
                              otherColumns_));
        break;
      case OutputFormat::Json:
        break;
    }
  }

  // File i is done with outcome.
  void add(std::size_t i, FileOutcome outcome) {
    waiting_.emplace(i, std::move(outcome));
    for (auto next = waiting_.begin(); next != waiting_.end() && next->first == printed_;
         next = waiting_.erase(next), ++printed_) {
      print(next->second);
    }
  }

  // The files whose entries are out: every file before the first one not done.
  std::size_t printed() const { return printed_; }

  // Every file is done: the end of the JSON array, or the tables of the
  // model choice below the results.
  void finish() {
    switch (options_.format) {
      case OutputFormat::Table:
        write(encodeText(modelChoiceTables_, streams_.encoding));
        break;
      case OutputFormat::Csv:
        break;
      case OutputFormat::Json:
        // An empty array has no elements to close after.
        write(printed_ == 0 ? formatResultJson({}, options_.method) : std::string(kJsonArrayEnd));
        break;
    }
  }

  // The messages of the files that failed, in input order.
  std::span<const std::string> problems() const { return problems_; }

  // The system's reason why standard output failed; empty while it did not.
  std::error_code failure() const { return failure_; }

 private:
  void print(const FileOutcome& outcome) {
    switch (options_.format) {
      case OutputFormat::Table:
        write(encodeText(resultTableLine(outcome, options_, monitor_), streams_.encoding));
        modelChoiceTables_ += formatModelChoiceTables(std::span(&outcome, 1));
        break;
      case OutputFormat::Csv:
        write(resultCsvLine(outcome, options_.method, options_.components, options_.epithermal,
                            monitor_, otherColumns_));
        break;
      case OutputFormat::Json:
        write(std::string(printed_ == 0 ? kJsonArrayStart : kJsonElementSeparator) +
              resultJsonElement(outcome, options_.method));
        break;
    }
    for (std::string& problem : fileProblems(outcome)) {
      problems_.push_back(std::move(problem));
    }
    if (report_ != nullptr) {
      report_->add(outcome);
    }
  }

  void write(const std::string& text) {
    if (failure_ || text.empty()) {
      return;
    }
    errno = 0;
    streams_.out << text << std::flush;
    if (!streams_.out) {
      failure_ = systemErrorOr(std::errc::io_error);
    }
  }

  const FitOptions& options_;
  const ProgramStreams& streams_;
  bool monitor_;
  std::vector<std::string> otherColumns_;
  CampaignReport* report_;
  std::map<std::size_t, FileOutcome> waiting_;  // done, by input position, behind one not done
  std::size_t printed_ = 0;
  std::string modelChoiceTables_;
  std::vector<std::string> problems_;
  std::error_code failure_;
};

// Shows "k von n Dateien bearbeitet" in place on a terminal.
class ProgressLine {
 public:
  ProgressLine(const ProgramStreams& streams, std::size_t total)
      : streams_(streams), total_(formatInteger(static_cast<std::int64_t>(total))) {}

  void show(std::size_t finished) {
    if (!streams_.errorIsTerminal) {
      return;
    }
    const std::string line =
        encodeText(programMessage(formatInteger(static_cast<std::int64_t>(finished)) + " von " +
                                  total_ + " Dateien bearbeitet"),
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

constexpr std::string_view kOutOfMemory = "nicht genug Speicher für dieses Spektrum und Gitter";

// file read with settings; a file that cannot be held keeps that reason.
SpectrumFileReading readEntry(const std::string& file, const FitOptions& settings) {
  try {
    return readSpectrumFile(file, settings);
  } catch (const std::bad_alloc&) {
    SpectrumFileReading reading;
    reading.problem = kOutOfMemory;
    return reading;
  }
}

// The channels after channel 0 of each file of the run that can be read,
// with the instrument its row names, from a first pass on all workers that
// keeps nothing else: each file is judged against the others' lengths, yet
// the run holds no more spectra at once than it has workers, however many
// files it names. defaults: the command line's options, without its files.
std::vector<RunFileLength> fileLengths(std::span<const RunEntry> run, const FitOptions& defaults,
                                       unsigned workers) {
  std::vector<RunFileLength> lengths(run.size());
  parallelFor(run.size(), workers, [&](std::size_t i, unsigned /*worker*/) {
    const FitOptions settings = run[i].options(defaults);
    lengths[i].instrument = {.flightPath = settings.flightPath,
                             .chopperFrequency = settings.chopperFrequency,
                             .dwellTime = settings.dwellTime,
                             .channelCount = settings.channelCount};
    const SpectrumFileReading reading = readEntry(run[i].file, settings);
    const std::size_t numbers = reading.numbers.counts.size();
    if (reading.problem.empty() && numbers >= 2 &&
        numbers - 1 <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      lengths[i].channels = static_cast<std::int32_t>(numbers - 1);
    }
  });
  return lengths;
}

// Why the run cannot start, naming the file: an opening of the chopper
// longer than a file's spectrum; "" when it can.
std::string openingBeyondAFile(std::span<const RunEntry> run, const FitOptions& defaults,
                               std::span<const RunFileLength> lengths) {
  for (std::size_t i = 0; i < run.size(); ++i) {
    const FitOptions settings = run[i].options(defaults);
    if (const auto bound = exceededOpeningBound(settings, lengths[i].channels)) {
      return run[i].file + ": " + openingTooLongText(settings, *bound) + ".";
    }
  }
  return {};
}

// How many files a worker may start ahead of the first file not done: the
// results of those done behind it wait in memory to be printed in order.
// Enough that a slow file does not leave the other workers idle at once.
constexpr std::size_t kFilesAheadPerWorker = 8;

// Every file of the run through its method with its own settings, on
// workers threads, each outcome handed to results as soon as it is done.
// Each file is read again where it is fitted, and dropped with its fit.
// defaults: the options the rows' settings go over, without the files;
// lengths: of fileLengths, for the short-file check.
void fitAll(std::span<const RunEntry> run, const FitOptions& defaults,
            std::span<const RunFileLength> lengths, unsigned workers, const ProgramStreams& streams,
            ResultStream& results) {
  ProgressLine progress(streams, run.size());
  std::mutex reporting;  // guards results, finished, abandoned and the progress line
  std::condition_variable printedMore;
  std::size_t finished = 0;
  bool abandoned = false;  // a file's fit threw: the run ends, nothing more is printed
  const std::size_t filesAhead = kFilesAheadPerWorker * std::max(1U, workers);
  // One file alone gets every core for its scan; several share them out.
  const unsigned scanThreads = workers > 1 && run.size() > 1 ? 1 : 0;
  const std::vector<std::string> shortFiles = shortFileWarnings(lengths);
  parallelFor(run.size(), workers, [&](std::size_t i, unsigned /*worker*/) {
    {
      // The first file not done is being fitted (its index was taken before
      // this one's), so the wait ends when it does, or when it throws.
      std::unique_lock lock(reporting);
      printedMore.wait(lock, [&] { return i < results.printed() + filesAhead || abandoned; });
      if (abandoned) {
        return;
      }
    }
    FileOutcome outcome;
    try {
      const FitOptions settings = run[i].options(defaults);
      outcome =
          fitSpectrumReading(run[i].file, readEntry(run[i].file, settings), settings, scanThreads);
      if (outcome.fitted() && !shortFiles[i].empty()) {
        outcome.warnings.push_back(shortFiles[i]);
      }
    } catch (const std::bad_alloc&) {
      outcome = failedOutcome(run[i].file, std::string(kOutOfMemory));
    } catch (...) {
      {
        const std::lock_guard lock(reporting);
        abandoned = true;
      }
      printedMore.notify_all();
      throw;
    }
    outcome.facts = run[i].facts;
    {
      const std::lock_guard lock(reporting);
      progress.clear();  // a row may follow on the same terminal
      results.add(i, std::move(outcome));
      progress.show(++finished);
    }
    printedMore.notify_all();
  });
  progress.clear();
}

// The command line's options without its files: what each file's settings
// go over, copied for every fit.
FitOptions withoutFiles(FitOptions options) {
  options.files.clear();
  return options;
}

// The files to fit: the run list's rows, then the files of the command line,
// these with its options; or the German reason the run list is refused.
std::variant<std::vector<RunEntry>, std::string> runOf(const FitOptions& options) {
  const FitOptions defaults = withoutFiles(options);
  std::vector<RunEntry> run;
  if (options.runList) {
    auto listed = readRunList(*options.runList, defaults);
    if (std::holds_alternative<std::string>(listed)) {
      return listed;
    }
    run = std::move(std::get<std::vector<RunEntry>>(listed));
  }
  for (const std::string& file : options.files) {
    run.push_back({file, {}, {}, 0});
  }
  return run;
}

// Reports on the error stream what failed: the files' problems (without a
// fit, not fully written) in input order, then those of the report. 1 when
// anything did, else 0.
int reportProblems(std::span<const std::string> fileMessages,
                   std::span<const std::string> reportMessages, const ProgramStreams& streams) {
  int status = 0;
  for (const std::span<const std::string> messages : {fileMessages, reportMessages}) {
    for (const std::string& message : messages) {
      showMessage(streams, message);
      status = 1;
    }
  }
  streams.err << std::flush;
  return status;
}

// An argument as a shell takes it back: as it stands where it holds only
// characters a shell leaves alone, else in single quotes.
std::string shellWord(std::string_view argument) {
  constexpr std::string_view kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-+=./:,@%";
  if (!argument.empty() && argument.find_first_not_of(kPlain) == std::string_view::npos) {
    return std::string(argument);
  }
  std::string quoted = "'";
  for (const char c : argument) {
    // A quote ends the quoting, stands in double quotes, and quoting goes
    // on: no backslash, which the page shows doubled as every name's.
    quoted += c == '\'' ? std::string("'\"'\"'") : std::string(1, c);
  }
  return quoted + "'";
}

// The program, now and how the run was asked for, for the page.
RunProvenance runProvenance(const std::string& call) {
  RunProvenance run;
  run.program = programAndVersion();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  std::array<char, 32> date{};
  if (::localtime_r(&now, &local) != nullptr) {
    run.date.assign(date.data(),
                    std::strftime(date.data(), date.size(), "%Y-%m-%d %H:%M:%S", &local));
  }
  run.commandLine = call;
  return run;
}

// The command line as a shell would take it again.
std::string shellCommandLine(int argc, const char* const* argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) {
      line += ' ';
    }
    line += shellWord(argv[i]);
  }
  return line;
}

}  // namespace

int runFitProgram(int argc, const char* const* argv, const ProgramStreams& streams) {
  const ParsedCommandLine parsed = parseFitCommandLine(argc, argv);
  switch (parsed.action) {
    case ParsedCommandLine::Action::ShowHelp:
      errno = 0;
      streams.out << encodeText(parsed.text, streams.encoding) << std::flush;
      if (!streams.out) {
        showMessage(streams, standardOutputFailure(systemErrorOr(std::errc::io_error)));
        return 1;
      }
      return 0;
    case ParsedCommandLine::Action::Refuse:
      streams.err << encodeText(parsed.text, streams.encoding) << std::flush;
      return 2;
    case ParsedCommandLine::Action::Run:
      break;
  }
  return runFits(parsed.options, shellCommandLine(argc, argv), streams);
}

int runFits(const FitOptions& requested, const std::string& call, const ProgramStreams& streams) {
  // A run refused before any fit: its reason, status 2.
  const auto refuse = [&streams](const std::string& reason) {
    showMessage(streams, reason);
    streams.err << std::flush;
    return 2;
  };
  std::variant<std::vector<RunEntry>, std::string> listed = runOf(requested);
  if (const auto* reason = std::get_if<std::string>(&listed)) {
    return refuse(*reason);
  }
  std::vector<RunEntry>& run = std::get<std::vector<RunEntry>>(listed);
  // What each file's row goes over.
  const FitOptions runOptions = withoutFiles(requested);
  {
    // Every input, the run list's rows too, against every output; the names
    // are not held beyond this check.
    FitOptions inputs = runOptions;
    for (const RunEntry& entry : run) {
      inputs.files.push_back(entry.file);
    }
    if (const std::string clash = outputClash(inputs); !clash.empty()) {
      return refuse(clash);
    }
  }
  // Held until the run ends; taken before the files are read, so that a
  // second run into the directory is refused at once.
  std::variant<ReportLock, std::string> reportLock;
  if (requested.reportDirectory) {
    reportLock = lockReportDirectory(*requested.reportDirectory);
    if (const auto* refusal = std::get_if<std::string>(&reportLock)) {
      return refuse(*refusal);
    }
  }
  const unsigned workers = requested.jobs == 0 ? workersForAllCores() : requested.jobs;
  const std::vector<RunFileLength> lengths = fileLengths(run, runOptions, workers);
  if (const std::string beyond = openingBeyondAFile(run, runOptions, lengths); !beyond.empty()) {
    return refuse(beyond);
  }

  const RunProvenance provenance = runProvenance(call);
  std::vector<std::string> problems;
  // Its report directory dropped when it cannot be used.
  const FitOptions options = prepareDirectories(runOptions, problems);
  const bool monitor = std::any_of(run.begin(), run.end(), [](const RunEntry& entry) {
    return entry.facts.monitor.has_value();
  });
  std::vector<std::string> otherColumns;
  for (const RunEntry& entry : run) {
    addColumnNames(entry.facts.otherColumns, otherColumns);
  }
  std::optional<CampaignReport> report;
  if (options.reportDirectory) {
    report.emplace(options);
  }
  ResultStream results(options, streams, monitor, std::move(otherColumns),
                       report ? &*report : nullptr);
  fitAll(run, options, lengths, workers, streams, results);
  if (report) {
    problems = std::move(*report).write(provenance);
  }
  // The messages come before the table, as on a terminal that shows both.
  int status = reportProblems(results.problems(), problems, streams);
  results.finish();
  if (const std::error_code failure = results.failure()) {
    showMessage(streams, standardOutputFailure(failure));
    status = 1;
  }
  // Messages that cannot be shown still make the run a failure.
  streams.err << std::flush;
  return streams.err ? status : 1;
}
