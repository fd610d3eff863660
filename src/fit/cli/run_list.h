#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fit/file_outcome.h"
#include "fit/fit_options.h"

// A run list (--runs): a table with one row per measured spectrum and a
// header naming its columns, as a spreadsheet saves it: separated by
// commas, semicolons or tabs, whichever splits the header into the most
// known names, and in a list not separated by commas a decimal comma reads
// as a point. It names datei and any of flugstrecke (m), chopperfrequenz
// (Hz), dwelltime (s), zeitnull (s), kanaele, spalte (of the counts, as
// --column), soll_k (K), monitor (counts) and zeit: in any case, umlauts
// as they are or transcribed (Kanäle, KANAELE). zeit is a number in the
// list's own unit or a date and time (2026-11-05T08:00, parseDateTime),
// the same in every row; dates and times become hours since the list's
// earliest (RunFacts). Any other column is carried into the results under
// its name in lower case. An empty field takes the command line's value.

// What a row of a run list sets over the command line's options; none: its
// cell is empty (or the file was named on the command line).
struct RowSettings {
  std::optional<float> flightPath;
  std::optional<float> chopperFrequency;
  std::optional<float> dwellTime;
  std::optional<double> timeZero;
  std::optional<std::int32_t> channelCount;
  std::optional<std::int32_t> countColumn;
};

// One file of a run. A row holds only what it sets, not a copy of every
// option: a list of 100,000 rows is held in a few tens of megabytes.
struct RunEntry {
  std::string file;  // as the fit names it: relative paths joined to the run list's folder
  RowSettings settings;
  RunFacts facts;
  std::size_t line = 0;  // of its row in the run list, the header being line 1

  // The settings the file is fitted with: defaults (the command line's), the
  // row's over them.
  FitOptions options(const FitOptions& defaults) const;
};

// The rows of a run list whose text is at hand, each over defaults;
// relative paths are joined to folder as text, for the system to resolve
// (a ".." after a link leads above the link's target). The German reason of
// the first bad row instead, naming its line (the header is line 1): a
// header that another separator would cut into other known names, a column
// without name or named twice (in any case), no column datei, a row with
// more or fewer fields than the header, an empty datei, a number that is
// not one or out of its range, a time of another kind than the first row's
// (a number, a date and time with or without zone), settings under which
// the opening time is longer than the chopper's period; or a list without
// rows. Blank lines and lines starting with # are skipped, a leading
// byte-order mark too; a field loses the blanks around it, not those within.
std::variant<std::vector<RunEntry>, std::string> parseRunList(std::string_view text,
                                                              const std::filesystem::path& folder,
                                                              const FitOptions& defaults);

// The run list at path read and parsed, its rows taken from the folder it
// really lies in (the folder of the file a link leads to), and each of its
// files checked to exist; the German reason naming the list (and the line)
// otherwise, also for a list that is a folder, a FIFO or a device.
std::variant<std::vector<RunEntry>, std::string> readRunList(const std::string& path,
                                                             const FitOptions& defaults);
