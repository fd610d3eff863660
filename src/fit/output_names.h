#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The one place where the names of a file's outputs are made. Every output of
// an input file carries its stem, so two inputs with the same stem would
// overwrite each other's files.

// The file name without directory and extension ("examples/t300.asc" gives "t300").
std::string outputStem(const std::string& file);

// The table of file in directory: stem, suffix and ".dat" ("t300-chi2.dat"
// for the suffix "chi2").
std::filesystem::path tablePath(const std::string& directory, const std::string& file,
                                std::string_view suffix);

// The picture of file in directory: "t300.svg".
std::filesystem::path picturePath(const std::string& directory, const std::string& file);
