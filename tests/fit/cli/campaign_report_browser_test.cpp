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
#include "support/csv_fields.h"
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
// browser failed (its messages then are in log). windowWidth: the width of
// the browser's window in CSS pixels; 0 leaves it to the browser.
std::string renderedDom(const fs::path& browser, const fs::path& page, const fs::path& work,
                        int windowWidth = 0) {
  const fs::path profile = work / "profil";
  const fs::path dom = work / "dom.html";
  const fs::path log = work / "chromium.log";
  fs::create_directories(profile);
  const std::string size =
      windowWidth > 0 ? " --window-size=" + std::to_string(windowWidth) + ",900" : "";
  // The virtual time lets the page's load event, and the checks run from it,
  // happen before the DOM is written out.
  const std::string command =
      "timeout 120 '" + browser.string() +
      "' --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
      " --disable-background-networking --disable-component-update --disable-sync"
      " --hide-scrollbars --virtual-time-budget=5000" +
      size + " --user-data-dir='" + profile.string() + "' --dump-dom 'file://" + page.string() +
      "' > '" + dom.string() + "' 2> '" + log.string() + "'";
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
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);
  const std::vector<std::string> header = csvFields(line);
  const auto column = static_cast<std::size_t>(
      std::find(header.begin(), header.end(), "temperatur_k") - header.begin());
  std::vector<std::pair<std::string, std::string>> temperatures;
  while (std::getline(lines, line)) {
    const std::vector<std::string> cells = csvFields(line);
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

// Run in the page once it has loaded, in a frame of the width to check (a
// headless window is never narrower than 500 pixels): the width of the page's
// content, every element
// that reaches beyond the window, other than what lies inside a box that
// scrolls sideways; every text of a file-name cell that the browser broke
// over two lines (a name's texts end at the places it may break); whether
// the table scrolls; and the overview's width. Sent to the page around the
// frame as one line "key=value;...".
constexpr const char* kLayoutCheck = R"(<script>
window.addEventListener("load", function () {
  var width = document.documentElement.clientWidth, wide = [], broken = [];
  var scrolls = function (e) { return getComputedStyle(e).overflowX === "auto"; };
  document.querySelectorAll("body *").forEach(function (e) {
    for (var a = e.parentElement; a; a = a.parentElement) { if (scrolls(a)) return; }
    var r = e.getBoundingClientRect();
    if (r.width > 0 && (r.left < -0.5 || r.right > width + 0.5)) wide.push(e.tagName + "." + e.className);
  });
  document.querySelectorAll("td.datei").forEach(function (td) {
    var walk = document.createTreeWalker(td, NodeFilter.SHOW_TEXT);
    for (var n = walk.nextNode(); n; n = walk.nextNode()) {
      var range = document.createRange(); range.selectNodeContents(n);
      var lines = new Set(Array.from(range.getClientRects()).map(function (r) { return Math.round(r.top); }));
      if (lines.size > 1) broken.push(n.textContent);
    }
  });
  var table = document.querySelector(".tabelle"), overview = document.querySelector("figure.uebersicht img");
  var text = "breite=" + width + ";seite=" + document.documentElement.scrollWidth + ";zu_breit=" + wide.join(",") + ";gebrochen=" + broken.join(",") +
    ";tabelle_rollt=" + (table.scrollWidth > table.clientWidth) +
    ";uebersicht=" + Math.round(overview.getBoundingClientRect().width) + ";";
  parent.postMessage(text, "*");
});
</script>)";

// The page around the frame: it writes what the frame sends into its DOM.
std::string framePage(const std::string& page, int width) {
  return "<!DOCTYPE html><html><body style=\"margin:0\"><pre id=\"pruefung\"></pre>"
         "<script>window.addEventListener(\"message\", function (e) {"
         " document.getElementById(\"pruefung\").textContent = e.data; });</script>"
         "<iframe src=\"" +
         page + "\" style=\"border:0; width:" + std::to_string(width) +
         "px; height:900px\"></iframe></body></html>";
}

// The value of key in the check's line.
std::string checked(const std::string& dom, const std::string& key) {
  const std::size_t line = dom.find("id=\"pruefung\">");
  const std::size_t at = dom.find(key + "=", line) + key.size() + 1;
  return dom.substr(at, dom.find(';', at) - at);
}

TEST(CampaignReportInBrowser, NarrowAndWideWindowsScrollTheTableAndKeepNamesWhole) {
  const std::optional<fs::path> browser = findBrowser();
  if (!browser) {
    GTEST_SKIP() << "Kein Chromium im PATH (tools/setup.sh installiert es für die Tests): "
                    "die Seite wird nicht im Browser geprüft.";
  }
  TemporaryDirectory directory;
  // Long names with places to break and long words between them.
  const fs::path campaign = directory.path() / "strahlzeit_dezember-2026" / "probenkammer-links";
  fs::create_directories(campaign);
  std::vector<std::string> arguments = {"--report", (directory.path() / "bericht").string()};
  for (const char* name : {"t700.asc", "sample.asc"}) {
    const fs::path copy = campaign / ("raumtemperaturmessung_" + std::string(name));
    fs::copy_file(exampleFile(name), copy);
    arguments.push_back(copy.string());
  }
  const FitRun run = runTofspekFit(arguments);
  ASSERT_EQ(run.status, 0) << run.err;
  // The page with the check at its end, beside it so that its pictures load.
  const fs::path page = directory.path() / "bericht" / "pruefung.html";
  std::string html = readWholeFile(directory.path() / "bericht" / "index.html");
  html.insert(html.rfind("</body>"), kLayoutCheck);
  directory.write("bericht/pruefung.html", html);

  const struct {
    int width;
    bool tableScrolls;
  } windows[] = {{420, true}, {1400, false}};
  for (const auto& window : windows) {
    SCOPED_TRACE(window.width);
    const std::string frame = "rahmen-" + std::to_string(window.width) + ".html";
    directory.write("bericht/" + frame, framePage(page.filename().string(), window.width));
    const std::string dom =
        renderedDom(*browser, directory.path() / "bericht" / frame, directory.path(), 1500);
    ASSERT_NE(dom.find("id=\"pruefung\">breite="), std::string::npos) << dom.substr(0, 2000);
    EXPECT_EQ(checked(dom, "breite"), std::to_string(window.width));
    EXPECT_EQ(checked(dom, "seite"), std::to_string(window.width));  // no sideways scrolling
    EXPECT_EQ(checked(dom, "zu_breit"), "");
    EXPECT_EQ(checked(dom, "gebrochen"), "");
    EXPECT_EQ(checked(dom, "tabelle_rollt"), window.tableScrolls ? "true" : "false");
    // The overview keeps at least 720 of its 900 units: its text stays readable.
    EXPECT_GE(std::stoi(checked(dom, "uebersicht")), 720);
  }
}

}  // namespace
