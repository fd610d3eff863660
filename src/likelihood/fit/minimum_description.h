#pragma once

#include <optional>
#include <vector>

#include "likelihood/fit/thermal_fit.h"
#include "likelihood/minimiser/deviance_minimum.h"

// The description of a fit's minimum: everything it reports beside the
// minimum itself, made from the model there and from profiles about it.

// The p-value of fit.deviance at fit.values (deviance_calibration.h).
double calibratedProbability(const LikelihoodFit& fit, ModelEvaluation& model);

// Fills, for the minimum in fit.values and fit.deviance of model (the
// fit's composition): the p-value, the covariance, the components'
// temperatures and shares, the epithermal shape's verdict, each
// temperature's profile interval (none for a share that does not stand
// out of 0 beside other components), the time offset's, and the epithermal
// parameters' intervals and sigmas. shapeSettled: the search settled with
// the shape free. Where the shape is free and not determined, each probe
// of a profile also starts from the bottom of every other valley of the
// shape within the error level of the minimum, so that the profile follows
// the shape's valleys instead of the one it walks in; where another valley
// lies within kSecondValleyDistance, the interval spans the temperature's
// interval in that valley too. Returns the lowest minimum any valley or
// profile probe found on the way: where it lies below fit.deviance, the
// minimum was not the deepest.
std::optional<DevianceMinimum> describeMinimum(LikelihoodFit& fit, ModelEvaluation& model,
                                               const SpectrumData& data, double backgroundStart,
                                               bool shapeSettled);

// The restarts a profile of fit needs to follow the shape's valleys where
// the shape is free and not determined: the fit's own minimum, since a walk
// from the last probe (and a root search probes back and forth) can slip
// into another valley and put a probe next to the minimum far above it;
// and the bottom of each of valleys (lowOtherValleys). None elsewhere.
std::vector<ParameterValues> valleyRestarts(const LikelihoodFit& fit,
                                            const std::vector<DevianceMinimum>& valleys);
