#pragma once

#include <optional>

#include "likelihood/deviance_minimum.h"
#include "likelihood/thermal_fit.h"

// The deviance as a function of one parameter, minimised over every other
// free one: the profile that the intervals and the picture's curve come from.
class DevianceProfile {
 public:
  // free: the parameters of the whole fit of a model of composition; best:
  // its minimum.
  DevianceProfile(const SpectrumData& data, const ModelComposition& composition,
                  const ParameterMask& free, const ParameterBounds& bounds,
                  const ParameterValues& best, double backgroundStart);

  // The smallest deviance with held fixed at value; none when the
  // minimisation fails. Starts from the previous call's minimum when that
  // works, else afresh, so that calls in order along the axis are cheap.
  std::optional<double> at(std::size_t held, double value);

  // The values on either side of best[held] where the profile has risen by 1
  // above minimum, searched no further than lowest and highest; step is a
  // guess of the distance (one standard deviation).
  ProfileInterval interval(std::size_t held, double minimum, double step, double lowest,
                           double highest);

 private:
  SpectrumData data_;
  ModelEvaluation model_;
  ParameterMask free_;
  ParameterBounds bounds_;
  ParameterValues best_;
  ParameterValues warm_;
  double backgroundStart_;
};
