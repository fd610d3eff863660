#pragma once

#include <span>
#include <vector>

#include "likelihood/fit/thermal_fit.h"
#include "likelihood/minimiser/deviance_minimum.h"

// The search of a fit: the ladder of models from one Maxwellian component
// up, each rung started from the one below by several starts, the lowest
// minimum kept. Only minima: the description of one (covariance, p-value,
// intervals) and the verdicts on it come after.

// One rung of the ladder: the best minimum the search found for one model.
struct LadderRung {
  ModelComposition composition{};
  DevianceMinimum minimum{};  // its components in the order the search added them
  // The temperature lies on an end of the search range: of the epithermal
  // fit on its rungs, else of the single Maxwellian every rung starts from.
  bool temperatureOnEdge = false;
  // With a free epithermal shape: the refinement settled with the shape
  // free (else it holds the best start's shape, which the counts hardly see).
  bool shapeSettled = true;
};

// The rungs up to settings.composition: 1 .. N components (clamped to
// kMostComponents), each with its epithermal term after it where settings
// ask for the term and everyEpithermalRung, else the term on the N-component
// rung only. T of one component is looked for over the whole search range
// (a coarse grid in ln T, the linear parameters profiled out at each T),
// then every free parameter from the vertex of the parabola through the
// grid's best point and its neighbours. A further component is added at
// every temperature of the coarse grid (the best few refined) and by
// splitting each component in two. The epithermal term starts from the
// Maxwellians of its rung and, with one component, from every temperature
// of the coarse grid: phi and the linear parameters profiled at several
// cut-offs lambda1 on each, the best two refined with every parameter free
// (where neither settles, the best one's shape is held); a profile whose
// floor (profile_floor.h) shows that it cannot be among the best two is
// given up early. The ladder ends at
// the first rung whose search does not converge.
std::vector<LadderRung> climbModelLadder(const SpectrumData& data,
                                         const LikelihoodSettings& settings, double backgroundStart,
                                         bool everyEpithermalRung);

// The free parameters of a model of composition under settings; with
// shapes false only the linear ones.
ParameterMask freeParameters(const ModelComposition& composition,
                             const LikelihoodSettings& settings, bool shapes);

// Where the background starts when settings give none: the mean of the
// last quarter of the fitted channels.
double tailBackground(std::span<const double> counts);
