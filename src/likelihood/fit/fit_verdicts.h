#pragma once

#include "likelihood/fit/thermal_fit.h"

// The verdicts on a described fit: pure functions of its description, no
// further evaluation of the model.

// Judges each component's detectability (ComponentFit::detectable) and
// makes the one with the largest share the fit's main component, whose
// temperature and interval the fit reports.
void judgeComponents(LikelihoodFit& fit);
