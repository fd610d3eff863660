#include "likelihood/terms/epithermal_term.h"

#include <algorithm>
#include <array>
#include <boost/math/quadrature/gauss.hpp>
#include <cmath>

namespace {

using PanelRule = boost::math::quadrature::gauss<double, 8>;

// A channel whose shortest wavelength lies this many widths lambda2 beyond
// the cut-off sees Delta < 5e-18: its share is below 1e-15 of the largest
// (the channel at lambda1 holds at least half the density there, the power
// law only falls beyond it, and a 1/v detector gains at most the ratio of
// the wavelengths, some hundreds), far below the accuracy promised, and it
// is 0 without the cost of its nodes. On a thermal spectrum that is most
// channels.
constexpr double kNegligibleCutoffWidths = 40.0;

// The spectrum per unit wavelength at lambda, and the logarithmic
// derivatives of it by the shape.
struct Density {
  double value;
  double perAlpha;        // d ln / d alpha
  double perCutoff;       // d ln / d lambda1
  double perCutoffWidth;  // d ln / d lambda2
};

// logWavelength: ln of wavelength, which the caller's nodes come from.
Density densityAt(const EpithermalShape& shape, const DetectorResponse& response, double wavelength,
                  double logWavelength) {
  const double z = (wavelength - shape.cutoff) / shape.cutoffWidth;
  // Delta and 1 - Delta from one exponential that cannot overflow: neither
  // is formed as a difference from 1.
  const double decay = std::exp(-std::abs(z));
  const double larger = 1.0 / (1.0 + decay);
  const double smaller = decay / (1.0 + decay);
  const double delta = z > 0.0 ? smaller : larger;
  const double complement = z > 0.0 ? larger : smaller;
  return {detectionProbabilityAt(response, wavelength) * delta *
              std::exp(-(1.0 + 2.0 * shape.alpha) * logWavelength),
          -2.0 * logWavelength, complement / shape.cutoffWidth, complement * z / shape.cutoffWidth};
}

Density densityAt(const EpithermalShape& shape, const DetectorResponse& response,
                  double wavelength) {
  return densityAt(shape, response, wavelength, std::log(wavelength));
}

// The chopper's triangle of start times in wavelength (half-width reach,
// Angstrom): its density and the share of it below x.
struct Triangle {
  double reach;
  double density(double x) const {
    const double distance = std::abs(x);
    return distance >= reach ? 0.0 : (reach - distance) / (reach * reach);
  }
  double below(double x) const {
    if (x <= -reach) {
      return 0.0;
    }
    if (x >= reach) {
      return 1.0;
    }
    const double rest = reach - std::abs(x);
    const double tail = 0.5 * rest * rest / (reach * reach);
    return x < 0.0 ? tail : 1.0 - tail;
  }
};

// Sums over the wavelengths lambda of [from, to] of integrand(lambda,
// density of lambda) d lambda: 8-point Gauss-Legendre rules in ln lambda on
// panels no wider than lambda2.
template <typename Integrand>
void integrate(const EpithermalShape& shape, const DetectorResponse& response, double from,
               double to, Integrand integrand) {
  const double panels = std::ceil((to - from) / shape.cutoffWidth);
  const double logFrom = std::log(from);
  const double logStep = (std::log(to) - logFrom) / panels;
  const auto abscissae = PanelRule::abscissa();
  const auto weights = PanelRule::weights();
  for (double panel = 0.0; panel < panels; panel += 1.0) {
    const double start = logFrom + panel * logStep;
    // The rule stores the non-negative half of its nodes.
    for (std::size_t i = 0; i < abscissae.size(); ++i) {
      for (const double side : {-1.0, 1.0}) {
        if (abscissae[i] == 0.0 && side < 0.0) {
          continue;
        }
        const double logWavelength = start + 0.5 * logStep * (1.0 + side * abscissae[i]);
        const double wavelength = std::exp(logWavelength);
        // d lambda = lambda d ln lambda.
        integrand(wavelength, densityAt(shape, response, wavelength, logWavelength),
                  0.5 * logStep * weights[i] * wavelength);
      }
    }
  }
}

}  // namespace

// Through an opening a channel [early, late] counts lambda with the weight
//   K(lambda) = C(lambda - early) - C(lambda - late),
// C the triangle's distribution: the window averaged over start times in
// closed form. K is a polynomial between the six points where a corner of
// the triangle meets an end of the window, so the rules integrate it
// piece by piece as if it were not there; a rule over start times (as the
// Maxwellian's) would not converge where the shortest wavelength cuts a
// window off.
void channelEpithermalShares(const EpithermalShape& shape, double timeOffset, ChannelTiming timing,
                             const DetectorResponse& response, std::span<double> shares,
                             const EpithermalSlopes& slopes) {
  const double rate = wavelengthPerSecond(timing.flightPath) * timing.dwellTime;  // A per channel
  const Triangle triangle{wavelengthPerSecond(timing.flightPath) * response.openingTime};
  const bool opening = triangle.reach > 0.0;
  const bool withShape = !slopes.perAlpha.empty();
  const bool withOffset = !slopes.perTimeOffset.empty();
  const double lag = timeOffset - timing.channelShift;  // a shift is a later time zero undone
  for (std::size_t k = 0; k < shares.size(); ++k) {
    const double early = (static_cast<double>(k) + 0.5 - lag) * rate;
    const double late = early + rate;
    const double reach = triangle.reach;
    std::array<double, 6> corners{early - reach, early, early + reach,
                                  late - reach,  late,  late + reach};
    std::sort(corners.begin(), corners.end());
    const double shortest = std::max(corners.front(), kShortestEpithermalWavelength);
    if ((shortest - shape.cutoff) / shape.cutoffWidth > kNegligibleCutoffWidths) {
      shares[k] = 0.0;
      for (const std::span<double> slope :
           {slopes.perAlpha, slopes.perCutoff, slopes.perCutoffWidth, slopes.perTimeOffset}) {
        if (!slope.empty()) {
          slope[k] = 0.0;
        }
      }
      continue;
    }
    double sum = 0.0, perAlpha = 0.0, perCutoff = 0.0, perCutoffWidth = 0.0, perOffset = 0.0;
    const auto add = [&](double wavelength, const Density& density, double weight) {
      const double kernel =
          opening ? triangle.below(wavelength - early) - triangle.below(wavelength - late) : 1.0;
      const double term = weight * kernel * density.value;
      sum += term;
      if (withShape) {
        perAlpha += term * density.perAlpha;
        perCutoff += term * density.perCutoff;
        perCutoffWidth += term * density.perCutoffWidth;
      }
      if (withOffset && opening) {
        // Both ends of the window move by -rate per channel of offset.
        perOffset += weight * density.value * rate *
                     (triangle.density(wavelength - early) - triangle.density(wavelength - late));
      }
    };
    for (std::size_t piece = 0; piece + 1 < corners.size(); ++piece) {
      const double from = std::max(corners[piece], kShortestEpithermalWavelength);
      const double to = corners[piece + 1];
      if (to > from) {
        integrate(shape, response, from, to, add);
      }
    }
    shares[k] = sum;
    if (withShape) {
      slopes.perAlpha[k] = perAlpha;
      slopes.perCutoff[k] = perCutoff;
      slopes.perCutoffWidth[k] = perCutoffWidth;
    }
    if (withOffset && !opening) {
      // The ends of the window move; one held at the shortest wavelength does not.
      const double lateDensity =
          late > kShortestEpithermalWavelength ? densityAt(shape, response, late).value : 0.0;
      const double earlyDensity =
          early > kShortestEpithermalWavelength ? densityAt(shape, response, early).value : 0.0;
      perOffset = -rate * (lateDensity - earlyDensity);
    }
    if (withOffset) {
      slopes.perTimeOffset[k] = perOffset;
    }
  }
}

EpithermalTerm::EpithermalTerm(std::size_t channels, ChannelTiming timing,
                               const DetectorResponse& response, Indices indices)
    : timing_(timing),
      response_(response),
      indices_(indices),
      shares_(channels),
      perAlpha_(channels),
      perCutoff_(channels),
      perCutoffWidth_(channels),
      perTimeOffset_(channels) {}

void EpithermalTerm::add(std::span<const double> values, std::span<double> counts,
                         std::span<const std::span<double>> slopes) {
  const EpithermalShape shape{.alpha = values[indices_.alpha],
                              .cutoff = values[indices_.cutoff],
                              .cutoffWidth = values[indices_.cutoffWidth]};
  const double offset = values[indices_.timeOffset];
  const std::span<double> outputs[] = {slopes[indices_.alpha], slopes[indices_.cutoff],
                                       slopes[indices_.cutoffWidth], slopes[indices_.timeOffset]};
  std::vector<double>* const stores[] = {&perAlpha_, &perCutoff_, &perCutoffWidth_,
                                         &perTimeOffset_};
  bool needDerivatives = false;
  for (const std::span<double> output : outputs) {
    needDerivatives = needDerivatives || !output.empty();
  }
  if (wantsDerivatives(slopes)) {
    shapeDerivativesWanted_ = needDerivatives;
  }
  const SharesKey key{.shape = shape, .offset = offset};
  if (key != sharesKey_ || (needDerivatives && !sharesHaveDerivatives_)) {
    // As for a Maxwellian component: the derivatives a search will ask for
    // at a point it takes are made with the shares.
    const bool makeDerivatives = needDerivatives || shapeDerivativesWanted_;
    if (makeDerivatives || !takeKept(key)) {
      EpithermalSlopes into{};
      if (makeDerivatives) {
        into = {perAlpha_, perCutoff_, perCutoffWidth_, perTimeOffset_};
      }
      channelEpithermalShares(shape, offset, timing_, response_, shares_, into);
      keepShares(key);
    }
    sharesKey_ = key;
    sharesHaveDerivatives_ = makeDerivatives;
  }
  const double phi = values[indices_.phi];
  const std::size_t n = shares_.size();
  for (std::size_t k = 0; k < n; ++k) {
    counts[k] += phi * shares_[k];
  }
  if (!slopes[indices_.phi].empty()) {
    std::copy(shares_.begin(), shares_.end(), slopes[indices_.phi].begin());
  }
  for (std::size_t d = 0; d < 4; ++d) {
    if (outputs[d].empty()) {
      continue;
    }
    const bool shared = d == 3;  // the offset of time zero
    for (std::size_t k = 0; k < n; ++k) {
      outputs[d][k] = (shared ? outputs[d][k] : 0.0) + phi * (*stores[d])[k];
    }
  }
}

std::vector<EpithermalTerm::KeptShares>::iterator EpithermalTerm::keptOf(const SharesKey& key) {
  const auto kept =
      std::find_if(kept_.begin(), kept_.end(), [&](const KeptShares& k) { return k.key == key; });
  if (kept != kept_.end()) {
    // Now the most recently used.
    std::rotate(kept, kept + 1, kept_.end());
    return kept_.end() - 1;
  }
  return kept_.end();
}

bool EpithermalTerm::takeKept(const SharesKey& key) {
  const auto kept = keptOf(key);
  if (kept == kept_.end()) {
    return false;
  }
  std::copy(kept->shares.begin(), kept->shares.end(), shares_.begin());
  return true;
}

void EpithermalTerm::keepShares(const SharesKey& key) {
  if (keptOf(key) != kept_.end()) {
    return;  // made anew with derivatives: the shares are the same
  }
  if (kept_.size() < kKeptEpithermalShapes) {
    kept_.push_back({.key = key, .shares = shares_});
    return;
  }
  // The least recently used gives its place, and its storage, to key.
  std::rotate(kept_.begin(), kept_.begin() + 1, kept_.end());
  kept_.back().key = key;
  std::copy(shares_.begin(), shares_.end(), kept_.back().shares.begin());
}
