#pragma once

#include "likelihood/thermal_fit.h"

// Fills fit.freeParameters, fit.covariance and fit.sigma from the Hessian of
// the deviance at fit.values (differences of its exact gradient, so the
// curvature in temperature and offset is not approximated): covariance =
// 2 H^-1, the rows and columns of logarithmic parameters (ln T) turned into
// the quantity (kelvin). Leaves covariance empty and sigma 0 where the
// Hessian is not positive definite.
void estimateCovariance(ModelEvaluation& model, LikelihoodFit& fit);
