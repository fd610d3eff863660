#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "fit/file_outcome.h"
#include "workspace/data_files.h"

// The files a fit writes beside its results. A file that cannot be written
// is recorded in outcome.writeFailures, in German, naming its path and the
// system's reason; the fit itself stands and the other files are still
// written. A file written in full is recorded in outcome.tables or
// outcome.picture.

// Lets write fill the table file path through a ReplacingFile: path shows
// the table only once it is complete.
void writeTableFile(const std::filesystem::path& path, FileOutcome& outcome,
                    const std::function<void(DataFileWriter&)>& write);

// Writes the picture text to path as it stands (writeTextFile).
void writePictureFile(const std::filesystem::path& path, std::string_view text,
                      FileOutcome& outcome);

// sentence, a German message ending in "!", with the system's reason in
// brackets before the mark: "Die Datei x konnte nicht angelegt werden (No
// such file or directory)!". A sentence without the mark gets the bracket
// at its end.
std::string withSystemReason(std::string_view sentence, std::error_code reason);

// "Die Datei PATH konnte nicht geschrieben werden (REASON)!"
std::string fileNotWrittenText(const std::filesystem::path& path, std::error_code reason);
