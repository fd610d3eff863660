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
    outcome.writeFailures.push_back(withSystemReason(text, file.systemError()));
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
