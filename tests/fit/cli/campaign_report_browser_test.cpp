// The campaign page as headless Chromium renders it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fit_run.h"
#include "support/dialogue.h"

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> findBrowser() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) {
    return std::nullopt;
  }
  std::istringstream directories(path);
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      const fs::path candidate = fs::path(directory) / name;
      if (fs::is_regular_file(candidate)) {
        return candidate;
      }
    }
  }
  return std::nullopt;
}

// The DOM after the page has loaded and its script has run, or "" when the
// browser failed (its messages then are in log).
std::string renderedDom(const fs::path& browser, const fs::path& page, const fs::path& work) {
  const fs::path profile = work / "profil";
  const fs::path dom = work / "dom.html";
  const fs::path log = work / "chromium.log";
  fs::create_directories(profile);
  const std::string command =
      "timeout 120 '" + browser.string() +
      "' --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
      " --disable-background-networking --disable-component-update --disable-sync"
      " --user-data-dir='" +
      profile.string() + "' --dump-dom 'file://" + page.string() + "' > '" + dom.string() +
      "' 2> '" + log.string() + "'";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "Chromium failed:\n" << readWholeFile(log);
    return {};
  }
  return readWholeFile(dom);
}

// The text of every <td> of one table row, tags removed.
std::vector<std::string> cellTexts(const std::string& row) {
  std::vector<std::string> cells;
  for (std::size_t at = row.find("<td"); at != std::string::npos; at = row.find("<td", at + 1)) {
    const std::size_t end = row.find("</td>", at);
    std::string text;
    bool inTag = false;
    for (std::size_t k = at; k < end; ++k) {
      if (row[k] == '<') {
        inTag = true;
      } else if (row[k] == '>') {
        inTag = false;
      } else if (!inTag) {
        text += row[k];
      }
    }
    cells.push_back(text);
  }
  return cells;
}

// The rows of the result table's body, in the order the browser holds them.
std::vector<std::string> bodyRows(const std::string& dom) {
  std::vector<std::string> rows;
  const std::size_t body = dom.find("<tbody>");
  const std::size_t bodyEnd = dom.find("</tbody>", body);
  if (body == std::string::npos || bodyEnd == std::string::npos) {
    return rows;
  }
  for (std::size_t at = dom.find("<tr", body); at < bodyEnd; at = dom.find("<tr", at + 1)) {
    rows.push_back(dom.substr(at, dom.find("</tr>", at) - at));
  }
  return rows;
}

// The src of every <img> in the DOM.
std::vector<std::string> imageSources(const std::string& dom) {
  std::vector<std::string> sources;
  const std::string marker = "<img src=\"";
  for (std::size_t at = dom.find(marker); at != std::string::npos; at = dom.find(marker, at + 1)) {
    const std::size_t begin = at + marker.size();
    sources.push_back(dom.substr(begin, dom.find('"', begin) - begin));
  }
  return sources;
}

// The column temperatur_k of the CSV, file by file (the first column is the file).
std::vector<std::pair<std::string, std::string>> csvTemperatures(const std::string& csv) {
  const auto fields = [](const std::string& line) {
    std::vector<std::string> cells;
    std::istringstream stream(line);
    std::string cell;
    while (std::getline(stream, cell, ',')) {
      cells.push_back(cell);
    }
    return cells;
  };
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);
  const std::vector<std::string> header = fields(line);
  const auto column = static_cast<std::size_t>(
      std::find(header.begin(), header.end(), "temperatur_k") - header.begin());
  std::vector<std::pair<std::string, std::string>> temperatures;
  while (std::getline(lines, line)) {
    const std::vector<std::string> cells = fields(line);
    temperatures.emplace_back(cells.at(0), cells.at(column));
  }
  return temperatures;
}

TEST(CampaignReportInBrowser, RowsTemperaturesAndPicturesAsRendered) {
  const std::optional<fs::path> browser = findBrowser();
  if (!browser) {
    GTEST_SKIP() << "Kein Chromium im PATH (tools/setup.sh installiert es für die Tests): "
                    "die Seite wird nicht im Browser geprüft.";
  }
  TemporaryDirectory directory;
  const fs::path report = directory.path() / "bericht";
  const std::vector<std::string> files = {exampleFile("t700.asc"), exampleFile("sample.asc"),
                                          exampleFile("t200.asc"), exampleFile("t450.asc")};
  std::vector<std::string> arguments = {"-F", "csv", "--report", report.string()};
  arguments.insert(arguments.end(), files.begin(), files.end());
  const FitRun run = runTofspekFit(arguments);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto expected = csvTemperatures(run.out);
  ASSERT_EQ(expected.size(), files.size());

  const std::string dom = renderedDom(*browser, report / "index.html", directory.path());
  ASSERT_FALSE(dom.empty());
  const std::vector<std::string> rows = bodyRows(dom);
  ASSERT_EQ(rows.size(), files.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(files[i]);
    const std::vector<std::string> cells = cellTexts(rows[i]);
    ASSERT_GE(cells.size(), 3U);
    EXPECT_EQ(cells[0], std::to_string(i + 1));
    EXPECT_EQ(cells[1], files[i]);
    EXPECT_EQ(cells[2], expected[i].second);
  }
  // The overview and one picture per file, each a file beside the page.
  const std::vector<std::string> sources = imageSources(dom);
  const std::vector<std::string> pictures = {"uebersicht.svg", "t700.svg", "sample.svg", "t200.svg",
                                             "t450.svg"};
  EXPECT_EQ(sources, pictures);
  for (const std::string& source : sources) {
    EXPECT_TRUE(fs::is_regular_file(report / source)) << source;
  }
}

}  // namespace
