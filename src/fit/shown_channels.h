#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

// The model's share of its peak below which a picture's spectrum stops.
inline constexpr double kNegligibleModelShare = 1e-3;

// The last fitted channel a picture of either method shows: the fitted range
// cut where the model has long fallen to nothing (below kNegligibleModelShare
// of its peak, with half as many channels again as margin), so that the peak
// is not squeezed into the left edge by hundreds of background channels.
// model[k - 1] is the model of fitted channel k = 1 .. fitEndChannel (it
// holds at least that many values); values that are not finite take no part
// in the peak. 0 when fitEndChannel is; otherwise at least 1.
template <typename Value>
std::int32_t shownChannels(std::span<const Value> model, std::int32_t fitEndChannel) {
  if (fitEndChannel <= 0) {
    return 0;
  }
  const auto at = [&model](std::int32_t channel) {
    return static_cast<double>(model[static_cast<std::size_t>(channel - 1)]);
  };
  double peak = 0.0;
  for (std::int32_t k = 1; k <= fitEndChannel; ++k) {
    if (std::isfinite(at(k))) {
      peak = std::max(peak, at(k));
    }
  }
  std::int32_t lastSignificant = fitEndChannel;
  if (peak > 0.0) {
    while (lastSignificant > 1 && !(at(lastSignificant) >= kNegligibleModelShare * peak)) {
      --lastSignificant;
    }
  }
  const std::int64_t withMargin = std::int64_t{lastSignificant} + lastSignificant / 2;
  return static_cast<std::int32_t>(std::min<std::int64_t>(withMargin, fitEndChannel));
}
