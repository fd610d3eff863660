// Runs tofspek-fit's whole program from arbitrary bytes: options, the name
// and content of the measured spectrum, and the outputs asked for. The input
// is split at its first byte 0xFF: the two bytes before choose the options
// (the rest of that part is the file's name, '/' made '_' so that nothing
// leaves the scratch folder), what comes after is the file's content.
// With bit 0x80 of the second byte that content is split again at its next
// 0xFF into a run list and the content: the list lies in tief/a/b and is
// named through the link lnk to that folder, the file beside it and in
// tief/a, where a row's "../" leads; a list that names /proc, /sys or /dev
// is passed over (files there may never end or need not exist twice).
//
// Afterwards the exit status must be one the program documents, the run
// list must be as it was (it is an input, never an output), and every
// picture and page it wrote must be well-formed for libxml2, whatever the
// name. The grid is kept small, one file and one thread, for many runs a
// second; huge numbers are the number reader's own fuzzer's job.
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fit/cli/fit_program.h"

namespace {

namespace fs = std::filesystem;

const fs::path& scratchFolder() {
  static const fs::path folder = [] {
    auto path = fs::temp_directory_path() / ("tofspek-fit-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(path);
    fs::current_path(path);
    return path;
  }();
  return folder;
}

// Counts the errors libxml2 reports, but not the tags of HTML 5 that its
// HTML 4 parser does not know.
int parseErrors = 0;
void countError(void* /*context*/, xmlErrorPtr error) {
  if (error != nullptr && error->code != XML_HTML_UNKNOWN_TAG) {
    ++parseErrors;
  }
}

std::string readWhole(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void checkWellFormed(const fs::path& path, bool page) {
  const std::string text = readWhole(path);
  parseErrors = 0;
  const xmlDocPtr document =
      page ? htmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                            HTML_PARSE_NONET | HTML_PARSE_NOWARNING)
           : xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                           XML_PARSE_NONET);
  if (document == nullptr || parseErrors > 0) {
    std::abort();  // a picture or page that a browser would show broken
  }
  xmlFreeDoc(document);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    xmlSetStructuredErrorFunc(nullptr, countError);
    return true;
  }();
  (void)ready;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find('\xFF');
  if (split == std::string::npos || split < 2) {
    return 0;
  }
  const auto choice = static_cast<unsigned char>(bytes[0]);
  const auto more = static_cast<unsigned char>(bytes[1]);
  std::string name = bytes.substr(2, split - 2);
  for (char& c : name) {
    c = c == '/' || c == '\0' ? '_' : c;
  }
  if (name.empty() || name == "." || name == ".." || name.size() > 64) {
    return 0;
  }

  const fs::path& folder = scratchFolder();
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored)) {
    fs::remove_all(entry.path(), ignored);
  }
  std::string content = bytes.substr(split + 1);
  std::optional<std::string> runList;
  if ((more & 0x80U) != 0) {
    const std::size_t listEnd = content.find('\xFF');
    runList = content.substr(0, listEnd);
    content = listEnd == std::string::npos ? std::string() : content.substr(listEnd + 1);
    for (const char* outside : {"/proc", "/sys", "/dev"}) {
      if (runList->find(outside) != std::string::npos) {
        return 0;
      }
    }
  }
  std::ofstream(folder / name, std::ios::binary) << content;
  const fs::path listFolder = folder / "tief/a/b";
  if (runList) {
    fs::create_directories(listFolder);
    fs::create_directory_symlink(listFolder, folder / "lnk", ignored);
    std::ofstream(listFolder / "lauf.csv", std::ios::binary) << *runList;
    std::ofstream(listFolder / name, std::ios::binary) << content;
    std::ofstream(listFolder.parent_path() / name, std::ios::binary) << content;
  }

  std::vector<std::string> arguments = {"tofspek-fit", "-j", "1", "-g", "250:5:20"};
  const auto option = [&arguments](bool wanted, std::initializer_list<const char*> words) {
    if (wanted) {
      arguments.insert(arguments.end(), words.begin(), words.end());
    }
  };
  option((choice & 0x01U) != 0, {"--method", "classic"});
  option((choice & 0x06U) == 0x02U, {"-F", "csv"});
  option((choice & 0x06U) == 0x04U, {"-F", "json"});
  option((choice & 0x08U) != 0, {"-o", "aus"});
  option((choice & 0x10U) != 0, {"-p", "bilder"});
  option((choice & 0x20U) != 0, {"--report", "bericht"});
  option((choice & 0x40U) != 0, {"-t"});
  option((choice & 0x81U) == 0x80U, {"--background-shape", "linear", "--t0-offset", "free"});
  option((more & 0x03U) == 0x01U, {"-n", "100"});
  option((more & 0x03U) == 0x02U, {"-b", "1:20"});
  option((more & 0x03U) == 0x03U, {"-e", "50"});
  option((more & 0x04U) != 0, {"-p", "bericht"});  // pictures beside the page
  option((more & 0x18U) == 0x08U, {"--axis", "wavelength"});
  option((more & 0x18U) == 0x10U, {"--axis", "energy", "--log"});
  option((more & 0x18U) == 0x18U, {"--log", "--derived"});
  option((more & 0x60U) == 0x20U, {"--time-zero", "0.0002", "--fit-start", "5"});
  option((more & 0x60U) == 0x40U, {"--epithermal-shape", "0.05:0.9:0.1"});
  option((more & 0x60U) == 0x60U, {"--opening-time", "0.001"});
  option(runList.has_value(), {"--runs", "lnk/lauf.csv"});
  arguments.push_back(name);

  std::vector<const char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  std::ostringstream out;
  std::ostringstream err;
  const int status = runFitProgram(
      static_cast<int>(argv.size()), argv.data(),
      {.out = out, .err = err, .errorIsTerminal = false, .encoding = TextEncoding::Utf8});
  if (status < 0 || status > 2) {
    std::abort();
  }
  if (runList && readWhole(listFolder / "lauf.csv") != *runList) {
    std::abort();  // an output written over the run list
  }
  for (const char* directory : {"bilder", "bericht"}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / directory, ignored)) {
      if (entry.path().extension() == ".svg") {
        checkWellFormed(entry.path(), false);
      } else if (entry.path().filename() == "index.html") {
        checkWellFormed(entry.path(), true);
      }
    }
  }
  return 0;
}
