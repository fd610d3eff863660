#include "fit/cli/run_list.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>

#include "fit/cli/date_time.h"
#include "fit/cli/option_values.h"
#include "fit/flight_time.h"
#include "fit/opening_time_bound.h"
#include "fit/output_files.h"
#include "fit/regular_file.h"
#include "workspace/number_format.h"

namespace {

namespace fs = std::filesystem;

constexpr double kSecondsPerHour = 3600.0;

// A column of the run list: its name in the header, what a refused field
// is not ("keine Zahl …", for the message that refuses one), how a field
// sets the entry (false when the field is not acceptable), and for a column
// of the options the note on a row that leaves it empty ("Flugstrecke aus
// der Vorgabe: 0.3 m"; null for the columns that only tell of the file).
struct Column {
  std::string_view name;
  std::string_view expected;
  bool (*apply)(std::string_view field, RunEntry& entry);
  std::string (*defaultTaken)(const FitOptions& defaults) = nullptr;
};

// Enough digits for the options as typed: 2.5e-6 s reads 2.5 µs.
constexpr int kTypedDecimals = 6;

std::string typed(double value) { return formatFixedTrimmed(value, kTypedDecimals); }

std::optional<double> positive(std::string_view field) {
  const auto value = parseReal(field);
  if (!value || !std::isfinite(*value) || !(*value > 0.0F)) {
    return std::nullopt;
  }
  return *value;
}

constexpr std::string_view kPositive = "keine Zahl größer als 0";

constexpr std::array<Column, 10> kColumns{{
    {"datei", "kein Dateiname",
     [](std::string_view field, RunEntry& entry) {
       entry.file = std::string(field);
       return !field.empty();
     }},
    {"flugstrecke", kPositive,
     [](std::string_view field, RunEntry& entry) {
       const auto value = positive(field);
       entry.settings.flightPath = static_cast<float>(value.value_or(0.0));
       return value.has_value();
     },
     [](const FitOptions& defaults) {
       return "Flugstrecke aus der Vorgabe: " + typed(defaults.flightPath) + " m";
     }},
    {"chopperfrequenz", kPositive,
     [](std::string_view field, RunEntry& entry) {
       const auto value = positive(field);
       entry.settings.chopperFrequency = static_cast<float>(value.value_or(0.0));
       return value.has_value();
     },
     [](const FitOptions& defaults) {
       return "Chopperfrequenz aus der Vorgabe: " + typed(defaults.chopperFrequency) + " Hz";
     }},
    {"dwelltime", kPositive,
     [](std::string_view field, RunEntry& entry) {
       const auto value = positive(field);
       entry.settings.dwellTime = static_cast<float>(value.value_or(0.0));
       return value.has_value();
     },
     [](const FitOptions& defaults) {
       return "Dwelltime aus der Vorgabe: " + typed(defaults.dwellTime * kMicrosecondsPerSecond) +
              " µs";
     }},
    {"zeitnull", "keine Zahl ab 0 (Sekunden)",
     [](std::string_view field, RunEntry& entry) {
       const auto value = parseReal(field);
       entry.settings.timeZero = value;
       return value && std::isfinite(*value) && *value >= 0.0F;
     },
     [](const FitOptions& defaults) {
       return "Zeitnull aus der Vorgabe: " +
              (defaults.timeZero ? typed(*defaults.timeZero * kMicrosecondsPerSecond) + " µs"
                                 : std::string("Mitte des Kanals 0 nach der Chopperfrequenz"));
     }},
    {"kanaele", "keine ganze Zahl ab 1",
     [](std::string_view field, RunEntry& entry) {
       entry.settings.channelCount = parseInteger(field);
       return entry.settings.channelCount && *entry.settings.channelCount >= 1;
     },
     [](const FitOptions& defaults) {
       return "Kanäle aus der Vorgabe: " + (defaults.channelCount
                                                ? formatInteger(*defaults.channelCount)
                                                : std::string("alle Zahlen der Datei"));
     }},
    {"spalte", "keine ganze Zahl ab 1",
     [](std::string_view field, RunEntry& entry) {
       entry.settings.countColumn = parseInteger(field);
       return entry.settings.countColumn && *entry.settings.countColumn >= 1;
     },
     [](const FitOptions& defaults) {
       return "Spalte aus der Vorgabe: " + (defaults.countColumn
                                                ? formatInteger(*defaults.countColumn)
                                                : std::string("eine Zahl nach der anderen"));
     }},
    {"soll_k", kPositive,
     [](std::string_view field, RunEntry& entry) {
       entry.facts.setTemperature = positive(field);
       return entry.facts.setTemperature.has_value();
     }},
    {"monitor", kPositive,
     [](std::string_view field, RunEntry& entry) {
       entry.facts.monitor = positive(field);
       return entry.facts.monitor.has_value();
     }},
    // A date and time is held in seconds, its text as the row's origin, until
    // countFromEarliest counts every row from the list's earliest.
    {"zeit", "keine Zahl und keine Zeit wie 2026-11-05T08:00",
     [](std::string_view field, RunEntry& entry) {
       if (const auto value = parseReal(field); value && std::isfinite(*value)) {
         entry.facts.time = *value;
       } else if (const auto when = parseDateTime(field)) {
         entry.facts.time = when->seconds;
         entry.facts.timeOrigin = std::string(field);
       }
       return entry.facts.time.has_value();
     }},
}};

const Column& kFileColumn = kColumns[0];

// The separators a run list may use: a spreadsheet writes ';' or a tab
// where the comma is its decimal mark.
constexpr std::string_view kSeparators = ",;\t";

std::string_view separatorName(char separator) {
  switch (separator) {
    case ',':
      return "Komma";
    case ';':
      return "Semikolon";
    default:
      return "Tabulator";
  }
}

// The fields of one line: separated by separator, each with the blanks
// around it dropped and those within kept; a field in double quotes may
// hold separators and blanks at its ends, and "" stands for a quote.
std::vector<std::string> splitFields(std::string_view line, char separator) {
  std::vector<std::string> fields(1);
  std::size_t kept = 0;  // of the last field: characters that no trimming removes
  const auto endField = [&] {
    std::string& field = fields.back();
    const std::size_t last = field.find_last_not_of(" \t");
    field.resize(std::max(kept, last == std::string::npos ? 0 : last + 1));
  };
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
      kept = fields.back().size();
    } else if (c == '"') {
      quoted = true;
    } else if (c == separator) {
      endField();
      fields.emplace_back();
      kept = 0;
    } else if (!((c == ' ' || c == '\t') && fields.back().empty())) {
      fields.back() += c;
    }
  }
  endField();
  return fields;
}

// name with its ASCII letters and umlauts in lower case: how the results
// name a column the program does not know.
std::string lowerCase(std::string_view name) {
  std::string lower;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // Ä, Ö, Ü are C3 84, C3 96, C3 9C; ä, ö, ü the same plus 0x20.
    const bool capitalUmlaut =
        c == '\xC3' && i + 1 < name.size() &&
        std::string_view("\x84\x96\x9C").find(name[i + 1]) != std::string_view::npos;
    if (capitalUmlaut) {
      lower += c;
      lower += static_cast<char>(name[++i] + 0x20);
    } else {
      lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return lower;
}

// The known column a header names: in any case, its umlauts as they are or
// transcribed (Kanäle, KANAELE); null for a column the program does not know.
const Column* knownColumn(std::string_view name) {
  std::string key = lowerCase(name);
  for (const auto& [umlaut, transcribed] :
       {std::pair{"ä", "ae"}, std::pair{"ö", "oe"}, std::pair{"ü", "ue"}, std::pair{"ß", "ss"}}) {
    for (std::size_t at = key.find(umlaut); at != std::string::npos; at = key.find(umlaut, at)) {
      key.replace(at, std::string_view(umlaut).size(), transcribed);
    }
  }
  for (const Column& column : kColumns) {
    if (column.name == key) {
      return &column;
    }
  }
  return nullptr;
}

std::string lineText(std::size_t line) {
  return "Zeile " + formatInteger(static_cast<std::int64_t>(line));
}

// ", Spalte 3" for the field at index 2: after lineText, where a column is at fault.
std::string columnText(std::size_t index) {
  return ", Spalte " + formatInteger(static_cast<std::int64_t>(index + 1));
}

// How many of names name a known column.
std::size_t knownCount(const std::vector<std::string>& names) {
  return static_cast<std::size_t>(
      std::count_if(names.begin(), names.end(),
                    [](const std::string& name) { return knownColumn(name) != nullptr; }));
}

// The separator of the list whose header is line (a header holds no numbers,
// so no decimal comma): of those in it, the one that splits it into the most
// known column names; a comma where it holds none. The German reason instead
// where another separator would cut one of its unknown names into a known one
// ("datei;flugstrecke,zeit;soll_k"), naming that column.
std::variant<char, std::string> headerSeparator(std::string_view line, std::size_t lineNumber) {
  char chosen = ',';
  std::size_t mostKnown = 0;
  bool occurs = false;  // chosen is in the line
  for (const char separator : kSeparators) {
    const std::vector<std::string> names = splitFields(line, separator);
    if (names.size() > 1 && (!occurs || knownCount(names) > mostKnown)) {
      chosen = separator;
      mostKnown = knownCount(names);
      occurs = true;
    }
  }
  const std::vector<std::string> names = splitFields(line, chosen);
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (const char other : kSeparators) {
      if (other == chosen || knownColumn(names[i]) != nullptr) {
        continue;
      }
      const std::vector<std::string> parts = splitFields(names[i], other);
      if (parts.size() > 1 && knownCount(parts) > 0) {
        return lineText(lineNumber) + columnText(i) + ": »" + names[i] + "« lässt offen, ob " +
               std::string(separatorName(chosen)) + " oder " + std::string(separatorName(other)) +
               " die Spalten trennt";
      }
    }
  }
  return chosen;
}

// A number as a spreadsheet writes it where the comma is the decimal mark.
std::string withDecimalPoint(std::string field) {
  std::replace(field.begin(), field.end(), ',', '.');
  return field;
}

// How a list gives its times; one list gives them one way, since a number
// has no date and a time without zone no place against one with.
enum class TimeKind { Number, Local, Zoned };

TimeKind timeKind(const RunFacts& facts) {
  if (facts.timeOrigin.empty()) {
    return TimeKind::Number;
  }
  return parseDateTime(facts.timeOrigin)->zoned ? TimeKind::Zoned : TimeKind::Local;
}

std::string_view timeKindText(TimeKind kind) {
  switch (kind) {
    case TimeKind::Number:
      return "eine Zahl";
    case TimeKind::Local:
      return "eine Zeit ohne Zeitzone";
    case TimeKind::Zoned:
      break;
  }
  return "eine Zeit mit Zeitzone";
}

// The entries' dates and times (seconds) as hours since the earliest of
// them, which each names as its origin: a plot's axis starts near 0 and
// says from when.
void countFromEarliest(std::vector<RunEntry>& entries) {
  const RunFacts* earliest = nullptr;
  for (const RunEntry& entry : entries) {
    if (entry.facts.time && (earliest == nullptr || *entry.facts.time < *earliest->time)) {
      earliest = &entry.facts;
    }
  }
  const double start = *earliest->time;
  const std::string origin = earliest->timeOrigin;
  for (RunEntry& entry : entries) {
    if (entry.facts.time) {
      entry.facts.time = (*entry.facts.time - start) / kSecondsPerHour;
      entry.facts.timeOrigin = origin;
    }
  }
}

// The header line: the columns in order, null for one the program does not
// know, the names they go by (a known column's own, another's in lower
// case), and the separator its cells chose.
struct ListHeader {
  std::vector<const Column*> columns;
  std::vector<std::string> names;
  char separator = ',';
};

// The header at lineNumber, or why it is none: a column without a name, a
// name twice, or no column datei.
std::variant<ListHeader, std::string> parseHeader(std::string_view line, std::size_t lineNumber) {
  const auto chosen = headerSeparator(line, lineNumber);
  if (const auto* reason = std::get_if<std::string>(&chosen)) {
    return *reason;
  }
  ListHeader header;
  header.separator = std::get<char>(chosen);
  const std::vector<std::string> fields = splitFields(line, header.separator);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].empty()) {
      return lineText(lineNumber) + columnText(i) + ": eine Spalte ohne Namen";
    }
    const Column* column = knownColumn(fields[i]);
    std::string name = column != nullptr ? std::string(column->name) : lowerCase(fields[i]);
    if (std::find(header.names.begin(), header.names.end(), name) != header.names.end()) {
      return lineText(lineNumber) + ": die Spalte " + fields[i] + " steht zweimal in der Kopfzeile";
    }
    header.columns.push_back(column);
    header.names.push_back(std::move(name));
  }
  if (std::find(header.columns.begin(), header.columns.end(), &kFileColumn) ==
      header.columns.end()) {
    return lineText(lineNumber) + ": die Kopfzeile nennt keine Spalte datei";
  }
  return header;
}

// The empty cells, by entry, and the columns that some row fills: where
// another row fills the column, the entry says that it took the options'
// value.
class EmptyCells {
 public:
  void note(std::size_t entry, const Column* column, bool empty) {
    if (empty) {
      cells_.push_back({entry, column});
    } else if (std::find(filled_.begin(), filled_.end(), column) == filled_.end()) {
      filled_.push_back(column);
    }
  }

  // Each entry's note on the options' values it took.
  void noteDefaultsTaken(std::vector<RunEntry>& entries, const FitOptions& defaults) const {
    for (const Cell& cell : cells_) {
      if (cell.column->defaultTaken != nullptr &&
          std::find(filled_.begin(), filled_.end(), cell.column) != filled_.end()) {
        entries[cell.entry].facts.defaultsTaken.push_back(cell.column->defaultTaken(defaults));
      }
    }
  }

 private:
  struct Cell {
    std::size_t entry;
    const Column* column;
  };
  std::vector<Cell> cells_;
  std::vector<const Column*> filled_;
};

// The cells of the row at lineNumber into entry (number entryIndex), its
// empty ones noted in emptyCells; the reason where a cell is not what its
// column takes.
std::optional<std::string> applyCells(const ListHeader& header, std::span<const std::string> fields,
                                      std::size_t lineNumber, std::size_t entryIndex,
                                      RunEntry& entry, EmptyCells& emptyCells) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Column* column = header.columns[i];
    if (column == nullptr) {
      entry.facts.otherColumns.push_back({header.names[i], fields[i]});
      continue;
    }
    // Where the comma does not separate, it is the spreadsheet's decimal mark.
    const std::string field =
        header.separator != ',' && column != &kFileColumn ? withDecimalPoint(fields[i]) : fields[i];
    // An empty field keeps the command line's value; only datei must be there.
    if ((!field.empty() || column == &kFileColumn) && !column->apply(field, entry)) {
      return lineText(lineNumber) + ": »" + fields[i] + "« in der Spalte " +
             std::string(column->name) + " ist " + std::string(column->expected);
    }
    emptyCells.note(entryIndex, column, field.empty());
  }
  return std::nullopt;
}

// Why the time of entry, at lineNumber, cannot stand beside that of the
// first entry with a time (firstTimed, which entry becomes where there is
// none yet): one is a plain number or a time with a zone, the other not.
std::optional<std::string> timeKindClash(const RunEntry& entry, std::size_t lineNumber,
                                         const std::vector<RunEntry>& entries,
                                         std::optional<std::size_t>& firstTimed) {
  if (entry.facts.time && !firstTimed) {
    firstTimed = entries.size();
  } else if (entry.facts.time) {
    const TimeKind kind = timeKind(entry.facts);
    const TimeKind first = timeKind(entries[*firstTimed].facts);
    if (kind != first) {
      return lineText(lineNumber) + ": in der Spalte zeit steht " +
             std::string(timeKindText(kind)) + ", in " + lineText(entries[*firstTimed].line) +
             " aber " + std::string(timeKindText(first));
    }
  }
  return std::nullopt;
}

}  // namespace

FitOptions RunEntry::options(const FitOptions& defaults) const {
  FitOptions options = defaults;
  options.flightPath = settings.flightPath.value_or(options.flightPath);
  options.chopperFrequency = settings.chopperFrequency.value_or(options.chopperFrequency);
  options.dwellTime = settings.dwellTime.value_or(options.dwellTime);
  if (settings.timeZero) {
    options.timeZero = settings.timeZero;
  }
  if (settings.channelCount) {
    options.channelCount = settings.channelCount;
  }
  if (settings.countColumn) {
    options.countColumn = settings.countColumn;
  }
  return options;
}

std::variant<std::vector<RunEntry>, std::string> parseRunList(std::string_view text,
                                                              const fs::path& folder,
                                                              const FitOptions& defaults) {
  std::optional<ListHeader> header;
  std::vector<RunEntry> entries;
  EmptyCells emptyCells;
  std::optional<std::size_t> firstTimed;  // the entry of the first row with a time
  std::size_t lineNumber = 0;
  // A spreadsheet's "CSV UTF-8" begins with a byte-order mark.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) {
    text.remove_prefix(kByteOrderMark.size());
  }
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#') {
      continue;
    }
    if (!header) {
      auto parsed = parseHeader(line, lineNumber);
      if (auto* reason = std::get_if<std::string>(&parsed)) {
        return std::move(*reason);
      }
      header = std::move(std::get<ListHeader>(parsed));
      continue;
    }
    const std::vector<std::string> fields = splitFields(line, header->separator);
    if (fields.size() != header->columns.size()) {
      return lineText(lineNumber) + ": " + formatInteger(static_cast<std::int64_t>(fields.size())) +
             " Felder, die Kopfzeile hat " +
             formatInteger(static_cast<std::int64_t>(header->columns.size()));
    }
    RunEntry entry{{}, {}, {}, lineNumber};
    if (auto reason = applyCells(*header, fields, lineNumber, entries.size(), entry, emptyCells)) {
      return std::move(*reason);
    }
    if (auto reason = timeKindClash(entry, lineNumber, entries, firstTimed)) {
      return std::move(*reason);
    }
    if (const FitOptions settings = entry.options(defaults);
        const auto bound = exceededOpeningBound(settings, settings.channelCount)) {
      return lineText(lineNumber) + ": " + openingTooLongText(settings, *bound);
    }
    // Joined as text only: the system resolves "link/.." through the link.
    const fs::path file(entry.file);
    entry.file = file.is_absolute() ? file.string() : (folder / file).string();
    entries.push_back(std::move(entry));
  }
  if (!header) {
    return std::string("keine Kopfzeile");
  }
  if (entries.empty()) {
    return std::string("keine Zeile mit einer Datei nach der Kopfzeile");
  }
  emptyCells.noteDefaultsTaken(entries, defaults);
  if (firstTimed && timeKind(entries[*firstTimed].facts) != TimeKind::Number) {
    countFromEarliest(entries);
  }
  return entries;
}

std::variant<std::vector<RunEntry>, std::string> readRunList(const std::string& path,
                                                             const FitOptions& defaults) {
  const std::string where = "Laufliste " + path + ", ";
  if (std::string problem = notARegularFile(path); !problem.empty()) {
    return "Laufliste " + path + ": " + problem + ".";
  }
  const auto unreadable = [&path](std::error_code reason) {
    return withSystemReason("Die Laufliste " + path + " konnte nicht gelesen werden!", reason);
  };
  std::error_code kindUnknown;
  if (fs::is_directory(path, kindUnknown)) {
    return unreadable(std::make_error_code(std::errc::is_a_directory));
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return unreadable(std::error_code(errno, std::generic_category()));
  }
  std::string text;
  try {
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return unreadable(systemErrorOr(std::errc::io_error));
  }
  // Rows are taken from the folder the list really lies in: where the list
  // is a link, the folder of the file it leads to.
  std::error_code notALink;
  fs::path folder = fs::path(path).parent_path();
  if (fs::is_symlink(path, notALink)) {
    std::error_code unresolved;
    folder = fs::canonical(path, unresolved).parent_path();
  }
  auto parsed = parseRunList(text, folder, defaults);
  if (auto* reason = std::get_if<std::string>(&parsed)) {
    return where + *reason + ".";
  }
  // A row whose file is missing would stop the run late, after other fits.
  const std::vector<RunEntry>& entries = std::get<std::vector<RunEntry>>(parsed);
  for (const RunEntry& entry : entries) {
    std::error_code ignored;
    if (!fs::exists(entry.file, ignored)) {
      return where + lineText(entry.line) + ": die Datei " + entry.file + " existiert nicht.";
    }
  }
  return parsed;
}
