#pragma once

#include <string>
#include <string_view>
#include <system_error>

// Writes text to path as it stands, through a ReplacingFile: for
// documents such as the SVG pictures and the campaign page, whose lines end
// in LF and whose numbers the caller has already formatted. Returns the
// system's reason when the file could not be created, written, closed or
// renamed into place completely (path is then untouched); an empty error code
// when it was written.
std::error_code writeTextFile(const std::string& path, std::string_view text);
