// File names a hostile user or a careless copy can give: formula starts,
// Latin-1 bytes, control characters, markup, line ends. Every output names
// them so that nothing runs, nothing breaks and the bytes can be recovered.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "fit_run.h"
#include "support/dialogue.h"
#include "workspace/text_encoding.h"
#include "xml_check.h"

namespace {

namespace fs = std::filesystem;

struct HostileName {
  std::string name;
  std::string csvField;  // as the CSV's first field shows it
};

const std::vector<HostileName>& hostileNames() {
  static const std::vector<HostileName> names = {
      {"=SUMME(A1).asc", "'=SUMME(A1).asc"},
      {"@cmd.asc", "'@cmd.asc"},
      {"+1.asc", "'+1.asc"},
      {"-2+3.asc", "'-2+3.asc"},
      {"M\xE4rz.asc", "M\\xE4rz.asc"},  // Latin-1
      {"Mai ä.asc", "Mai ä.asc"},       // UTF-8 stays as it is
      {"esc\x1B]0;TITEL\a.asc", "esc\\x1B]0;TITEL\\x07.asc"},
      {"<script>alert(1)<script>.asc", "<script>alert(1)<script>.asc"},
      {"a&b\"c'.asc", "\"a&b\"\"c'.asc\""},
      {"zeile\nzwei.asc", "zeile\\x0Azwei.asc"},
      {"back\\slash.asc", "back\\\\slash.asc"},
  };
  return names;
}

// The bytes printableText escaped.
std::string recoveredBytes(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      bytes += '\\';
      ++i;
    } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      bytes += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

// No byte a terminal would act on, other than the line ends.
bool hasControlBytes(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n') || byte == 0x7F) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Runs in a directory holding a copy of t700.asc under every hostile name,
// so that the names are typed as they are, without a directory before them.
class HostileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(directory_.path());
    for (const HostileName& hostile : hostileNames()) {
      fs::copy_file(exampleFile("t700.asc"), hostile.name);
      names_.push_back(hostile.name);
    }
  }
  void TearDown() override { fs::current_path(previous_); }

  std::vector<std::string> withNames(std::vector<std::string> options) const {
    options.insert(options.end(), names_.begin(), names_.end());
    return options;
  }

  TemporaryDirectory directory_;
  fs::path previous_;
  std::vector<std::string> names_;
};

TEST_F(HostileNames, CsvNeutralisesFormulasAndEscapesBytes) {
  for (const char* method : {"poisson", "classic"}) {
    SCOPED_TRACE(method);
    const FitRun run = runTofspekFit(withNames({"--method", method, "-F", "csv"}));
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(hasControlBytes(run.out));
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), hostileNames().size() + 1);
    for (std::size_t i = 0; i < hostileNames().size(); ++i) {
      EXPECT_EQ(lines[i + 1].substr(0, hostileNames()[i].csvField.size() + 1),
                hostileNames()[i].csvField + ",");
    }
  }
}

TEST_F(HostileNames, JsonKeepsTheBytesRecoverable) {
  const FitRun run = runTofspekFit(withNames({"-F", "json"}));
  EXPECT_EQ(run.status, 0);
  const nlohmann::json files = nlohmann::json::parse(run.out);  // throws on bytes not UTF-8
  ASSERT_EQ(files.size(), hostileNames().size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string shown = files[i]["datei"].get<std::string>();
    EXPECT_EQ(shown.find("\xEF\xBF\xBD"), std::string::npos) << shown;  // nothing replaced
    EXPECT_EQ(recoveredBytes(shown), hostileNames()[i].name);
  }
}

TEST_F(HostileNames, TableAndMessagesReachTheTerminalEscaped) {
  const std::string missing = "fehlt\x1B[2J.asc";
  std::vector<std::string> arguments = withNames({});
  arguments.push_back(missing);
  const FitRun run = runTofspekFit(arguments);
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(hasControlBytes(run.out));
  EXPECT_FALSE(hasControlBytes(run.err));
  EXPECT_EQ(run.err,
            "tofspek-fit: fehlt\\x1B[2J.asc: Datei existiert nicht oder ist nicht lesbar "
            "(No such file or directory)\n");
  const std::vector<std::string> lines = linesOf(run.out);
  // One line each, the heading first, the missing file last with its reason.
  ASSERT_EQ(lines.size(), hostileNames().size() + 2);
  for (std::size_t i = 0; i < hostileNames().size(); ++i) {
    const std::string shown = printableText(hostileNames()[i].name);
    EXPECT_EQ(lines[i + 1].substr(0, shown.size()), shown);
    EXPECT_EQ(recoveredBytes(shown), hostileNames()[i].name);
  }
  EXPECT_EQ(lines.back().rfind("fehlt\\x1B[2J.asc ", 0), 0U) << lines.back();
}

TEST_F(HostileNames, PicturesAndPageAreWellFormed) {
  for (const char* method : {"poisson", "classic"}) {
    SCOPED_TRACE(method);
    const FitRun run = runTofspekFit(withNames({"--method", method, "--report", "bericht"}));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::size_t pictures = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("bericht")) {
      if (entry.path().extension() == ".svg") {
        ++pictures;
        EXPECT_EQ(xmlProblems(entry.path()), "") << printableText(entry.path().string());
        EXPECT_FALSE(hasControlBytes(readWholeFile(entry.path())));
      }
    }
    EXPECT_EQ(pictures, hostileNames().size() + 1);  // and the overview
    const std::string page = readWholeFile("bericht/index.html");
    EXPECT_EQ(htmlProblems("bericht/index.html"), "");
    EXPECT_FALSE(hasControlBytes(page));
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;script&gt;.asc"), std::string::npos);
    EXPECT_NE(page.find("M\\xE4rz.asc"), std::string::npos);
    // The links keep the bytes of the files' own names.
    EXPECT_NE(page.find("src=\"M%E4rz.svg\""), std::string::npos);
  }
}

// A run list carries the hostile names in a column of its own, under
// hostile column names: every output keeps them as safe as file names.
TEST_F(HostileNames, RunListColumnsAreAsSafeAsNames) {
  // Quoted, so that a separator in a name stays in it; "" for a quote.
  const auto quoted = [](const std::string& text) {
    std::string field = "\"";
    for (const char c : text) {
      field += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return field + "\"";
  };
  std::string list = "datei;Bemerkung;" + quoted("=SUMME(A1)") + ";" + quoted("<i>M\xE4rz") + "\n";
  std::vector<const HostileName*> listed;
  for (const HostileName& hostile : hostileNames()) {
    // A line end would end the row.
    if (hostile.name.find('\n') == std::string::npos) {
      listed.push_back(&hostile);
      list += quoted(hostile.name) + ";" + quoted(hostile.name) + ";1;2\n";
    }
  }
  std::ofstream("liste.csv", std::ios::binary) << list;

  const FitRun csv = runTofspekFit({"-F", "csv", "--runs", "liste.csv", "--report", "bericht"});
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_FALSE(hasControlBytes(csv.out));
  const std::vector<std::string> lines = linesOf(csv.out);
  ASSERT_EQ(lines.size(), listed.size() + 1);
  const std::string header = ",hinweis,fehler,bemerkung,'=summe(a1),<i>m\\xE4rz";
  EXPECT_EQ(lines[0].substr(lines[0].size() - header.size()), header);
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const std::string end = "," + listed[i]->csvField + ",1,2";
    EXPECT_EQ(lines[i + 1].substr(lines[i + 1].size() - end.size()), end);
  }
  const std::string page = readWholeFile("bericht/index.html");
  EXPECT_EQ(htmlProblems("bericht/index.html"), "");
  EXPECT_FALSE(hasControlBytes(page));
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_NE(page.find("<th>&lt;i&gt;m\\xE4rz</th>"), std::string::npos);

  const FitRun json = runTofspekFit({"-F", "json", "--runs", "liste.csv"});
  EXPECT_EQ(json.status, 0) << json.err;
  const nlohmann::json files = nlohmann::json::parse(json.out);  // throws on bytes not UTF-8
  ASSERT_EQ(files.size(), listed.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const nlohmann::json& cells = files[i].at("laufliste");
    EXPECT_EQ(recoveredBytes(cells.at("bemerkung").get<std::string>()), listed[i]->name);
    EXPECT_EQ(cells.at("=summe(a1)"), "1");
    EXPECT_EQ(cells.at("<i>m\\xE4rz"), "2");
  }
}

}  // namespace
