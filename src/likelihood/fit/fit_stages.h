#pragma once

#include "likelihood/fit/model_ladder.h"
#include "likelihood/fit/thermal_fit.h"

// The stages of a fit after the search (model_ladder.h), each taking the
// product of the one before: open -> judge a rung -> describe. A fit of one
// model runs them on the ladder's top rung; the model choice on every rung.

// What the counts and settings say before any search: the fit's
// composition, channels, free parameters and degrees of freedom. Status
// TooFewChannels or NoSignal (no counts at all) where they refuse a fit,
// else NotConverged until a rung is judged.
LikelihoodFit openFit(const SpectrumData& data, const LikelihoodSettings& settings);

// Takes rung's minimum (fit's composition; model evaluates it) as the fit's,
// its components warmest first, and says whether it is a result: status
// NotConverged, NoSignal (the flux does not stand out of the background),
// TemperatureOutsideSearch, or Ok with the p-value.
void judgeRung(LikelihoodFit& fit, ModelEvaluation& model, const SpectrumData& data,
               const LadderRung& rung);

// Describes a fit judged Ok (minimum_description.h) and gives the verdicts on
// its components (fit_verdicts.h). Where a profile's probe finds a deviance
// clearly below the minimum, the minimum was not the deepest: the fit moves
// there and is described anew, at most a few times.
void describeFit(LikelihoodFit& fit, ModelEvaluation& model, const SpectrumData& data,
                 double backgroundStart, bool shapeSettled);
