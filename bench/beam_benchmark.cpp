// The likelihood fit of the beam models on one 962-channel spectrum (a
// quarter of 1e5 neutrons in an 80 K component beside 300 K, 10 background
// counts per channel), per model as a ratio against the one-component fit of
// the same spectrum, which must not have slowed down; the epithermal term on
// a spectrum of 300 K with 5 % of its counts epithermal (1e5 neutrons, a
// moderator's shape), and on one with ten times the neutrons whose shape the
// counts determine, and a polyethylene moderator's strong one behind 1 m.
// Fastest of many runs:
// the machine is shared. Fails only if a fit fails.
//
// With an argument, only the lines whose label holds it run (the one-component
// fit always, every ratio's reference): `beam_benchmark opening` times the
// opening against it, and under `valgrind --tool=callgrind` the instructions
// of the opening's fits are what that run counts beyond `beam_benchmark none`.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "likelihood/fit/model_choice.h"
#include "support/beam_replicas.h"

namespace {

constexpr int kRuns = 31;

}  // namespace

int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  const auto selected = [&only](const std::string& label) {
    return only.empty() || label.find(only) != std::string::npos;
  };
  const BeamTruth truth = maxwellianBeam({{300.0, 7.5e4}, {80.0, 2.5e4}}, 10.0);
  std::mt19937_64 generator(2026);
  // Poisson counts of a truth's expected counts, the next from the generator.
  const auto drawn = [&generator](const BeamTruth& beam) {
    return poissonCounts(expectedBeamCounts(beam), generator);
  };
  const std::vector<double> counts = drawn(truth);
  const SpectrumData data{counts, truth.timing};
  bool allFitted = true;
  const auto timed = [&](const LikelihoodSettings& settings) {
    return fastestRun(kRuns, [&] {
      allFitted = fitThermalSpectrum(data, settings).status == LikelihoodStatus::Ok && allFitted;
    });
  };
  const double one = timed({});
  report(
      "962 channels, 300 K and 80 K (25 %), 1e5 neutrons, 10 background per channel; one fit "
      "on one core, fastest of " +
      formatInteger(kRuns) + " runs:");
  report("  one component: " + formatFixed(one * 1e3, 2) + " ms (target 2 ms)");
  const struct {
    std::string label;
    LikelihoodSettings settings;
    double targetMilliseconds;
  } models[] = {
      {"two components", {.composition = {.components = 2}}, 20.0},
      {"three components", {.composition = {.components = 3}}, 50.0},
      {"two components, t0 free, linear background",
       {.composition = {.components = 2},
        .backgroundShape = BackgroundShape::Linear,
        .timeOffsetFree = true},
       20.0},
  };
  for (const auto& model : models) {
    if (!selected(model.label)) {
      continue;
    }
    const double seconds = timed(model.settings);
    report("  " + model.label + ": " + formatFixed(seconds * 1e3, 2) + " ms, " +
           formatFixed(seconds / one, 1) + " x one component (target " +
           formatFixed(model.targetMilliseconds, 0) + " ms)");
  }
  // The detector's efficiency and the chopper's opening, against the same
  // model without them on the same counts.
  const struct {
    std::string label;
    DetectorResponse response;
  } responses[] = {
      {"E = 0.1", {.referenceEfficiency = 0.1}},
      {"1/v", {.thin = true}},
      {"opening of 5 channels", {.openingTime = 5.0 * truth.timing.dwellTime}},
  };
  for (const auto& response : responses) {
    if (!selected(response.label)) {
      continue;
    }
    const SpectrumData seen{counts, truth.timing, response.response};
    const double seconds = fastestRun(kRuns, [&] {
      allFitted = fitThermalSpectrum(seen, {}).status == LikelihoodStatus::Ok && allFitted;
    });
    report("  one component, " + response.label + ": " + formatFixed(seconds * 1e3, 2) + " ms, " +
           formatFixed(seconds / one, 1) + " x without (target 2 x)");
  }
  // The epithermal term, against the one-component fit of its own spectrum.
  constexpr EpithermalShape kModeratorShape{.alpha = 0.05, .cutoff = 0.9, .cutoffWidth = 0.1};
  constexpr double kEpithermalShare = 0.05;
  const BeamTruth moderator =
      withEpithermalPart(maxwellianBeam({{300.0, 1e5}}, 10.0), kEpithermalShare, kModeratorShape);
  const std::vector<double> epithermalCounts = drawn(moderator);
  const SpectrumData epithermalData{epithermalCounts, moderator.timing};
  const auto timedEpithermal = [&](const LikelihoodSettings& settings) {
    return fastestRun(kRuns, [&] {
      allFitted =
          fitThermalSpectrum(epithermalData, settings).status == LikelihoodStatus::Ok && allFitted;
    });
  };
  const struct {
    std::string label;
    LikelihoodSettings settings;
  } epithermalModels[] = {
      {"epithermal term free", {.composition = moderator.composition}},
      {"epithermal shape held",
       {.composition = moderator.composition, .epithermalShape = kModeratorShape}},
  };
  if (selected(epithermalModels[0].label) || selected(epithermalModels[1].label)) {
    const double plain = timedEpithermal({});
    report("  300 K with 5 % epithermal, one component: " + formatFixed(plain * 1e3, 2) + " ms");
    for (const auto& model : epithermalModels) {
      if (!selected(model.label)) {
        continue;
      }
      const double seconds = timedEpithermal(model.settings);
      report("  one component, " + model.label + ": " + formatFixed(seconds * 1e3, 2) + " ms, " +
             formatFixed(seconds / plain, 1) + " x one component (target 50 ms)");
    }
  }
  // With ten times the neutrons the counts can fix the shape: then every
  // interval's probes restart from each starting cut-off. The first spectrum
  // drawn whose shape is determined.
  if (selected("1e6 neutrons, epithermal term free")) {
    const BeamTruth brighter =
        withEpithermalPart(maxwellianBeam({{300.0, 1e6}}, 10.0), kEpithermalShare, kModeratorShape);
    const LikelihoodSettings freeShape{.composition = brighter.composition};
    std::vector<double> brighterCounts;
    for (int draw = 0; draw < 20; ++draw) {
      brighterCounts = drawn(brighter);
      if (fitThermalSpectrum({brighterCounts, brighter.timing}, freeShape)
              .epithermal.shapeDetermined) {
        break;
      }
    }
    const SpectrumData brighterData{brighterCounts, brighter.timing};
    bool determined = false;
    const double brighterPlain = fastestRun(kRuns, [&] {
      allFitted = fitThermalSpectrum(brighterData, {}).status == LikelihoodStatus::Ok && allFitted;
    });
    const double brighterFree = fastestRun(kRuns, [&] {
      const LikelihoodFit fit = fitThermalSpectrum(brighterData, freeShape);
      allFitted = fit.status == LikelihoodStatus::Ok && allFitted;
      determined = fit.epithermal.shapeDetermined;
    });
    report("  1e6 neutrons, epithermal term free, shape " +
           std::string(determined ? "determined" : "not determined") + ": " +
           formatFixed(brighterFree * 1e3, 2) + " ms, " +
           formatFixed(brighterFree / brighterPlain, 1) + " x one component (" +
           formatFixed(brighterPlain * 1e3, 2) + " ms; target 50 ms)");
  }
  // A polyethylene moderator's beam at 1 m, fitted from the third channel:
  // 1e6 neutrons at 380 K, half the counts epithermal (cut off at 0.7
  // Angstrom). The Maxwellian alone runs off the search range here, so the
  // ratio is against its time whatever it ends with.
  if (selected("polyethylene moderator, epithermal term free")) {
    BeamTruth polyethylene = maxwellianBeam({{380.0, 1e6}}, 10.0);
    polyethylene.timing.flightPath = 1.0;
    polyethylene.timing.channelShift = 2.0;
    polyethylene.channels -= 2;
    polyethylene = withEpithermalPart(
        polyethylene, 0.5, EpithermalShape{.alpha = 0.1, .cutoff = 0.7, .cutoffWidth = 0.1});
    const std::vector<double> polyethyleneCounts = drawn(polyethylene);
    const SpectrumData polyethyleneData{polyethyleneCounts, polyethylene.timing};
    const double alone =
        fastestRun(kRuns, [&] { static_cast<void>(fitThermalSpectrum(polyethyleneData, {})); });
    bool determined = false;
    const double free = fastestRun(5, [&] {
      const LikelihoodFit fit =
          fitThermalSpectrum(polyethyleneData, {.composition = polyethylene.composition});
      allFitted = fit.status == LikelihoodStatus::Ok && allFitted;
      determined = fit.epithermal.shapeDetermined;
    });
    report("  polyethylene moderator, epithermal term free, shape " +
           std::string(determined ? "determined" : "not determined") + ": " +
           formatFixed(free * 1e3, 2) + " ms, " + formatFixed(free / alone, 1) +
           " x one component (" + formatFixed(alone * 1e3, 2) + " ms)");
  }
  if (selected("--model-choice over 1 to 3 components")) {
    const double choice = fastestRun(5, [&] {
      allFitted =
          chooseModel(data, {.composition = {.components = 3}}).chosen.has_value() && allFitted;
    });
    report("  --model-choice over 1 to 3 components: " + formatFixed(choice * 1e3, 2) + " ms");
  }
  return allFitted ? 0 : 1;
}
