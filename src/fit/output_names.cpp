#include "fit/output_names.h"

std::string outputStem(const std::string& file) {
  return std::filesystem::path(file).stem().string();
}

std::filesystem::path tablePath(const std::string& directory, const std::string& file,
                                std::string_view suffix) {
  return std::filesystem::path(directory) / (outputStem(file) + "-" + std::string(suffix) + ".dat");
}

std::filesystem::path picturePath(const std::string& directory, const std::string& file) {
  return std::filesystem::path(directory) / (outputStem(file) + ".svg");
}

std::span<const std::string_view> tableSuffixes(FitMethod method) {
  static constexpr std::string_view kClassic[] = {kSpectrumTable, kChiSquareTable, kModelTable};
  static constexpr std::string_view kPoisson[] = {kSpectrumTable, kModelTable, kDevianceTable};
  return method == FitMethod::Classic ? std::span(kClassic) : std::span(kPoisson);
}
