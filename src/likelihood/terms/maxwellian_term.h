#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "likelihood/flux/detector_response.h"
#include "likelihood/flux/maxwellian_flux.h"
#include "likelihood/terms/model_term.h"

// amplitude P_k(T, timeOffset): one Maxwellian component of amplitude
// neutrons over all flight times, channel-integrated in closed form
// (channelFluxFractions), or as the detector and chopper of response count
// it (channelDetectedFractions).
class MaxwellianTerm final : public ModelTerm {
 public:
  // Indices into the model's parameters: the amplitude, ln T and the offset
  // of time zero in channels.
  MaxwellianTerm(std::size_t channels, ChannelTiming timing, const DetectorResponse& response,
                 std::size_t amplitude, std::size_t logTemperature, std::size_t timeOffset);
  void add(std::span<const double> values, std::span<double> counts,
           std::span<const std::span<double>> slopes) override;

  // P_k of the last call of add.
  std::span<const double> fractions() const { return fractions_; }

 private:
  ChannelTiming timing_;
  DetectorResponse response_;
  std::size_t amplitude_, logTemperature_, timeOffset_;
  // Kept while temperature and offset stay the same: most steps of the
  // search move only the linear parameters.
  std::vector<double> fractions_, perLogTemperature_, perTimeOffset_;
  double fractionsTemperature_ = -1.0, fractionsOffset_ = 0.0;
  bool fractionsHaveDerivatives_ = false;
  bool shapeDerivativesWanted_ = false;  // by the last call that wanted any derivative
  EfficiencyNodes efficiencyNodes_;      // the efficiency's nodes, kept across temperatures
};
