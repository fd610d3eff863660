#pragma once

#include <cstddef>
#include <span>

#include "likelihood/terms/model_term.h"

// background + slope (k - centre) in fitted channel k = 1 .. n, centre =
// (n + 1) / 2: the slope changes the background's tilt, not its mean level.
class BackgroundTerm final : public ModelTerm {
 public:
  BackgroundTerm(std::size_t channels, std::size_t background, std::size_t slope);
  void add(std::span<const double> values, std::span<double> counts,
           std::span<const std::span<double>> slopes) override;

 private:
  std::size_t channels_;
  std::size_t background_, slope_;  // indices into the model's parameters
};

// centre of the slope term for n fitted channels.
double slopeCentre(std::size_t channels);
