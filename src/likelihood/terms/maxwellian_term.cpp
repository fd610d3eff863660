/*
 * Adds amplitude times each channel's Maxwellian fraction to the counts, with the temperature
 * taken as exp of its parameter and a time offset in channels. The fractions, and their
 * derivatives by log temperature and offset, are kept between calls and remade only when the
 * temperature or offset changes, or when derivatives are needed but were not made with them. An
 * ideal response uses the flux fractions; any other uses the detected fractions with the
 * detector's response.
 */
#include "likelihood/terms/maxwellian_term.h"

#include <algorithm>
#include <cmath>

MaxwellianTerm::MaxwellianTerm(std::size_t channels, ChannelTiming timing,
                               const DetectorResponse& response, std::size_t amplitude,
                               std::size_t logTemperature, std::size_t timeOffset)
    : timing_(timing),
      response_(response),
      amplitude_(amplitude),
      logTemperature_(logTemperature),
      timeOffset_(timeOffset),
      fractions_(channels),
      perLogTemperature_(channels),
      perTimeOffset_(channels) {}

void MaxwellianTerm::add(std::span<const double> values, std::span<double> counts,
                         std::span<const std::span<double>> slopes) {
  // Exponentiating keeps the temperature above 0 for any parameter value.
  const double temperature = std::exp(values[logTemperature_]);
  const double offset = values[timeOffset_];
  const std::span<double> perLogTemperature = slopes[logTemperature_];
  const std::span<double> perTimeOffset = slopes[timeOffset_];
  const bool needShapeDerivatives = !perLogTemperature.empty() || !perTimeOffset.empty();
  // Only on calls where wantsDerivatives holds is it recorded whether this term's shape
  // derivatives were asked for, so a later call without them can still make them ahead of need.
  if (wantsDerivatives(slopes)) {
    shapeDerivativesWanted_ = needShapeDerivatives;
  }
  if (temperature != fractionsTemperature_ || offset != fractionsOffset_ ||
      (needShapeDerivatives && !fractionsHaveDerivatives_)) {
    // A search tries a point without derivatives and asks for them there
    // once it takes the step: made now, they are not made twice.
    const bool makeDerivatives = needShapeDerivatives || shapeDerivativesWanted_;
    const std::span<double> perT = makeDerivatives ? perLogTemperature_ : std::span<double>();
    const std::span<double> perOffset = makeDerivatives ? perTimeOffset_ : std::span<double>();
    if (response_.ideal()) {
      channelFluxFractions(temperature, offset, timing_, fractions_, perT, perOffset);
    } else {
      channelDetectedFractions(temperature, offset, timing_, response_, efficiencyNodes_,
                               fractions_, perT, perOffset);
    }
    fractionsTemperature_ = temperature;
    fractionsOffset_ = offset;
    // Marks whether perLogTemperature_ and perTimeOffset_ belong to these fractions; without it a
    // later call could read derivatives of an older shape.
    fractionsHaveDerivatives_ = makeDerivatives;
  }
  const double amplitude = values[amplitude_];
  const std::size_t n = fractions_.size();
  for (std::size_t k = 0; k < n; ++k) {
    counts[k] += amplitude * fractions_[k];
  }
  if (!slopes[amplitude_].empty()) {
    std::copy(fractions_.begin(), fractions_.end(), slopes[amplitude_].begin());
  }
  if (!perLogTemperature.empty()) {
    for (std::size_t k = 0; k < n; ++k) {
      perLogTemperature[k] = amplitude * perLogTemperature_[k];
    }
  }
  // The offset column is added to, as the epithermal term also does, because the offset of time
  // zero is a parameter that several terms share; the temperature column above is this term's
  // alone and is overwritten.
  if (!perTimeOffset.empty()) {
    for (std::size_t k = 0; k < n; ++k) {
      perTimeOffset[k] += amplitude * perTimeOffset_[k];
    }
  }
}
