#pragma once

#include <optional>
#include <vector>

#include "likelihood/minimiser/deviance_minimum.h"
#include "likelihood/minimiser/error_level.h"
#include "likelihood/terms/spectrum_model.h"

// Where the deviance, minimised over every other free parameter, has risen by
// kDevianceErrorLevel above its minimum, on either side of the best value.
struct ProfileInterval {
  std::optional<double> lower;  // none: not within the search range
  std::optional<double> upper;
};

// The deviance as a function of one parameter, minimised over every other
// free one: the profile that the intervals and the picture's curve come from.
class DevianceProfile {
 public:
  // free: the parameters of the whole fit of a model of composition; best:
  // its minimum. restarts: further points every probe also minimises from
  // (the held parameter at its probe, the linear parameters started afresh),
  // keeping the lowest. Where the deviance has more than one valley in the
  // parameters not held, a walk from the previous minimum stays in its
  // valley and puts the profile too high: a start in each valley finds the
  // lowest deviance at every probe.
  DevianceProfile(const SpectrumData& data, const ModelComposition& composition,
                  const ParameterMask& free, const ParameterBounds& bounds,
                  const ParameterValues& best, double backgroundStart,
                  std::vector<ParameterValues> restarts = {});

  // The smallest deviance with held fixed at value; none when the
  // minimisation fails. Starts from the previous call's minimum (moved along
  // the line through the last two of the same held parameter) when that
  // works, else afresh (from best, then with the linear parameters started
  // afresh there), so that calls in order along the axis are cheap; then
  // from every restart.
  std::optional<double> at(std::size_t held, double value);

  // The lowest minimum any call of at has found (every parameter's value,
  // the held one at its probe). Lower than the fit's own minimum, it shows
  // that the fit settled in a valley that is not the deepest.
  const std::optional<DevianceMinimum>& deepestProbe() const { return deepest_; }

  // Every parameter's value at the last probe that found a minimum (the
  // minimum the profile was made about before any).
  const ParameterValues& lastProbe() const { return ridge_.back(); }

  // The values on either side of best[held] where the profile has risen by
  // kDevianceErrorLevel above minimum, searched no further than lowest and
  // highest; step is a guess of the distance (one standard deviation).
  ProfileInterval interval(std::size_t held, double minimum, double step, double lowest,
                           double highest);

 private:
  SpectrumData data_;
  ModelEvaluation model_;
  ParameterMask free_;
  ParameterBounds bounds_;
  ParameterValues best_;
  // The last (at most two) minima along held ridgeHeld_'s profile, oldest
  // first; the minimum best lies on every parameter's profile.
  std::vector<ParameterValues> ridge_;
  std::size_t ridgeHeld_ = 0;
  std::vector<ParameterValues> restarts_;
  std::optional<DevianceMinimum> deepest_;
  double backgroundStart_;
};
