#include "fit/fit_warnings.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "workspace/number_format.h"

namespace {

// Percent with one decimal, as the notes state shares.
std::string percent(double share) { return formatFixed(100.0 * share, 1) + " %"; }

bool earlyExcess(const FittedSpectrumView& spectrum, double fluxSum) {
  double excess = 0.0;
  double channels = 0.0;
  for (const float count : spectrum.beforeTimeZero) {
    if (std::isfinite(count)) {
      excess += static_cast<double>(count) - spectrum.background;
      channels += 1.0;
    }
  }
  // A background of less than one count still lets a few stray counts
  // through without a warning.
  const double noise = std::sqrt(std::max(spectrum.background, 1.0) * channels);
  return channels > 0.0 && excess > kEarlyExcessSigmas * noise &&
         excess > kEarlyExcessFluxShare * fluxSum;
}

}  // namespace

std::vector<std::string> spectrumWarnings(const FittedSpectrumView& spectrum) {
  std::vector<std::string> warnings;
  const double fluxSum = std::accumulate(spectrum.flux.begin(), spectrum.flux.end(), 0.0);
  const double countSum = std::accumulate(spectrum.counts.begin(), spectrum.counts.end(), 0.0);
  if (earlyExcess(spectrum, fluxSum)) {
    warnings.emplace_back(
        "Zählwerte vor der Zeitnull weit über dem Untergrund: Chopperfrequenz, Dwelltime, "
        "Flugstrecke, Zeitnull prüfen");
  }
  if (countSum > 0.0 && fluxSum < kTinyFluxShare * countSum) {
    warnings.push_back("gefitteter Fluss nur " + percent(fluxSum / countSum) +
                       " der Zählwerte der Fitkanäle");
  }
  const std::span<const double> thermal = spectrum.maxwellianFlux;
  if (thermal.size() > 2 && std::accumulate(thermal.begin(), thermal.end(), 0.0) > 0.0) {
    const auto peak = std::max_element(thermal.begin(), thermal.end());
    const auto index = peak - thermal.begin();
    if (peak == thermal.begin() || peak + 1 == thermal.end()) {
      warnings.push_back("Maximum des Flusses am Rand der Fitkanäle (Kanal " +
                         formatInteger(spectrum.firstFitted + index) + ")");
    }
  }
  return warnings;
}

std::vector<std::string> shortFileWarnings(std::span<const RunFileLength> files) {
  std::vector<std::string> warnings(files.size());
  std::vector<bool> judged(files.size(), false);
  for (std::size_t first = 0; first < files.size(); ++first) {
    if (judged[first]) {
      continue;
    }
    // The files of first's instrument, judged together.
    std::vector<std::size_t> group;
    std::vector<std::int32_t> known;
    for (std::size_t i = first; i < files.size(); ++i) {
      if (!judged[i] && files[i].instrument == files[first].instrument) {
        judged[i] = true;
        group.push_back(i);
        if (files[i].channels) {
          known.push_back(*files[i].channels);
        }
      }
    }
    if (known.size() < 2) {
      continue;
    }
    std::sort(known.begin(), known.end());
    const std::size_t middle = known.size() / 2;
    const double median = known.size() % 2 == 1
                              ? known[middle]
                              : 0.5 * (static_cast<double>(known[middle - 1]) + known[middle]);
    for (const std::size_t i : group) {
      if (files[i].channels && *files[i].channels < kShortFileShare * median) {
        warnings[i] = "Datei kürzer als die anderen des Laufs am selben Instrument (" +
                      formatInteger(*files[i].channels) + " Kanäle, Median " +
                      formatFixedTrimmed(median, 1) + "): abgeschnitten?";
      }
    }
  }
  return warnings;
}
