#include "fit/output_files.h"

#include <utility>

#include "fit/replacing_file.h"
#include "fit/text_file.h"

void writeTableFile(const std::filesystem::path& path, FileOutcome& outcome,
                    const std::function<void(DataFileWriter&)>& write) {
  const auto failed = [&path, &outcome](FileWriteStatus status, std::error_code reason) {
    std::string text(fileWriteProblem(status));
    text.replace(text.find("{}"), 2, path.string());
    outcome.writeFailures.push_back(withSystemReason(text, reason));
  };
  ReplacingFile replacing(path);
  if (const std::error_code error = replacing.creationError()) {
    failed(FileWriteStatus::NotCreated, error);
    return;
  }
  DataFileWriter file(replacing.temporaryPath().string());
  write(file);
  if (const FileWriteStatus status = file.close(); status != FileWriteStatus::Written) {
    failed(status, file.systemError());
    return;
  }
  if (const std::error_code error = replacing.commit()) {
    failed(FileWriteStatus::NotFullyWritten, error);
    return;
  }
  outcome.tables.push_back(path);
}

void writePictureFile(const std::filesystem::path& path, std::string_view text,
                      FileOutcome& outcome) {
  if (const std::error_code error = writeTextFile(path.string(), text)) {
    outcome.writeFailures.push_back(fileNotWrittenText(path, error));
    return;
  }
  outcome.picture = path;
}

std::string withSystemReason(std::string_view sentence, std::error_code reason) {
  const bool exclaimed = !sentence.empty() && sentence.back() == '!';
  std::string text(exclaimed ? sentence.substr(0, sentence.size() - 1) : sentence);
  text += " (" + reason.message() + ")";
  if (exclaimed) {
    text += '!';
  }
  return text;
}

std::string fileNotWrittenText(const std::filesystem::path& path, std::error_code reason) {
  return withSystemReason("Die Datei " + path.string() + " konnte nicht geschrieben werden!",
                          reason);
}
