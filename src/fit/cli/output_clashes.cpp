#include "fit/cli/output_clashes.h"

#include <filesystem>
#include <map>
#include <string_view>
#include <system_error>
#include <vector>

#include "fit/output_names.h"
#include "fit/report/campaign_report.h"

namespace {

namespace fs = std::filesystem;

// The directory entry a path names: its directory with links resolved, and
// its own name as it stands. An output replaces exactly this entry, since it
// is renamed into place.
fs::path directoryEntry(const fs::path& path) {
  std::error_code ignored;
  const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
  fs::path resolved = fs::weakly_canonical(directory, ignored);
  if (resolved.empty()) {
    resolved = fs::absolute(directory, ignored).lexically_normal();
  }
  return resolved / path.filename();
}

struct Output {
  fs::path path;            // as the program writes it
  const std::string* file;  // the input it belongs to; null for the report's own files
};

// Every file the run would write.
std::vector<Output> outputsOf(const FitOptions& options) {
  std::vector<Output> outputs;
  for (const std::string& file : options.files) {
    if (options.tableDirectory) {
      for (const std::string_view suffix : tableSuffixes(options.method)) {
        outputs.push_back({tablePath(*options.tableDirectory, file, suffix), &file});
      }
    }
    if (const auto& directory = options.pictureDirectory()) {
      outputs.push_back({picturePath(*directory, file), &file});
    }
    if (options.reportDirectory && options.plotDirectory) {
      outputs.push_back({picturePath(*options.reportDirectory, file), &file});  // its copy
    }
  }
  if (options.reportDirectory) {
    for (const std::string_view name : kReportOwnNames) {
      outputs.push_back({fs::path(*options.reportDirectory) / name, nullptr});
    }
  }
  return outputs;
}

}  // namespace

std::string outputClash(const FitOptions& options) {
  if (!options.tableDirectory && !options.plotDirectory && !options.reportDirectory) {
    return {};
  }
  std::map<std::string, const std::string*> firstWithStem;
  for (const std::string& file : options.files) {
    const auto [entry, isNew] = firstWithStem.emplace(outputStem(file), &file);
    if (!isNew) {
      return "Die Dateien " + *entry->second + " und " + file +
             " ergäben dieselben Ausgabedateien (" + entry->first + "...).";
    }
  }

  // Where each input lies, the run list being one: its own entry, and the
  // file a link leads to.
  std::map<fs::path, const std::string*> inputs;
  const auto addInput = [&inputs](const std::string& file) {
    inputs.emplace(directoryEntry(file), &file);
    std::error_code missing;
    if (const fs::path target = fs::canonical(file, missing); !missing) {
      inputs.emplace(target, &file);
    }
  };
  for (const std::string& file : options.files) {
    addInput(file);
  }
  if (options.runList) {
    addInput(*options.runList);
  }
  std::map<fs::path, const Output*> reportFiles;
  const std::vector<Output> outputs = outputsOf(options);
  for (const Output& output : outputs) {
    if (output.file == nullptr) {
      reportFiles.emplace(directoryEntry(output.path), &output);
    }
  }
  for (const Output& output : outputs) {
    const fs::path entry = directoryEntry(output.path);
    if (const auto input = inputs.find(entry); input != inputs.end()) {
      return "Die Eingabedatei " + *input->second + " würde als Ausgabedatei " +
             output.path.string() + " überschrieben.";
    }
    if (const auto own = reportFiles.find(entry);
        output.file != nullptr && own != reportFiles.end()) {
      return "Das Bild " + output.path.string() + " von " + *output.file +
             " trüge den Namen einer Datei des Berichts (" + own->second->path.string() + ").";
    }
  }
  return {};
}
