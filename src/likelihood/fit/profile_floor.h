#pragma once

#include <span>

#include "likelihood/terms/spectrum_model.h"

// How low can the deviance go over the linear parameters alone? A floor
// that a search can be given up against: where it lies above a deviance
// already found elsewhere, the profile's minimum lies above it too, and
// minimising the rest of the way gains nothing.

// A deviance below which no values of the parameters free in linear take
// the deviance of model against counts, with every other parameter held as
// in at. Every parameter free in linear must be one the means are linear
// in (linear in its description). Minus infinity where at lies too far from
// the profile's minimum to tell: the floor rises to that minimum as at
// approaches it.
double linearProfileFloor(ModelEvaluation& model, std::span<const double> counts,
                          const ParameterValues& at, const ParameterMask& linear);
