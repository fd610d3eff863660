// Campaigns of drawn runs with a known truth, fitted jointly: how the shared
// parameters and every run's temperature come back (bias, pull width,
// coverage), how the joint temperature of repeated runs compares with the
// fit of their summed spectrum, how often the sharing test rejects
// consistent campaigns and how often it finds a run whose cut-off lies
// elsewhere; then the time of a joint fit against the separate fits of its
// runs for growing campaigns. A measurement; fails only if a fit fails to
// run.
// Usage: joint_campaign_study [campaigns per row, default 100] [largest campaign, default 100]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "likelihood/fit/joint_fit.h"
#include "support/beam_replicas.h"

namespace {

constexpr int kDefaultCampaigns = 100;
constexpr std::size_t kDefaultLargestCampaign = 100;
constexpr std::uint64_t kSeed = 2612;
constexpr double kNeutrons = 1e5;
constexpr double kBackground = 5.0;
constexpr double kTemperature = 300.0;
// A flight path of 1 m, where an epithermal cut-off spans channels.
constexpr ChannelTiming kLongFlightPath{.flightPath = 1.0, .dwellTime = 2.5e-6};
constexpr EpithermalShape kModeratorShape{.alpha = 0.05, .cutoff = 0.9, .cutoffWidth = 0.1};
constexpr double kEpithermalShare = 0.1;
// The odd run of the test's power: its cut-off lies elsewhere.
constexpr double kOddCutoff = 1.2;
constexpr double kRejection = 0.01;

struct Run {
  BeamTruth truth;
  std::vector<double> counts;
};

// Runs of campaign number campaign: temperatures[r] for run r, with time
// zero offset channels late and, where shape is given, an epithermal part.
std::vector<Run> drawCampaign(const std::vector<double>& temperatures, std::uint64_t campaign,
                              double neutrons, double offset,
                              const std::optional<EpithermalShape>& shape,
                              const ChannelTiming& timing) {
  std::vector<Run> runs;
  for (std::size_t r = 0; r < temperatures.size(); ++r) {
    BeamTruth truth = maxwellianBeam({{temperatures[r], neutrons}}, kBackground);
    truth.timing = timing;
    truth.values[kTimeOffset] = offset;
    if (shape) {
      truth = withEpithermalPart(truth, kEpithermalShare, *shape);
    }
    std::vector<double> counts =
        poissonCounts(expectedBeamCounts(truth), kSeed + 1000 * campaign + r);
    runs.push_back({std::move(truth), std::move(counts)});
  }
  return runs;
}

std::vector<JointSpectrum> spectraOf(const std::vector<Run>& runs,
                                     const LikelihoodSettings& settings) {
  std::vector<JointSpectrum> spectra;
  for (const Run& run : runs) {
    spectra.push_back({{run.counts, run.truth.timing}, settings});
  }
  return spectra;
}

std::optional<Recovery> recoveryOf(const SharedEstimate& estimate) {
  if (!estimate.interval.lower || !estimate.interval.upper) {
    return std::nullopt;
  }
  return Recovery{estimate.value, *estimate.interval.lower, *estimate.interval.upper};
}

// The value with +- sigma taken as its interval, where there is a sigma.
std::optional<Recovery> sigmaRecovery(double value, double sigma) {
  if (!(sigma > 0.0)) {
    return std::nullopt;
  }
  return Recovery{value, value - sigma, value + sigma};
}

std::string pullText(const PullSummary& pulls) {
  return "Abweichung " + formatFixed(100.0 * pulls.relativeBias, 2) + " %, mittlerer Zug " +
         formatFixed(pulls.meanPull, 2) + ", Zugbreite " + formatFixed(pulls.pullWidth, 2) +
         ", 1σ-Überdeckung " + formatFixed(100.0 * pulls.coverage, 1) + " %, mit Intervall " +
         formatInteger(static_cast<std::int64_t>(pulls.fits));
}

// What the campaigns of one row found.
struct RowFindings {
  std::vector<std::optional<Recovery>> shared;  // of the parameter looked at
  std::vector<double> probabilities;            // of the sharing test
  std::size_t failures = 0;
  std::size_t oddNamed = 0;  // the largest contributor was the odd run
};

void recordTest(RowFindings& row, const JointFit& joint, std::optional<std::size_t> oddRun) {
  if (!joint.test) {
    ++row.failures;
    return;
  }
  row.probabilities.push_back(joint.test->probability);
  row.oddNamed += oddRun && joint.test->largestContributor == *oddRun ? 1 : 0;
}

std::string testText(const RowFindings& row) {
  return "Test p < 0.01: " + formatFixed(100.0 * shareBelow(row.probabilities, kRejection), 1) +
         " % von " + formatInteger(static_cast<std::int64_t>(row.probabilities.size()));
}

// A shared temperature over four repeated runs against the fit of their sum.
bool sharedTemperature(int campaigns) {
  RowFindings row;
  double largestDistance = 0.0;
  double largestSigmaRatio = 0.0;
  const std::vector<SharedParameter> shared{SharedParameter::Temperature};
  for (int c = 0; c < campaigns; ++c) {
    const std::vector<Run> runs =
        drawCampaign(std::vector<double>(4, kTemperature), static_cast<std::uint64_t>(c), kNeutrons,
                     0.0, std::nullopt, BeamTruth{}.timing);
    std::vector<double> summed(runs.front().counts.size(), 0.0);
    for (const Run& run : runs) {
      for (std::size_t k = 0; k < summed.size(); ++k) {
        summed[k] += run.counts[k];
      }
    }
    const JointFit joint = fitJointly(spectraOf(runs, {}), shared);
    const LikelihoodFit ofSum = fitThermalSpectrum({summed, BeamTruth{}.timing}, {});
    if (joint.status != LikelihoodStatus::Ok || ofSum.status != LikelihoodStatus::Ok) {
      ++row.failures;
      continue;
    }
    const double sigma = ofSum.sigma[kLogTemperature];
    largestDistance =
        std::max(largestDistance, std::abs(joint.shared.front().value - ofSum.temperature) / sigma);
    largestSigmaRatio =
        std::max(largestSigmaRatio, std::abs(joint.shared.front().sigma / sigma - 1.0));
    row.shared.push_back(recoveryOf(joint.shared.front()));
    recordTest(row, joint, std::nullopt);
  }
  report("  4 gleiche Läufe, 300 K, 1e5 n, 0.3 m: T gemeinsam: " +
         pullText(summarisePulls(row.shared, kTemperature)) + "; größter Abstand zur Summe " +
         formatFixed(largestDistance, 4) + " σ, σ weicht höchstens " +
         formatFixed(100.0 * largestSigmaRatio, 2) + " % ab; " + testText(row) + ", Fehlschläge " +
         formatInteger(static_cast<std::int64_t>(row.failures)));
  return row.failures == 0;
}

// A shared epithermal shape over six runs of neutrons each at three
// temperatures; with oddCutoff, the third run's cut-off lies there instead.
bool sharedShape(int campaigns, double neutrons, std::optional<double> oddCutoff) {
  RowFindings row;
  std::vector<std::optional<Recovery>> alphas;
  std::vector<std::optional<Recovery>> runTemperatures;  // relative to their truth, as 300 K
  int withheld = 0;  // shapes whose verdict withholds lambda1's sigma
  const std::vector<double> temperatures{250.0, 300.0, 350.0, 300.0, 250.0, 350.0};
  const std::vector<SharedParameter> shared{SharedParameter::EpithermalShape};
  const LikelihoodSettings settings{.composition = {.components = 1, .epithermal = true}};
  constexpr std::size_t kOddRun = 2;
  for (int c = 0; c < campaigns; ++c) {
    std::vector<Run> runs = drawCampaign(temperatures, static_cast<std::uint64_t>(c), neutrons, 0.0,
                                         kModeratorShape, kLongFlightPath);
    if (oddCutoff) {
      EpithermalShape odd = kModeratorShape;
      odd.cutoff = *oddCutoff;
      runs[kOddRun] = drawCampaign({temperatures[kOddRun]}, 7919 + static_cast<std::uint64_t>(c),
                                   neutrons, 0.0, odd, kLongFlightPath)
                          .front();
    }
    const JointFit joint = fitJointly(spectraOf(runs, settings), shared);
    if (joint.status != LikelihoodStatus::Ok) {
      ++row.failures;
      continue;
    }
    recordTest(row, joint, oddCutoff ? std::optional(kOddRun) : std::nullopt);
    if (oddCutoff) {
      continue;
    }
    // The shape's sigma and interval count only where the verdict lets them.
    const bool honest = joint.shared[1].verdict == SharedVerdict::Honest;
    withheld += honest ? 0 : 1;
    row.shared.push_back(honest ? recoveryOf(joint.shared[1]) : std::nullopt);
    alphas.push_back(joint.shared[0].verdict == SharedVerdict::Honest
                         ? sigmaRecovery(joint.shared[0].value, joint.shared[0].sigma)
                         : std::nullopt);
    // Each run's T by its sigma from the joint covariance, scaled to 300 K.
    for (std::size_t r = 0; r < runs.size(); ++r) {
      const std::size_t index = joint.spectrumParameters[r][kLogTemperature];
      const auto position = static_cast<std::size_t>(
          std::find(joint.covariance.parameters.begin(), joint.covariance.parameters.end(), index) -
          joint.covariance.parameters.begin());
      const std::size_t size = joint.covariance.parameters.size();
      const double scale = kTemperature / temperatures[r];
      const double temperature = std::exp(joint.minimum.values[index]);
      const double sigma = joint.covariance.matrix.empty()
                               ? 0.0
                               : std::sqrt(joint.covariance.matrix[position * size + position]);
      runTemperatures.push_back(sigmaRecovery(scale * temperature, scale * sigma));
    }
  }
  std::string line = "  6 Läufe, 250-350 K, " + formatScientific(neutrons, 0, false) +
                     " n, 10 % epithermal (0.05, 0.9, 0.1), 1 m";
  if (oddCutoff) {
    line += ", Lauf 3 mit lambda1 " + formatFixed(*oddCutoff, 1) + ": " + testText(row) +
            ", Lauf 3 als größter Beitrag " +
            formatInteger(static_cast<std::int64_t>(row.oddNamed));
  } else {
    line += ": lambda1 gemeinsam: ohne σ (zweites Tal, Rand) " + formatInteger(withheld) +
            ", sonst " + pullText(summarisePulls(row.shared, kModeratorShape.cutoff)) +
            "; alpha (±σ): " + pullText(summarisePulls(alphas, kModeratorShape.alpha)) +
            "; T jedes Laufs (±σ): " + pullText(summarisePulls(runTemperatures, kTemperature)) +
            "; " + testText(row);
  }
  report(line + ", Fehlschläge " + formatInteger(static_cast<std::int64_t>(row.failures)));
  return row.failures == 0;
}

// A shared time offset of 1.5 channels over four runs at four temperatures.
bool sharedOffset(int campaigns) {
  RowFindings row;
  constexpr double kOffset = 1.5;
  const std::vector<SharedParameter> shared{SharedParameter::TimeOffset};
  for (int c = 0; c < campaigns; ++c) {
    const std::vector<Run> runs =
        drawCampaign({250.0, 300.0, 350.0, 400.0}, static_cast<std::uint64_t>(c), kNeutrons,
                     kOffset, std::nullopt, BeamTruth{}.timing);
    const JointFit joint = fitJointly(spectraOf(runs, {.timeOffsetFree = true}), shared);
    if (joint.status != LikelihoodStatus::Ok) {
      ++row.failures;
      continue;
    }
    row.shared.push_back(recoveryOf(joint.shared.front()));
    recordTest(row, joint, std::nullopt);
  }
  report("  4 Läufe, 250-400 K, 1e5 n, t0 1.5 Kanäle spät: t0 gemeinsam: " +
         pullText(summarisePulls(row.shared, kOffset)) + "; " + testText(row) + ", Fehlschläge " +
         formatInteger(static_cast<std::int64_t>(row.failures)));
  return row.failures == 0;
}

double secondsOf(auto&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// 5, 20 and 100 files, as far as largest, and largest.
std::vector<std::size_t> campaignSizes(std::size_t largest) {
  std::vector<std::size_t> sizes;
  for (const std::size_t files : {5, 20, 100}) {
    if (files < largest) {
      sizes.push_back(files);
    }
  }
  sizes.push_back(largest);
  return sizes;
}

// A joint fit of files runs against their separate fits, as the tool runs
// them (each described).
bool speed(std::size_t largest) {
  bool ran = true;
  const struct {
    std::string label;
    std::vector<SharedParameter> shared;
    LikelihoodSettings settings;
    std::optional<EpithermalShape> shape;
  } rows[] = {
      {"T gemeinsam", {SharedParameter::Temperature}, {}, std::nullopt},
      {"Form gemeinsam",
       {SharedParameter::EpithermalShape},
       {.composition = {.components = 1, .epithermal = true}},
       kModeratorShape},
  };
  for (const auto& row : rows) {
    for (const std::size_t files : campaignSizes(largest)) {
      const std::vector<Run> runs =
          drawCampaign(std::vector<double>(files, kTemperature), 99, kNeutrons, 0.0, row.shape,
                       row.shape ? kLongFlightPath : BeamTruth{}.timing);
      const std::vector<JointSpectrum> spectra = spectraOf(runs, row.settings);
      const double separate = secondsOf([&] {
        for (const JointSpectrum& spectrum : spectra) {
          ran = ran &&
                fitThermalSpectrum(spectrum.data, spectrum.settings).status == LikelihoodStatus::Ok;
        }
      });
      JointFit joint;
      const double together = secondsOf([&] { joint = fitJointly(spectra, row.shared); });
      ran = ran && joint.status == LikelihoodStatus::Ok;
      report("  " + row.label + ", " + formatInteger(static_cast<std::int64_t>(files)) +
             " Dateien: getrennt " + formatFixed(separate, 2) + " s, gemeinsam " +
             formatFixed(together, 2) + " s (" + formatFixed(together / separate, 2) +
             "x), je Datei " + formatFixed(1e3 * together / static_cast<double>(files), 1) + " ms");
      if (row.shape && files >= 20) {
        break;  // a free shape's joint fit of more files is a matter of minutes
      }
    }
  }
  return ran;
}

}  // namespace

int main(int argc, char** argv) {
  const int campaigns = argc > 1 ? std::atoi(argv[1]) : kDefaultCampaigns;
  const std::size_t largest =
      argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : kDefaultLargestCampaign;
  if (campaigns < 2 || largest < 5) {
    report("usage: joint_campaign_study [campaigns per row, at least 2] [largest campaign, >= 5]");
    return 1;
  }
  report("Gemeinsame Fits, " + formatInteger(campaigns) + " Kampagnen je Zeile, seed " +
         formatInteger(static_cast<std::int64_t>(kSeed)));
  bool ran = sharedTemperature(campaigns);
  for (const double neutrons : {kNeutrons, 10.0 * kNeutrons}) {
    ran = sharedShape(campaigns, neutrons, std::nullopt) && ran;
    ran = sharedShape(campaigns, neutrons, kOddCutoff) && ran;
  }
  ran = sharedOffset(campaigns) && ran;
  report("Zeit:");
  ran = speed(largest) && ran;
  return ran ? 0 : 1;
}
