#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "fit/fit_options.h"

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

// The suffixes of the tables (-o): the spectrum, the curve of chi-square or
// deviance, the model.
inline constexpr std::string_view kSpectrumTable = "spektrum";
inline constexpr std::string_view kChiSquareTable = "chi2";
inline constexpr std::string_view kDevianceTable = "devianz";
inline constexpr std::string_view kModelTable = "modell";

// The suffixes of the tables method writes for a file.
std::span<const std::string_view> tableSuffixes(FitMethod method);
