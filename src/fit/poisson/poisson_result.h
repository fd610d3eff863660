#pragma once

#include <cstdint>
#include <optional>

#include "likelihood/fit/model_choice.h"
#include "likelihood/fit/thermal_fit.h"

// What the Poisson method found for one measured spectrum.
struct PoissonFit {
  std::int32_t channelCount = 0;     // channels loaded after channel 0
  std::int32_t channelZero = 0;      // channels before time-of-flight zero, as the preparation cuts
  double timeZeroShift = 0.0;        // channels time zero lies before channel zero's centre
  std::int32_t fitStartChannel = 1;  // channels fitStartChannel .. fitEndChannel after channel
  std::int32_t fitEndChannel = 0;    // zero were fitted
  BackgroundShape backgroundShape = BackgroundShape::Flat;
  LikelihoodFit result;                      // status Ok
  std::optional<ModelChoice> modelChoice{};  // with --model-choice

  // The first fitted channel as the file numbers it (channel 0 first).
  std::int32_t firstFittedFileChannel() const { return channelZero + fitStartChannel; }
  // How much later the fitted channels lie behind time zero than their count
  // from the first fitted one says (ChannelTiming::channelShift).
  double channelShift() const { return timeZeroShift + (fitStartChannel - 1); }
  // The number of fitted channels.
  std::int32_t fittedChannels() const { return fitEndChannel - fitStartChannel + 1; }
};
