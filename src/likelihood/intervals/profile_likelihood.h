#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "likelihood/minimiser/deviance_minimum.h"
#include "likelihood/minimiser/error_level.h"
#include "likelihood/minimiser/strategy.h"

// Where the deviance, minimised over every other free parameter, has risen by
// a level above its minimum, on either side of the best value.
struct ProfileInterval {
  std::optional<double> lower;  // none: not within the parameter's bounds
  std::optional<double> upper;
};

// The interval of parameter, free at minimum, where the profile lies within
// level of minimum's deviance (kDevianceErrorLevel: one standard deviation),
// searched within the parameter's bounds from a first step of the standard
// deviation hesse gives. Each probe starts from minimum and from the
// probes before it.
ProfileInterval profileInterval(DevianceCost& cost, const DevianceMinimum& minimum,
                                std::size_t parameter, double level = kDevianceErrorLevel,
                                const Strategy& strategy = {});

// Where the probes of a profile start besides the minimum it is made about
// and the probes before.
struct ProfileStarts {
  // Further points every probe also minimises from (the held parameter at
  // its probe), keeping the lowest. Where the deviance has more than one
  // valley in the parameters not held, a walk from the previous minimum
  // stays in its valley and puts the profile too high: a start in each
  // valley finds the lowest deviance at every probe.
  std::vector<ParameterValues> restarts;
  // A start about values from which a minimisation settles where one from
  // values itself may not (a model's linear parameters started afresh): the
  // last resort of a probe and the way every restart begins. None: values.
  std::function<ParameterValues(const ParameterValues&)> afresh;
};

// The deviance as a function of one parameter, minimised over every other
// parameter free at the minimum it is made about: the profile that the
// intervals and the picture's curve come from. It keeps the probes'
// minima, so that probes in order along one parameter are cheap and the
// deepest minimum any probe found can be asked for.
class DevianceProfile {
 public:
  // best: a minimum of cost; cost must outlive the profile.
  DevianceProfile(DevianceCost& cost, const DevianceMinimum& best, ProfileStarts starts = {},
                  const Strategy& strategy = {});

  // The smallest deviance with held fixed at value; none when the
  // minimisation fails. Starts from the previous call's minimum (moved along
  // the line through the last two of the same held parameter) when that
  // works, else afresh (from best, then afresh about best), so that calls in
  // order along the axis are cheap; then from every restart.
  std::optional<double> at(std::size_t held, double value);

  // The lowest minimum any call of at has found (every parameter's value,
  // the held one at its probe). Lower than the best's, it shows that best
  // lies in a valley that is not the deepest.
  const std::optional<DevianceMinimum>& deepestProbe() const { return deepest_; }

  // Every parameter's value at the last probe that found a minimum (the
  // minimum the profile was made about before any).
  const ParameterValues& lastProbe() const { return ridge_.back(); }

  // The values on either side of best's where the profile has risen by
  // level above best's deviance, searched within held's bounds; step is a
  // guess of the distance (one standard deviation).
  ProfileInterval interval(std::size_t held, double step, double level = kDevianceErrorLevel);

 private:
  ParameterValues startAfresh(const ParameterValues& values, std::size_t held, double value) const;

  DevianceCost& cost_;
  DevianceMinimum best_;
  ProfileStarts starts_;
  Strategy strategy_;
  // The minimiser's strategy for probes: stopped at the profile's tolerance.
  MinimiserStrategy probe_;
  // The last (at most two) minima along held ridgeHeld_'s profile, oldest
  // first; the minimum best lies on every parameter's profile.
  std::vector<ParameterValues> ridge_;
  std::size_t ridgeHeld_ = 0;
  std::optional<DevianceMinimum> deepest_;
};
