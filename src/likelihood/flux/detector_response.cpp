#include "likelihood/flux/detector_response.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "likelihood/flux/legendre_rule.h"
#include "likelihood/flux/opening_flux.h"
#include "thermal/thermal_model.h"

namespace {

// Over a channel, for the flux-weighted mean of epsilon: epsilon changes
// little within a channel, and 4 points hold the table of
// tests/likelihood/detector_response_test.cpp to 1e-7 (a fit pays one
// exponential per point and channel at every temperature).
constexpr std::size_t kNodeCount = 4;
const LegendreRule<kNodeCount> kChannelRule = legendreRule<kNodeCount>();
const std::array<double, kNodeCount>& kNodes = kChannelRule.nodes;
const std::array<double, kNodeCount>& kWeights = kChannelRule.weights;
// Over either half of the opening's triangle, for the start times.
constexpr std::size_t kStartCount = 8;
const LegendreRule<kStartCount> kStartRule = legendreRule<kStartCount>();

// d (lambda / lambda_ref) / d t.
double referenceRatioRate(double flightPath) {
  return wavelengthPerSecond(flightPath) / kReferenceWavelength;
}

// What epsilon needs of the response, worked out once per spectrum rather
// than at every node: ln(1 - E) is a logarithm per node otherwise.
struct EfficiencyLaw {
  double ratioRate;  // d (lambda / lambda_ref) / d t
  bool thin;         // epsilon = lambda / lambda_ref
  bool complete;     // epsilon = 1
  double logMiss;    // ln(1 - E) < 0 where neither
};

EfficiencyLaw efficiencyLaw(const DetectorResponse& response, double ratioRate) {
  const bool complete = !response.thin && response.referenceEfficiency >= 1.0;
  return {ratioRate, response.thin, complete,
          response.thin || complete ? 0.0 : std::log1p(-response.referenceEfficiency)};
}

// epsilon at flight time t.
double efficiencyAt(const EfficiencyLaw& law, double t) {
  const double ratio = law.ratioRate * t;
  if (law.thin) {
    return ratio;
  }
  if (law.complete) {
    return 1.0;
  }
  return -std::expm1(ratio * law.logMiss);
}

// d epsilon / d t at flight time t, apart from the value: only fits with
// derivatives pay for its exponential.
double efficiencyRateAt(const EfficiencyLaw& law, double t) {
  if (law.thin) {
    return law.ratioRate;
  }
  if (law.complete) {
    return 0.0;
  }
  return -law.logMiss * law.ratioRate * std::exp(law.ratioRate * t * law.logMiss);
}

// epsilon as the opening's moment series takes it.
CountingLaw countingLaw(const DetectorResponse& response, double flightPath) {
  const EfficiencyLaw law = efficiencyLaw(response, referenceRatioRate(flightPath));
  if (law.thin) {
    return {.linearRate = law.ratioRate};
  }
  return {.missRate = law.complete ? 0.0 : law.ratioRate * law.logMiss};
}

// The offset and the opening's start times each keep a set of nodes; more
// sets than that mean the offset itself moves, and the old ones are not met
// again.
constexpr std::size_t kMostNodeSets = 4 * kStartCount + 1;

// The ends of channel k's window at lag (channels), seconds: its nodes lie
// between start and late; none where late is not after time zero.
struct ChannelWindow {
  double early, late, start;
};

ChannelWindow channelWindow(std::size_t k, double lag, double dwell) {
  const double early = (static_cast<double>(k) + 0.5 - lag) * dwell;
  const double late = early + dwell;
  return {early, late, early > 0.0 ? early : 0.0};
}

EfficiencyNodes::Set makeNodeSet(double timeOffset, ChannelTiming timing,
                                 const DetectorResponse& response, std::size_t channels) {
  const EfficiencyLaw law = efficiencyLaw(response, referenceRatioRate(timing.flightPath));
  const double lag = timeOffset - timing.channelShift;  // a shift is a later time zero undone
  const std::size_t size = channels * kNodeCount;
  EfficiencyNodes::Set set{timeOffset, std::vector<double>(size), std::vector<double>(size),
                           std::vector<double>(size), std::vector<double>(size)};
  for (std::size_t k = 0; k < channels; ++k) {
    const ChannelWindow window = channelWindow(k, lag, timing.dwellTime);
    if (!(window.late > 0.0)) {
      continue;
    }
    for (std::size_t i = 0; i < kNodeCount; ++i) {
      const std::size_t j = k * kNodeCount + i;
      const double t = window.start + 0.5 * (kNodes[i] + 1.0) * (window.late - window.start);
      set.times[j] = t;
      set.logPower[j] = -5.0 * std::log(t);
      set.efficiency[j] = efficiencyAt(law, t);
      set.rate[j] = efficiencyRateAt(law, t);
    }
  }
  return set;
}

// Multiplies each channel's flux fraction F (and its derivatives by ln T
// and by the offset, where given) by the flux-weighted mean of epsilon over
// the channel at the offset of nodes: the counted share is F times this
// mean. Channel by channel, so that nothing is stored between.
void applyMeanEfficiencies(double timeScale, ChannelTiming timing,
                           const EfficiencyNodes::Set& nodes, std::span<double> fractions,
                           std::span<double> perLogTemperature, std::span<double> perTimeOffset) {
  const double dwell = timing.dwellTime;
  const bool withDerivatives = !perLogTemperature.empty();
  const double lag = nodes.timeOffset - timing.channelShift;
  for (std::size_t k = 0; k < fractions.size(); ++k) {
    const ChannelWindow window = channelWindow(k, lag, dwell);
    if (!(window.late > 0.0)) {  // wholly before time zero: nothing arrives
      fractions[k] = 0.0;
      if (withDerivatives) {
        perLogTemperature[k] = 0.0;
        perTimeOffset[k] = 0.0;
      }
      continue;
    }
    const std::size_t first = k * kNodeCount;
    // The flux density t^-5 exp(-a / t^2) at the nodes, relative to its
    // largest there, so that no node underflows alone.
    std::array<double, kNodeCount> logDensity{};
    double largest = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < kNodeCount; ++i) {
      const double t = nodes.times[first + i];
      logDensity[i] = nodes.logPower[first + i] - timeScale / (t * t);
      largest = std::max(largest, logDensity[i]);
    }
    double weightSum = 0.0, sum = 0.0;
    double weightPerT = 0.0, sumPerT = 0.0, weightPerOffset = 0.0, sumPerOffset = 0.0;
    for (std::size_t i = 0; i < kNodeCount; ++i) {
      const double t = nodes.times[first + i];
      const double weight = kWeights[i] * std::exp(logDensity[i] - largest);
      const double efficiency = nodes.efficiency[first + i];
      weightSum += weight;
      sum += weight * efficiency;
      if (withDerivatives) {
        const double u = timeScale / (t * t);
        // d ln density / d ln T = u; the nodes move with the offset (a
        // channel reaching before time zero keeps its start there).
        const double nodeRate = window.early > 0.0 ? -dwell : -0.5 * (kNodes[i] + 1.0) * dwell;
        const double logRate = (2.0 * u - 5.0) / t * nodeRate;
        weightPerT += weight * u;
        sumPerT += weight * u * efficiency;
        weightPerOffset += weight * logRate;
        sumPerOffset += weight * (logRate * efficiency + nodes.rate[first + i] * nodeRate);
      }
    }
    const double mean = weightSum > 0.0 ? sum / weightSum : 0.0;
    if (withDerivatives) {
      const double meanPerT = weightSum > 0.0 ? (sumPerT - mean * weightPerT) / weightSum : 0.0;
      const double meanPerOffset =
          weightSum > 0.0 ? (sumPerOffset - mean * weightPerOffset) / weightSum : 0.0;
      perLogTemperature[k] = perLogTemperature[k] * mean + fractions[k] * meanPerT;
      perTimeOffset[k] = perTimeOffset[k] * mean + fractions[k] * meanPerOffset;
    }
    fractions[k] *= mean;
  }
}

// The counted fractions at one offset, without the opening, of the leading
// channels of a spectrum of spectrumChannels: its node set serves them all.
void countedAtOffset(double temperature, double timeOffset, ChannelTiming timing,
                     const DetectorResponse& response, EfficiencyNodes& nodes,
                     std::size_t spectrumChannels, std::span<double> fractions,
                     std::span<double> perLogTemperature, std::span<double> perTimeOffset) {
  channelFluxFractions(temperature, timeOffset, timing, fractions, perLogTemperature,
                       perTimeOffset);
  if (!response.thin && response.referenceEfficiency >= 1.0) {
    return;
  }
  applyMeanEfficiencies(maxwellianTimeScale(temperature, timing.flightPath), timing,
                        nodes.at(timeOffset, timing, response, spectrumChannels), fractions,
                        perLogTemperature, perTimeOffset);
}

// Writes over the counted shares of channels 1 .. leading (and their
// derivatives where the spans are not empty) their averages over the
// opening's start times; see channelDetectedFractions.
void addOpenedLeadingChannels(double temperature, double timeOffset, ChannelTiming timing,
                              const DetectorResponse& response, EfficiencyNodes& nodes,
                              std::span<double> opened, std::span<double> openedPerT,
                              std::span<double> openedPerOffset) {
  const std::size_t leading = opened.size();
  const bool withDerivatives = !openedPerT.empty();
  std::fill(opened.begin(), opened.end(), 0.0);
  std::fill(openedPerT.begin(), openedPerT.end(), 0.0);
  std::fill(openedPerOffset.begin(), openedPerOffset.end(), 0.0);
  const double reach = response.openingTime / timing.dwellTime;  // channels
  const auto wholePieces = static_cast<std::size_t>(std::floor(reach));
  const double rest = reach - static_cast<double>(wholePieces);
  // The triangle's density over a half, per channel of start time.
  const auto density = [reach](double distance) { return (1.0 - distance / reach) / reach; };
  const std::size_t widest = leading + (wholePieces > 0 ? wholePieces - 1 : 0);
  std::vector<double> at(widest), atPerT(withDerivatives ? widest : 0),
      atPerOffset(withDerivatives ? widest : 0);
  // The shares of the first channels at offset.
  const auto pass = [&](double offset, std::size_t channels) {
    countedAtOffset(
        temperature, offset, timing, response, nodes, channels,
        std::span<double>(at).first(channels),
        withDerivatives ? std::span<double>(atPerT).first(channels) : std::span<double>(),
        withDerivatives ? std::span<double>(atPerOffset).first(channels) : std::span<double>());
  };
  const auto add = [&](std::size_t k, std::size_t index, double weight) {
    opened[k] += weight * at[index];
    if (withDerivatives) {
      openedPerT[k] += weight * atPerT[index];
      openedPerOffset[k] += weight * atPerOffset[index];
    }
  };
  for (const double side : {-1.0, 1.0}) {
    for (std::size_t i = 0; i < kStartCount; ++i) {
      const double node = 0.5 * (kStartRule.nodes[i] + 1.0);  // 0 .. 1 across a piece
      const double nodeWeight = 0.5 * kStartRule.weights[i];
      if (wholePieces > 0) {
        // Piece j moves channel k's window onto that of channel k - side j
        // at the first piece's node. On the late side the pass begins
        // wholePieces - 1 channels before channel 1, so that every channel
        // a piece moves onto is one of it.
        const std::size_t before = side > 0.0 ? wholePieces - 1 : 0;
        pass(timeOffset + side * node + static_cast<double>(before), widest);
        for (std::size_t k = 0; k < leading; ++k) {
          for (std::size_t j = 0; j < wholePieces; ++j) {
            add(k, side > 0.0 ? k + before - j : k + j,
                nodeWeight * density(static_cast<double>(j) + node));
          }
        }
      }
      if (rest > 0.0) {
        const double distance = static_cast<double>(wholePieces) + rest * node;
        pass(timeOffset + side * distance, leading);
        for (std::size_t k = 0; k < leading; ++k) {
          add(k, k, rest * nodeWeight * density(distance));
        }
      }
    }
  }
}

}  // namespace

double wavelengthPerSecond(double flightPath) {
  return kPlanck / (kNeutronMass * flightPath * kMetresPerAngstrom);
}

double detectionProbabilityAt(const DetectorResponse& response, double wavelength) {
  return efficiencyAt(efficiencyLaw(response, 1.0 / kReferenceWavelength), wavelength);
}

double detectionProbability(const DetectorResponse& response, double flightPath, double t) {
  return efficiencyAt(efficiencyLaw(response, referenceRatioRate(flightPath)), t);
}

const EfficiencyNodes::Set& EfficiencyNodes::at(double timeOffset, ChannelTiming timing,
                                                const DetectorResponse& response,
                                                std::size_t channels) {
  for (const Set& set : sets_) {
    if (set.timeOffset == timeOffset && set.times.size() >= channels * kNodeCount) {
      return set;
    }
  }
  if (sets_.size() >= kMostNodeSets) {
    sets_.clear();
  }
  sets_.push_back(makeNodeSet(timeOffset, timing, response, channels));
  return sets_.back();
}

void channelDetectedFractions(double temperature, double timeOffset, ChannelTiming timing,
                              const DetectorResponse& response, std::span<double> fractions,
                              std::span<double> perLogTemperature,
                              std::span<double> perTimeOffset) {
  EfficiencyNodes nodes;
  channelDetectedFractions(temperature, timeOffset, timing, response, nodes, fractions,
                           perLogTemperature, perTimeOffset);
}

void channelDetectedFractions(double temperature, double timeOffset, ChannelTiming timing,
                              const DetectorResponse& response, EfficiencyNodes& nodes,
                              std::span<double> fractions, std::span<double> perLogTemperature,
                              std::span<double> perTimeOffset) {
  const bool withDerivatives = !perLogTemperature.empty() || !perTimeOffset.empty();
  const std::size_t n = fractions.size();
  if (!(response.openingTime > 0.0)) {
    if (perLogTemperature.empty() == perTimeOffset.empty()) {  // as a fit asks, into place
      countedAtOffset(temperature, timeOffset, timing, response, nodes, n, fractions,
                      perLogTemperature, perTimeOffset);
      return;
    }
    std::vector<double> perT(n), perOffset(n);
    countedAtOffset(temperature, timeOffset, timing, response, nodes, n, fractions, perT,
                    perOffset);
    if (!perLogTemperature.empty()) {
      std::copy(perT.begin(), perT.end(), perLogTemperature.begin());
    }
    if (!perTimeOffset.empty()) {
      std::copy(perOffset.begin(), perOffset.end(), perTimeOffset.begin());
    }
    return;
  }
  if (!response.thin && response.referenceEfficiency >= 1.0) {
    channelFluxFractionsThroughOpening(temperature, timeOffset, timing, response.openingTime,
                                       fractions, perLogTemperature, perTimeOffset);
    return;
  }
  // With an efficiency: the counted shares at the offset, and the opening's
  // moment series over them from the last channel back as far as it serves.
  std::vector<double> perT(withDerivatives ? n : 0), perOffset(withDerivatives ? n : 0);
  countedAtOffset(temperature, timeOffset, timing, response, nodes, n, fractions, perT, perOffset);
  const std::size_t leading =
      addOpeningMoments(temperature, timeOffset, timing, response.openingTime,
                        countingLaw(response, timing.flightPath), fractions, perT, perOffset);
  // The leading channels, near time zero or on a rise too steep for the
  // series: a triangle of full width at half maximum W reaches from -W to W
  // and is linear on either half. Each half is cut into whole dwell times
  // from the centre and a rest shorter than one, each piece one
  // Gauss-Legendre rule: over a whole opening the share of a hot peak's
  // channel changes too much for one rule. A start time s moves a channel's
  // window as an offset of s / dwell channels, and a whole channel more
  // moves it onto its neighbour's: the nodes of every whole piece are those
  // of the first at an index shifted, so one pass per node serves them all.
  if (leading > 0) {
    addOpenedLeadingChannels(
        temperature, timeOffset, timing, response, nodes, fractions.first(leading),
        withDerivatives ? std::span<double>(perT).first(leading) : std::span<double>(),
        withDerivatives ? std::span<double>(perOffset).first(leading) : std::span<double>());
  }
  if (!perLogTemperature.empty()) {
    std::copy(perT.begin(), perT.end(), perLogTemperature.begin());
  }
  if (!perTimeOffset.empty()) {
    std::copy(perOffset.begin(), perOffset.end(), perTimeOffset.begin());
  }
}
