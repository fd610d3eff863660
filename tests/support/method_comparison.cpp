#include "support/method_comparison.h"

#include <cmath>
#include <fstream>
#include <optional>
#include <random>
#include <vector>

#include "fit/poisson/poisson_fit.h"
#include "fit/spectrum_file.h"
#include "workspace/number_format.h"
#include "workspace/workspace.h"

namespace {

constexpr std::int32_t kChannels = 1024;
constexpr std::int32_t kChannelZero = 62;  // the default chopper and dwell time
constexpr double kGridStartShare = 0.7;
constexpr double kGridStepShare = 0.003;
constexpr std::int32_t kGridSteps = 201;

std::optional<Recovery> likelihoodRecovery(const FileOutcome& outcome) {
  if (!outcome.poisson) {
    return std::nullopt;
  }
  const LikelihoodFit& fit = outcome.poisson->result;
  return Recovery{fit.temperature, fit.temperatureInterval.lower.value_or(fit.temperature),
                  fit.temperatureInterval.upper.value_or(fit.temperature)};
}

std::optional<Recovery> classicRecovery(const FileOutcome& outcome) {
  if (!outcome.classic || outcome.classic->minimum.place != MinimumPlace::Interior) {
    return std::nullopt;
  }
  const ChiSquareMinimum& minimum = outcome.classic->minimum;
  return Recovery{minimum.temperature,
                  minimum.lower.reached ? minimum.lower.temperature : minimum.temperature,
                  minimum.upper.reached ? minimum.upper.temperature : minimum.temperature};
}

std::string shortNumber(double value) {
  const int exponent = static_cast<int>(std::floor(std::log10(value)));
  const double mantissa = value / std::pow(10.0, exponent);
  return formatFixed(mantissa, 0) + "e" + formatInteger(exponent);
}

}  // namespace

MethodComparison compareMethods(const FitCondition& condition, int replicas, std::uint64_t seed,
                                const std::filesystem::path& scratch, bool withClassic) {
  const Workspace defaults;
  FitOptions likelihood;
  likelihood.method = FitMethod::Poisson;
  likelihood.backgroundShape = condition.backgroundShape;
  likelihood.timeOffsetFree = condition.timeOffsetFree;
  FitOptions classic;
  classic.method = FitMethod::Classic;
  const double temperature = condition.spectrum.temperature;
  classic.gridStart = static_cast<float>(kGridStartShare * temperature);
  classic.gridStep = static_cast<float>(kGridStepShare * temperature);
  classic.gridSteps = kGridSteps;

  const std::vector<double> expected = expectedCounts(condition.spectrum, kChannels, kChannelZero,
                                                      defaults.flightPath, defaults.dwellTime);
  std::mt19937_64 generator(seed);
  std::vector<std::optional<Recovery>> byLikelihood;
  std::vector<std::optional<Recovery>> byClassic;
  const std::string file = (scratch / "synthetisch.asc").string();
  for (int replica = 0; replica < replicas; ++replica) {
    const std::vector<float> counts = drawCounts(expected, generator);
    byLikelihood.push_back(likelihoodRecovery(fitPoisson(file, counts, likelihood)));
    if (withClassic) {
      std::ofstream(file, std::ios::binary) << spectrumFileText(counts);
      byClassic.push_back(classicRecovery(fitSpectrumFile(file, classic, 1)));
    }
  }
  return {summarisePulls(byLikelihood, temperature), summarisePulls(byClassic, temperature)};
}

std::vector<FitCondition> timeZeroAndSlopeConditions() {
  return {
      {{.temperature = 300.0, .neutrons = 1e5, .background = 40.0, .timeOffset = -2.0},
       BackgroundShape::Flat,
       true},
      {{.temperature = 300.0, .neutrons = 1e5, .background = 40.0, .timeOffset = 0.5},
       BackgroundShape::Flat,
       true},
      {{.temperature = 450.0, .neutrons = 3e4, .background = 20.0, .timeOffset = 3.0},
       BackgroundShape::Flat,
       true},
      {{.temperature = 300.0, .neutrons = 1e5, .background = 100.0, .slopeShare = -0.25},
       BackgroundShape::Linear,
       false},
  };
}

std::string describeCondition(const FitCondition& condition) {
  const SyntheticSpectrum& s = condition.spectrum;
  std::string text = shortNumber(s.neutrons) + " n, " + formatFixed(s.background, 0) + " bg, " +
                     formatFixed(s.temperature, 0) + " K";
  if (s.timeOffset != 0.0 || condition.timeOffsetFree) {
    text += ", t0 " + formatFixed(s.timeOffset, 1) + (condition.timeOffsetFree ? " frei" : "");
  }
  if (s.slopeShare != 0.0 || condition.backgroundShape == BackgroundShape::Linear) {
    text += ", Steigung " + formatFixed(100.0 * s.slopeShare, 0) + " %" +
            (condition.backgroundShape == BackgroundShape::Linear ? " linear" : "");
  }
  return text;
}
