#include "fit/spectrum_file.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <utility>

#include "fit/classic/classic_fit.h"
#include "fit/count_columns.h"
#include "fit/number_places.h"
#include "fit/output_files.h"
#include "fit/poisson/poisson_fit.h"
#include "fit/regular_file.h"
#include "spectrum/spectrum_status_text.h"
#include "workspace/data_files.h"
#include "workspace/number_format.h"

namespace {

// Why the loaded numbers cannot be a spectrum, or "" when they can.
std::string readingProblem(const SpectrumReading& reading, const FitOptions& options) {
  if (std::string problem = readingEndText(reading, options.channelCount, MessageForm::Clause);
      !problem.empty()) {
    return problem;
  }
  // Channel numbers are 32 bits wide everywhere after this.
  constexpr auto kMostChannels = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  if (reading.counts.size() > kMostChannels + 1) {
    return "zu viele Zahlen (gelesen: " +
           formatInteger(static_cast<std::int64_t>(reading.counts.size())) + ", höchstens " +
           formatInteger(static_cast<std::int64_t>(kMostChannels)) + " Kanäle nach Kanal 0)";
  }
  if (!options.channelCount && reading.counts.size() < 2) {
    return "zu wenige Zahlen (gelesen: " +
           formatInteger(static_cast<std::int64_t>(reading.counts.size())) +
           ", nötig: mindestens 2 für Kanal 0 und einen Kanal)";
  }
  // The Poisson method names each count it cannot take itself. The classic
  // one would normalise an infinite count into zeros everywhere and then
  // blame channel 1 for an error of 0.
  if (options.method == FitMethod::Classic) {
    const auto infinite = std::find_if(reading.counts.begin(), reading.counts.end(),
                                       [](float count) { return !std::isfinite(count); });
    if (infinite != reading.counts.end()) {
      return "Kanal " + formatInteger(infinite - reading.counts.begin()) + " enthält " +
             formatFixedTrimmed(*infinite, 0) + ", keine endliche Zahl";
    }
  }
  if (reading.negativeNumbers > 0 && options.method == FitMethod::Classic) {
    return "negative Zählwerte (Anzahl: " +
           formatInteger(static_cast<std::int64_t>(reading.negativeNumbers)) +
           "), deren Fehler, die Wurzel, nicht bestimmt ist";
  }
  return {};
}

// Whether the reading may hide a fault that only the file's text shows: it
// stopped at something that is not a number, or a number read as 0 might
// have digits that are not (below the smallest single).
bool mayHideAFault(const SpectrumReading& reading) {
  return reading.end == SpectrumReadingEnd::NotANumber ||
         std::find(reading.counts.begin(), reading.counts.end(), 0.0F) != reading.counts.end();
}

// The first fault of the file at path among its first numberCount numbers,
// found again in its text; none when there is none or the file cannot be
// read again.
std::optional<ReadingTrouble> troubleInFile(const std::string& path, std::size_t numberCount) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) {
    return std::nullopt;
  }
  return findReadingTrouble(numberedText(bytes), numberCount);
}

// The file's text for its comments and columns (count_columns.h); none when
// it cannot be read, which the reading proper then reports.
std::optional<CountText> countTextOfFile(const std::string& path, const FitOptions& options) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (!file.is_open() || file.bad()) {
    return std::nullopt;
  }
  return countText(bytes, options.countColumn);
}

// "Zeile 500: »12,5« ist keine Zahl", with the reason a word read as
// several numbers or as 0 is one.
std::string troubleText(const ReadingTrouble& trouble) {
  std::string text = "Zeile " + formatInteger(trouble.line) + ": »" + trouble.word + "« ";
  switch (trouble.kind) {
    case ReadingTroubleKind::NotANumber:
      text += "ist keine Zahl";
      // A German decimal comma reads as a number, then as something that is none.
      if (trouble.word.find(',') != std::string::npos) {
        text += " (das Dezimalzeichen ist der Punkt)";
      }
      break;
    case ReadingTroubleKind::Vanished:
      text +=
          "ist kein Zählwert: nicht 0, aber kleiner als jede darstellbare Zahl, "
          "sie würde als 0 gelesen";
      break;
  }
  return text;
}

// The settings of options that the outcome records.
FileInstrument instrumentOf(const FitOptions& options) {
  return {.flightPath = options.flightPath,
          .chopperFrequency = options.chopperFrequency,
          .dwellTime = options.dwellTime};
}

}  // namespace

SpectrumFileReading readSpectrumFile(const std::string& path, const FitOptions& options) {
  SpectrumFileReading result;
  if (std::string problem = notARegularFile(path); !problem.empty()) {
    result.problem = std::move(problem);
    return result;
  }
  TextModeFile file;
  if (!file.open(path)) {
    result.problem =
        withSystemReason("Datei existiert nicht oder ist nicht lesbar", file.systemError());
    return result;
  }
  const std::size_t wanted = options.channelCount
                                 ? static_cast<std::size_t>(*options.channelCount) + 1
                                 : std::numeric_limits<std::size_t>::max();
  const std::optional<CountText> counted = countTextOfFile(path, options);
  if (counted && !counted->problem.empty()) {
    result.problem = counted->problem;
    return result;
  }
  if (counted && counted->rewritten) {
    // Comments or a column: the numbers come from the text made of them,
    // whose lines are the file's.
    std::stringbuf numbers(counted->text, std::ios::in);
    result.numbers = readSpectrumNumbers(numbers, wanted);
    if (mayHideAFault(result.numbers)) {
      if (const auto trouble = findReadingTrouble(numberedText(counted->text), wanted)) {
        result.problem = troubleText(*trouble);
      }
    }
    return result;
  }
  result.numbers = readSpectrumNumbers(file, wanted);
  // The rule that drops every CR stays, since the dialogue reads that way;
  // the user learns why such a file reads as other numbers.
  if (const std::size_t merged = file.mergingCarriageReturns(); merged > 0) {
    result.hint = "Zeilenenden aus CR allein verbinden Zahlen (" +
                  formatInteger(static_cast<std::int64_t>(merged)) +
                  "-mal), die Datei mit LF oder CR LF schreiben";
  }
  // Numbers that stop at a read error would look like the end of the data.
  if (file.readFailed()) {
    result.problem =
        withSystemReason("die Datei konnte nicht vollständig gelesen werden", file.systemError());
  } else if (mayHideAFault(result.numbers)) {
    // The shared reader tells only how far it got; the place is looked up
    // here so that the dialogue reads as it always did.
    if (const auto trouble = troubleInFile(path, wanted)) {
      result.problem = troubleText(*trouble);
    }
  }
  return result;
}

namespace {

FileOutcome fitNumbers(const std::string& name, const SpectrumReading& reading,
                       const FitOptions& options, unsigned scanThreads) {
  if (std::string problem = readingProblem(reading, options); !problem.empty()) {
    return failedOutcome(name, std::move(problem));
  }
  switch (options.method) {
    case FitMethod::Poisson:
      break;
    case FitMethod::Classic:
      return fitClassic(name, reading, options, scanThreads);
  }
  return fitPoisson(name, reading.counts, options);
}

}  // namespace

FileOutcome fitSpectrumNumbers(const std::string& name, const SpectrumReading& reading,
                               const FitOptions& options, unsigned scanThreads) {
  FileOutcome outcome = fitNumbers(name, reading, options, scanThreads);
  outcome.instrument = instrumentOf(options);
  return outcome;
}

FileOutcome fitSpectrumFile(const std::string& path, const FitOptions& options,
                            unsigned scanThreads) {
  return fitSpectrumReading(path, readSpectrumFile(path, options), options, scanThreads);
}

FileOutcome fitSpectrumReading(const std::string& path, const SpectrumFileReading& reading,
                               const FitOptions& options, unsigned scanThreads) {
  FileOutcome outcome = reading.problem.empty()
                            ? fitSpectrumNumbers(path, reading.numbers, options, scanThreads)
                            : failedOutcome(path, reading.problem);
  outcome.instrument = instrumentOf(options);
  if (!reading.hint.empty()) {
    if (outcome.fitted()) {
      outcome.readingHint = reading.hint;
    } else {
      outcome.error += "; " + reading.hint;
    }
  }
  return outcome;
}
