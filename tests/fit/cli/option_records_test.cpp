/*
 * Checks that each option record gives the same FitOptions whether its keyword goes through
 * typedFromKeywords and convertTypedOptions or its long name goes through parseFitCommandLine. It
 * also checks that both paths refuse the same values with the same first line, that several faults
 * are named in a fixed order, and that helpText matches a stored file byte for byte. commandWords
 * turns each keyword case into command words. fields flattens both results into strings, so a
 * single differing field shows both whole lists.
 */
#include "fit/cli/option_records.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fit/cli/command_line.h"
#include "fit/cli/typed_options.h"

namespace {

// Puts a program name first as argv[0]. The pointers come from words, which outlives the call, so
// they stay valid while the parser reads them.
ParsedCommandLine parse(const std::vector<std::string>& words) {
  std::vector<const char*> argv{"tofspek-fit"};
  for (const std::string& word : words) {
    argv.push_back(word.c_str());
  }
  return parseFitCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Searches fitOptionRecords in order and returns the first record with a matching keyword. A
// keyword no record has throws, so a misspelt case stops the test with an exception.
const FitOptionRecord& recordOf(const std::string& keyword) {
  for (const FitOptionRecord& record : fitOptionRecords()) {
    if (record.keyword == keyword) {
      return record;
    }
  }
  throw std::invalid_argument("no record has the keyword " + keyword);
}

// The options of one keyword with the text of its value, as the Python
// module reads them for a spectrum named "a"; the reason when refused.
std::string convertKeyword(const std::string& keyword, const std::string& text,
                           FitOptions& options) {
  // An empty result from typedFromKeywords is reported as an unknown keyword without touching
  // options.
  const auto typed = typedFromKeywords({{keyword, text}});
  if (!typed) {
    return "unknown keyword " + keyword;
  }
  // The single file "a" mirrors the trailing "a" word that commandWords adds, so the files field
  // matches when fields are compared.
  options.files = {"a"};
  // An empty returned string means the value was accepted, and the tests assert exactly that.
  return convertTypedOptions(*typed, options);
}

// The same option on the command line: "--option=text", so that a text
// starting with "-" stays a value, but an empty text as a word of its own,
// as the parser would take the word after "--option=" as the value.
std::vector<std::string> commandWords(const std::string& keyword, const std::string& text) {
  const std::string option(recordOf(keyword).longName());
  // A flag takes no value, so its text is ignored and only the option name comes before the file.
  if (recordOf(keyword).kind == ValueKind::Flag) {
    return {option, "a"};
  }
  if (text.empty()) {
    return {option, text, "a"};
  }
  // Example: t0_offset with "-1.5" becomes its long name plus "=-1.5" as one word, then "a", so
  // the leading "-" is not read as an option.
  return {option + "=" + text, "a"};
}

// Every field of options, to compare two as a whole.
std::string fields(const FitOptions& o) {
  std::ostringstream out;
  // Writes an optional's value, or "-" when it is empty, each followed by a blank, so an empty
  // optional still leaves a mark in the string.
  const auto optional = [&out](const auto& value) {
    if (value) {
      out << *value;
    } else {
      out << "-";
    }
    out << ' ';
  };
  for (const std::string& file : o.files) {
    out << file << ' ';
  }
  optional(o.runList);
  optional(o.channelCount);
  optional(o.countColumn);
  out << o.flightPath << ' ' << o.chopperFrequency << ' ' << o.dwellTime << ' ';
  optional(o.timeZero);
  // The background range prints as lo and hi joined by ':', or as "-" when it is absent.
  out << (o.background ? std::to_string(o.background->lo) + ":" + std::to_string(o.background->hi)
                       : "-")
      << ' ';
  optional(o.fitStartChannel);
  optional(o.fitEndChannel);
  out << o.gridStart << ' ' << o.gridStep << ' ' << o.gridSteps << ' ' << o.gridGiven << ' '
      << static_cast<int>(o.method) << ' ' << static_cast<int>(o.backgroundShape) << ' '
      << o.timeOffsetFree << ' ' << o.timeOffset << ' ' << o.components << ' '
      << o.detectorResponse.referenceEfficiency << ' ' << o.detectorResponse.thin << ' '
      << o.detectorResponse.openingTime << ' ' << o.modelChoice << ' ' << o.epithermal << ' ';
  // An absent epithermal shape writes nothing rather than "-". A present one adds its three
  // numbers joined by ':'.
  if (o.epithermalShape) {
    out << o.epithermalShape->alpha << ':' << o.epithermalShape->cutoff << ':'
        << o.epithermalShape->cutoffWidth << ' ';
  }
  out << static_cast<int>(o.format) << ' ' << o.derivedInTable << ' ';
  optional(o.tableDirectory);
  optional(o.plotDirectory);
  optional(o.reportDirectory);
  out << static_cast<int>(o.spectrumAxis) << ' ' << o.logarithmicCounts << ' ' << o.jobs;
  return out.str();
}

struct KeywordCase {
  std::string keyword;
  std::string text;  // empty for a flag
};

// A value other than the default for every keyword, some in each of their forms.
const std::vector<KeywordCase> kKeywordCases{
    {"channels", "1024"},
    {"flight_path", "0.5"},
    {"chopper_frequency", "100"},
    {"dwell_time", "1e-6"},
    {"background", "900:1024"},
    {"time_zero", "1e-4"},
    {"fit_start", "3"},
    {"fit_end", "400"},
    {"grid", "100:0.5:50"},
    {"method", "classic"},
    {"background_shape", "linear"},
    {"t0_offset", "free"},
    {"t0_offset", "-1.5"},
    {"components", "2"},
    {"detector_efficiency", "1/v"},
    {"detector_efficiency", "0.5"},
    {"opening_time", "5e-6"},
    {"epithermal", ""},
    {"epithermal_shape", "0.05:0.9:0.1"},
    {"model_choice", ""},
    {"output_dir", "tabellen"},
    {"plot_dir", "bilder"},
    {"report", "seite"},
    {"time_axis", ""},
    {"axis", "energy"},
    {"log", ""},
    {"jobs", "3"},
};

// For each case the command line must run, the keyword must convert without a reason, and both
// must give identical fields. Those fields must also differ from a bare run on "a", so every case
// really changes some option. Afterwards every record whose python use is not None must have at
// least one case.
TEST(OptionRecords, EveryKeywordReachesTheOptionsItsFlagDoes) {
  std::set<std::string> covered;
  const std::string defaults = fields(parse({"a"}).options);
  for (const KeywordCase& c : kKeywordCases) {
    SCOPED_TRACE(c.keyword + " " + c.text);
    const ParsedCommandLine parsed = parse(commandWords(c.keyword, c.text));
    ASSERT_EQ(parsed.action, ParsedCommandLine::Action::Run) << parsed.text;
    FitOptions fromKeyword;
    ASSERT_EQ(convertKeyword(c.keyword, c.text, fromKeyword), "");
    EXPECT_EQ(fields(fromKeyword), fields(parsed.options));
    EXPECT_NE(fields(fromKeyword), defaults);
    covered.insert(c.keyword);
  }
  for (const FitOptionRecord& record : fitOptionRecords()) {
    if (record.python != PythonUse::None) {
      EXPECT_TRUE(covered.contains(record.keyword)) << record.keyword << " has no case";
    }
  }
}

TEST(OptionRecords, AKeywordIsRefusedWithTheCommandLinesFirstLine) {
  // Each value here must be refused by both paths. For "plot_dir", commandWords passes the empty
  // text to the parser as a separate empty word.
  const std::vector<KeywordCase> refused{
      {"flight_path", "-1"}, {"grid", "250:5:0"},   {"axis", "velocity"},
      {"components", "4"},   {"opening_time", "1"}, {"epithermal_shape", "2:0.9:0.1"},
      {"plot_dir", ""},      {"jobs", "0"},
  };
  for (const KeywordCase& c : refused) {
    SCOPED_TRACE(c.keyword + " " + c.text);
    const ParsedCommandLine parsed = parse(commandWords(c.keyword, c.text));
    ASSERT_EQ(parsed.action, ParsedCommandLine::Action::Refuse);
    FitOptions fromKeyword;
    const std::string reason = convertKeyword(c.keyword, c.text, fromKeyword);
    // The parser's text may hold more lines, so only its first line is compared with the keyword's
    // reason passed through programMessage.
    EXPECT_EQ(programMessage(reason), parsed.text.substr(0, parsed.text.find('\n')));
  }
  FitOptions options;
  // typedFromKeywords gives no value for "column", so convertKeyword reports it as unknown before
  // any conversion.
  EXPECT_EQ(convertKeyword("column", "2", options), "unknown keyword column");
}

// Of several faults the same is named, whatever their order: the steps of
// conversion, not the order typed or of the help.
TEST(OptionRecords, TheFirstFaultNamedIsTheEarliestSteps) {
  // Each case holds several faults, and the reason is the one that must be named first. Example:
  // with -o "" and -j 0, the jobs value is named rather than the empty directory, although -o is
  // typed first.
  const struct {
    std::vector<std::string> words;
    std::string reason;
  } cases[] = {
      {{"-o", "", "--runs", "", "a"}, "Ein Verzeichnis darf nicht leer sein."},
      {{"--axis", "y", "-F", "xml", "a"},
       "Ungültiger Wert für --axis: »y« (erwartet: channel, time, wavelength oder energy)"},
      {{"-j", "0", "--method", "classic", "--t0-offset", "free", "a"},
       "--background-shape und --t0-offset gelten nur für --method poisson."},
      {{"-o", "", "-j", "0", "a"},
       "Ungültiger Wert für --jobs: »0« (erwartet: eine ganze Zahl ab 1)"},
      {{"--fit-start", "5", "--fit-end", "5", "--method", "classic", "a"},
       "--fit-start gilt nur für --method poisson."},
      {{"--fit-start", "05", "--fit-end", "3", "--components", "9", "a"},
       "Ungültiger Wert für --components: »9« (erwartet: 1, 2 oder 3)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const ParsedCommandLine parsed = parse(c.words);
    EXPECT_EQ(parsed.text.substr(0, parsed.text.find('\n')), programMessage(c.reason));
  }
}

// The manual page is made from the help: it stays as it was, byte for byte.
TEST(OptionRecords, TheHelpIsUnchanged) {
  // TOFSPEK_FIT_HELP is a macro naming the stored help file. Reading it whole through
  // istreambuf_iterator keeps every byte, line ends included.
  std::ifstream file(TOFSPEK_FIT_HELP);
  ASSERT_TRUE(file) << TOFSPEK_FIT_HELP;
  const std::string expected{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(helpText(), expected);
}

}  // namespace
