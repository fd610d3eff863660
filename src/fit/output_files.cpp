#include "fit/output_files.h"

#include <utility>

#include "fit/text_file.h"

void writeTableFile(const std::filesystem::path& path, FileOutcome& outcome,
                    const std::function<void(DataFileWriter&)>& write) {
  DataFileWriter file(path.string());
  write(file);
  const FileWriteStatus status = file.close();
  if (status != FileWriteStatus::Written) {
    std::string text(fileWriteProblem(status));
    text.replace(text.find("{}"), 2, file.path());
    outcome.writeFailures.push_back(std::move(text));
  }
}

void writeDocumentFile(const std::filesystem::path& path, std::string_view text,
                       FileOutcome& outcome) {
  if (!writeTextFile(path.string(), text)) {
    outcome.writeFailures.push_back(fileNotWrittenText(path));
  }
}

std::string fileNotWrittenText(const std::filesystem::path& path) {
  return "Die Datei " + path.string() + " konnte nicht geschrieben werden!";
}
