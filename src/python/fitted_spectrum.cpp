#include "fitted_spectrum.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "fit/poisson/fitted_terms.h"
#include "fit/report/result_formats.h"
#include "fit/spectrum_file.h"
#include "likelihood/statistics/poisson_deviance.h"

namespace {

// A fresh directory of this process's own under the system's temporary
// directory, removed with everything in it when the object goes.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tofspek-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("Kein temporäres Verzeichnis für das Bild: " + pattern);
    }
    path_ = pattern;
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory() {
    std::error_code ignored;  // a leftover in the temporary directory harms nobody
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

FittedSpectrum::FittedSpectrum(std::string name, SpectrumReading reading, FitOptions options)
    : name_(std::move(name)), reading_(std::move(reading)), options_(std::move(options)) {
  outcome_ = fitSpectrumNumbers(name_, reading_, options_);
}

nlohmann::ordered_json FittedSpectrum::record() const {
  return resultRecordJson(outcome_, options_.method);
}

std::vector<double> FittedSpectrum::fittedCounts() const {
  const PoissonFit& fit = *outcome_.poisson;
  const auto first = reading_.counts.begin() + fit.firstFittedFileChannel();
  return {first, first + fit.fittedChannels()};
}

std::optional<std::vector<double>> FittedSpectrum::expectedCounts() const {
  if (!outcome_.poisson) {
    return std::nullopt;
  }
  const std::vector<double> counts = fittedCounts();
  const PoissonFit& fit = *outcome_.poisson;
  return fittedExpectedCounts(fittedSpectrumData(counts, fit, options_), fit.result);
}

std::optional<std::vector<double>> FittedSpectrum::devianceResiduals() const {
  const std::optional<std::vector<double>> means = expectedCounts();
  if (!means) {
    return std::nullopt;
  }
  return ::devianceResiduals(fittedCounts(), *means);
}

std::optional<std::string> FittedSpectrum::picture() const {
  if (!outcome_.fitted()) {
    return std::nullopt;
  }
  const ScratchDirectory directory;
  FitOptions drawing = options_;
  drawing.tableDirectory.reset();
  drawing.plotDirectory = directory.path().string();
  const FileOutcome drawn = fitSpectrumNumbers(name_, reading_, drawing);
  if (!drawn.picture) {
    throw std::runtime_error(drawn.writeFailures.empty() ? "Kein Bild von " + name_
                                                         : drawn.writeFailures.front());
  }
  std::ifstream file(*drawn.picture, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (!file) {
    throw std::runtime_error("Das Bild von " + name_ + " konnte nicht gelesen werden.");
  }
  return text;
}
