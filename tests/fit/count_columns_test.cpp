// The lines of a spectrum file besides its numbers: comments, and tables
// whose counts stand in one column.
#include "fit/count_columns.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fit/spectrum_file.h"
#include "support/dialogue.h"

namespace {

TEST(CountColumns, CommentsTablesAndColumnsLineForLine) {
  const struct {
    const char* why;
    std::string bytes;
    // Counted from 1: column 2 of "0\t5" is the 5.
    std::optional<std::int32_t> column;
    std::string text;  // what is read
    // True in the cases where comments were blanked, a column was taken or the data was cut at
    // byte 1A. Lines already holding one count each keep their CRLF and stay false.
    bool rewritten;
    // The two "etwa --column" texts suggest the last number of a line, 2 for two numbers and 3 for
    // three.
    std::string problem;  // "" when the file can be read so
  } cases[] = {
      {"one count per line stays as it is", "5\r\n6\r\n7\r\n", std::nullopt, "5\r\n6\r\n7\r\n",
       false, ""},
      {"a spectrum on one line is no table", "5 6 7\n", std::nullopt, "5 6 7\n", false, ""},
      {"lines of different widths are no table", "5 6\n7\n8 9\n", std::nullopt, "5 6\n7\n8 9\n",
       false, ""},
      {"a spectrum wrapped at five numbers is no table", "1 2 3 4 5\n6 7 8 9 10\n", std::nullopt,
       "1 2 3 4 5\n6 7 8 9 10\n", false, ""},
      {"comments become empty lines, so that lines keep their numbers",
       "# Kanal Zaehlwert\r\n5\r\n  # Ende\r\n6\r\n", std::nullopt, "\n5\n\n6\n", true, ""},
      {"channel and counts are refused, naming the option", "0 5\n1 6\n2 7\n", std::nullopt, "",
       false,
       "jede Zeile hat 2 Zahlen (etwa Kanal und Zählwert): mit --column N die Spalte der "
       "Zählwerte wählen, etwa --column 2"},
      {"also behind a comment", "# Kanal Zählwert Fehler\n0 5 2.2\n1 6 2.4\n", std::nullopt, "",
       true,
       "jede Zeile hat 3 Zahlen (etwa Kanal und Zählwert): mit --column N die Spalte der "
       "Zählwerte wählen, etwa --column 3"},
      {"a column is taken from each line", "# Kanal Zählwert\r\n0\t5\r\n1\t6\r\n\r\n", 2,
       "\n5\n6\n\n", true, ""},
      {"a line too short for the column is named", "0 5\n1\n2 7\n", 2, "", false,
       "Zeile 2 hat 1 Spalte, --column 2 verlangt 2"},
      {"a byte 1A ends the data",
       "0 5\n1 6\n\x1A"
       "2\n",
       2, "5\n6\n", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const CountText counted = countText(c.bytes, c.column);
    EXPECT_EQ(counted.problem, c.problem);
    // A refused file's text and flag are left unchecked, since only the problem is expected of it.
    if (c.problem.empty()) {
      EXPECT_EQ(counted.text, c.text);
      EXPECT_EQ(counted.rewritten, c.rewritten);
    }
  }
}

// As tofspek-fit reads a file: a column reads as the plain file of its
// counts, and a word that is not a number is named on the file's line.
TEST(CountColumns, AColumnFitsAsThePlainFileOfItsCounts) {
  TemporaryDirectory directory;
  // Binary mode keeps any CR bytes, so the loop below sees and strips them itself.
  std::ifstream file(std::filesystem::path(TOFSPEK_EXAMPLES_DIR) / "t450.asc", std::ios::binary);
  const std::string sample{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::string table = "# Kanal Zählwert\n";
  std::size_t channel = 0;
  // Each line of the example becomes "channel count", with the channel counted from 0.
  for (std::size_t at = 0; at < sample.size(); ++channel) {
    const std::size_t end = sample.find('\n', at);
    std::string count = sample.substr(at, end - at);
    if (!count.empty() && count.back() == '\r') {
      count.pop_back();
    }
    table += std::to_string(channel) + " " + count + "\n";
    // With no newline left, end is npos, so substr takes the rest and the loop stops. A final
    // newline ends the loop as well, without adding an empty line.
    at = end == std::string::npos ? sample.size() : end + 1;
  }
  directory.write("tabelle.asc", table);
  const std::string path = (directory.path() / "tabelle.asc").string();
  FitOptions options;
  // Without a column, the two-number lines are refused, and the message names the option.
  const SpectrumFileReading refused = readSpectrumFile(path, options);
  EXPECT_NE(refused.problem.find("--column N"), std::string::npos) << refused.problem;

  options.countColumn = 2;
  const FileOutcome fromColumn = fitSpectrumFile(path, options, 1);
  options.countColumn.reset();
  const FileOutcome plain = fitSpectrumFile(
      (std::filesystem::path(TOFSPEK_EXAMPLES_DIR) / "t450.asc").string(), options, 1);
  ASSERT_TRUE(fromColumn.fitted()) << fromColumn.error;
  ASSERT_TRUE(plain.fitted()) << plain.error;
  // Equal temperatures, not just close ones, show that the column yields exactly the counts of the
  // plain file.
  EXPECT_EQ(fromColumn.poisson->result.temperature, plain.poisson->result.temperature);

  directory.write("komma.asc", "# Kanal Zählwert\n0 5\n1 6,5\n2 7\n");
  options.countColumn = 2;
  EXPECT_EQ(readSpectrumFile((directory.path() / "komma.asc").string(), options).problem,
            "Zeile 3: »6,5« ist keine Zahl (das Dezimalzeichen ist der Punkt)");
}

}  // namespace
