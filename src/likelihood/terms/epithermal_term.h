#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "likelihood/flux/detector_response.h"
#include "likelihood/flux/maxwellian_flux.h"
#include "likelihood/terms/model_term.h"

// The slowing-down part of a moderator's spectrum, per unit wavelength
//   phi Delta(lambda) lambda^-(1 + 2 alpha),
//   Delta(lambda) = 1 / (1 + exp((lambda - lambda1) / lambda2)),
// lambda = h t / (m L) in Angstrom (detector_response.h), phi neutrons per
// Angstrom before the detector at 1 Angstrom where Delta is 1. Delta joins it
// to the Maxwellian: it is the tail of short wavelengths that a moderator
// has not yet slowed down.

struct EpithermalShape {
  double alpha = 0.0;        // the spectrum falls as lambda^-(1 + 2 alpha)
  double cutoff = 1.0;       // lambda1, Angstrom
  double cutoffWidth = 0.1;  // lambda2, Angstrom, > 0
  bool operator==(const EpithermalShape&) const = default;
};

// A moderator's shape as facilities publish it: a little steeper than 1/E,
// cut off near 1 Angstrom.
inline constexpr EpithermalShape kTypicalEpithermalShape{
    .alpha = 0.05, .cutoff = 0.9, .cutoffWidth = 0.1};

// Wavelengths shorter than this (818 eV) carry nothing: the spectrum per
// unit wavelength is not integrable at 0, and such neutrons arrive within
// the prompt flash, before any channel that is fitted.
inline constexpr double kShortestEpithermalWavelength = 0.01;

// Where each part of the shape may go (Angstrom for the wavelengths).
inline constexpr double kLowestEpithermalAlpha = -0.5;
inline constexpr double kHighestEpithermalAlpha = 1.0;
inline constexpr double kLowestCutoff = 0.1;
inline constexpr double kHighestCutoff = 5.0;
inline constexpr double kNarrowestCutoff = 0.02;
inline constexpr double kWidestCutoff = 2.0;

// Derivatives of the channels' shares, each empty or of the channel count.
struct EpithermalSlopes {
  std::span<double> perAlpha, perCutoff, perCutoffWidth, perTimeOffset;
};

// The counts per unit phi that channels 1 .. n (n = shares.size()) record,
// with the detector's efficiency and the chopper's opening of response and
// the channels of channelFluxFractions (maxwellian_flux.h), and their exact
// derivatives where slopes asks for them.
//
// Each channel is integrated over its wavelengths by 8-point Gauss-Legendre
// rules in ln lambda, on panels no wider than lambda2: in ln lambda the
// power law is a smooth exponential and the rules do not see the pole at
// lambda = 0, and lambda2 is the scale on which Delta changes. The opening
// enters as the channel's window convolved with the triangle in closed form
// (a piecewise quadratic weight over the wavelengths). Accurate to
// 1e-10 of each share, or to 1e-12 of the largest share where that is more
// (far behind the cut-off, where Delta underflows);
// tests/likelihood/epithermal_term_test.cpp holds the table.
void channelEpithermalShares(const EpithermalShape& shape, double timeOffset, ChannelTiming timing,
                             const DetectorResponse& response, std::span<double> shares,
                             const EpithermalSlopes& slopes = {});

// How many shapes' shares a term keeps besides those of its last call: a
// multi-start profiles the same few cut-offs at one temperature after
// another, and making the shares costs about as much as minimising such a
// profile.
inline constexpr std::size_t kKeptEpithermalShapes = 4;

// phi times channelEpithermalShares.
class EpithermalTerm final : public ModelTerm {
 public:
  // Indices into the model's parameters: phi, alpha, lambda1, lambda2 and the
  // offset of time zero in channels.
  struct Indices {
    std::size_t phi, alpha, cutoff, cutoffWidth, timeOffset;
  };
  EpithermalTerm(std::size_t channels, ChannelTiming timing, const DetectorResponse& response,
                 Indices indices);
  void add(std::span<const double> values, std::span<double> counts,
           std::span<const std::span<double>> slopes) override;

  // The shares of the last call of add, per unit phi.
  std::span<const double> shares() const { return shares_; }

 private:
  ChannelTiming timing_;
  DetectorResponse response_;
  Indices indices_;
  // What the shares depend on besides the instrument.
  struct SharesKey {
    EpithermalShape shape;
    double offset = 0.0;
    bool operator==(const SharesKey&) const = default;
  };
  struct KeptShares {
    SharesKey key;
    std::vector<double> shares;
  };
  // The kept shares of key, made the most recently used; kept_.end() where none.
  std::vector<KeptShares>::iterator keptOf(const SharesKey& key);
  // Copies the kept shares of key into shares_, where there are any.
  bool takeKept(const SharesKey& key);
  // Keeps shares_, just made for key.
  void keepShares(const SharesKey& key);

  // Kept while the shape and the offset stay: most steps of the search move
  // only the linear parameters.
  std::vector<double> shares_, perAlpha_, perCutoff_, perCutoffWidth_, perTimeOffset_;
  SharesKey sharesKey_{.shape = {.alpha = 0.0, .cutoff = 0.0, .cutoffWidth = 0.0}};
  bool sharesHaveDerivatives_ = false;
  bool shapeDerivativesWanted_ = false;  // by the last call that wanted any derivative
  // Up to kKeptEpithermalShapes, the least recently used first.
  std::vector<KeptShares> kept_;
};
