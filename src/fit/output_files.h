#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "fit/fit_result.h"
#include "workspace/data_files.h"

// The files a fit writes beside its results. A file that cannot be written
// is recorded in outcome.writeFailures, in German and naming its path; the
// fit itself stands and the other files are still written.

// Creates (or empties) the table file path, lets write fill it and closes it.
void writeTableFile(const std::filesystem::path& path, FileOutcome& outcome,
                    const std::function<void(DataFileWriter&)>& write);

// Writes text to path as it stands (a picture).
void writeDocumentFile(const std::filesystem::path& path, std::string_view text,
                       FileOutcome& outcome);

// "Die Datei PATH konnte nicht geschrieben werden!"
std::string fileNotWrittenText(const std::filesystem::path& path);
