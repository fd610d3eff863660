#include "fit/cli/run_list.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

#include "fit/cli/option_values.h"
#include "fit/flight_time.h"
#include "fit/opening_time_bound.h"
#include "fit/output_files.h"
#include "fit/regular_file.h"
#include "workspace/number_format.h"

namespace {

namespace fs = std::filesystem;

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
       entry.options.flightPath = static_cast<float>(value.value_or(0.0));
       return value.has_value();
     },
     [](const FitOptions& defaults) {
       return "Flugstrecke aus der Vorgabe: " + typed(defaults.flightPath) + " m";
     }},
    {"chopperfrequenz", kPositive,
     [](std::string_view field, RunEntry& entry) {
       const auto value = positive(field);
       entry.options.chopperFrequency = static_cast<float>(value.value_or(0.0));
       return value.has_value();
     },
     [](const FitOptions& defaults) {
       return "Chopperfrequenz aus der Vorgabe: " + typed(defaults.chopperFrequency) + " Hz";
     }},
    {"dwelltime", kPositive,
     [](std::string_view field, RunEntry& entry) {
       const auto value = positive(field);
       entry.options.dwellTime = static_cast<float>(value.value_or(0.0));
       return value.has_value();
     },
     [](const FitOptions& defaults) {
       return "Dwelltime aus der Vorgabe: " + typed(defaults.dwellTime * kMicrosecondsPerSecond) +
              " µs";
     }},
    {"zeitnull", "keine Zahl ab 0 (Sekunden)",
     [](std::string_view field, RunEntry& entry) {
       const auto value = parseReal(field);
       entry.options.timeZero = value;
       return value && std::isfinite(*value) && *value >= 0.0F;
     },
     [](const FitOptions& defaults) {
       return "Zeitnull aus der Vorgabe: " +
              (defaults.timeZero ? typed(*defaults.timeZero * kMicrosecondsPerSecond) + " µs"
                                 : std::string("Mitte des Kanals 0 nach der Chopperfrequenz"));
     }},
    {"kanaele", "keine ganze Zahl ab 1",
     [](std::string_view field, RunEntry& entry) {
       entry.options.channelCount = parseInteger(field);
       return entry.options.channelCount && *entry.options.channelCount >= 1;
     },
     [](const FitOptions& defaults) {
       return "Kanäle aus der Vorgabe: " +
              (defaults.channelCount ? formatInteger(*defaults.channelCount)
                                     : std::string("alle Zahlen der Datei"));
     }},
    {"spalte", "keine ganze Zahl ab 1",
     [](std::string_view field, RunEntry& entry) {
       entry.options.countColumn = parseInteger(field);
       return entry.options.countColumn && *entry.options.countColumn >= 1;
     },
     [](const FitOptions& defaults) {
       return "Spalte aus der Vorgabe: " +
              (defaults.countColumn ? formatInteger(*defaults.countColumn)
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
    {"zeit", "keine Zahl",
     [](std::string_view field, RunEntry& entry) {
       const auto value = parseReal(field);
       if (value && std::isfinite(*value)) {
         entry.facts.time = *value;
       }
       return entry.facts.time.has_value();
     }},
}};

// "datei, flugstrecke, …": the columns a header may name.
std::string columnNames() {
  std::string names;
  for (const Column& column : kColumns) {
    names += (names.empty() ? "" : ", ") + std::string(column.name);
  }
  return names;
}

// The fields of one line: separated by commas, each with the blanks around it
// dropped and those within kept; a field in double quotes may hold commas
// and blanks at its ends, and "" stands for a quote.
std::vector<std::string> splitFields(std::string_view line) {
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
    } else if (c == ',') {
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

std::string lineText(std::size_t line) {
  return "Zeile " + formatInteger(static_cast<std::int64_t>(line));
}

}  // namespace

std::variant<std::vector<RunEntry>, std::string> parseRunList(std::string_view text,
                                                             const fs::path& folder,
                                                             const FitOptions& defaults) {
  std::vector<const Column*> header;
  std::vector<RunEntry> entries;
  // The empty cells, by entry: where another row fills the column, the
  // entry says that it took the options' value.
  struct EmptyCell {
    std::size_t entry;
    const Column* column;
  };
  std::vector<EmptyCell> emptyCells;
  std::vector<const Column*> filled;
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
    const std::vector<std::string> fields = splitFields(line);
    if (header.empty()) {
      for (const std::string& name : fields) {
        const Column* column = nullptr;
        for (const Column& known : kColumns) {
          column = known.name == name ? &known : column;
        }
        if (column == nullptr) {
          return lineText(lineNumber) + ": unbekannte Spalte »" + name +
                 "« (bekannt: " + columnNames() + ")";
        }
        if (std::find(header.begin(), header.end(), column) != header.end()) {
          return lineText(lineNumber) + ": die Spalte " + name + " steht zweimal in der Kopfzeile";
        }
        header.push_back(column);
      }
      if (std::find(header.begin(), header.end(), &kColumns[0]) == header.end()) {
        return lineText(lineNumber) + ": die Kopfzeile nennt keine Spalte datei";
      }
      continue;
    }
    if (fields.size() != header.size()) {
      return lineText(lineNumber) + ": " + formatInteger(static_cast<std::int64_t>(fields.size())) +
             " Felder, die Kopfzeile hat " +
             formatInteger(static_cast<std::int64_t>(header.size()));
    }
    RunEntry entry{{}, defaults, {}, lineNumber};
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // An empty field keeps the command line's value; only datei must be there.
      if ((!fields[i].empty() || header[i] == &kColumns[0]) && !header[i]->apply(fields[i], entry)) {
        return lineText(lineNumber) + ": »" + fields[i] + "« in der Spalte " +
               std::string(header[i]->name) + " ist " + std::string(header[i]->expected);
      }
      if (fields[i].empty()) {
        emptyCells.push_back({entries.size(), header[i]});
      } else if (std::find(filled.begin(), filled.end(), header[i]) == filled.end()) {
        filled.push_back(header[i]);
      }
    }
    if (const auto bound = exceededOpeningBound(entry.options, entry.options.channelCount)) {
      return lineText(lineNumber) + ": " + openingTooLongText(entry.options, *bound);
    }
    // Joined as text only: the system resolves "link/.." through the link.
    const fs::path file(entry.file);
    entry.file = file.is_absolute() ? file.string() : (folder / file).string();
    entries.push_back(std::move(entry));
  }
  if (header.empty()) {
    return std::string("keine Kopfzeile");
  }
  if (entries.empty()) {
    return std::string("keine Zeile mit einer Datei nach der Kopfzeile");
  }
  for (const EmptyCell& cell : emptyCells) {
    if (cell.column->defaultTaken != nullptr &&
        std::find(filled.begin(), filled.end(), cell.column) != filled.end()) {
      entries[cell.entry].facts.defaultsTaken.push_back(cell.column->defaultTaken(defaults));
    }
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
