#pragma once

#include <cstddef>
#include <vector>

#include "likelihood/minimiser/deviance_minimum.h"
#include "likelihood/minimiser/strategy.h"

enum class CovarianceStatus {
  Ok,
  NotPositiveDefinite,  // the Hessian (or its Gauss-Newton approximation) has a direction without
                        // curvature
  NotFinite,            // a difference step or an entry of the covariance is not a number
};

// The covariance of the free parameters at a minimum.
struct Covariance {
  std::vector<std::size_t> parameters;  // the free ones, in the order of the cost's list
  // Row-major over parameters; rows and columns of logarithmic parameters
  // (ln T) turned into the quantity (kelvin). Empty unless status is Ok.
  std::vector<double> matrix;
  CovarianceStatus status = CovarianceStatus::NotPositiveDefinite;
};

// The covariance from the Hessian of the deviance at the minimum, by the
// parameters it was minimised over (differences of its exact gradient, so
// the curvature in temperature and offset is not approximated): 2
// kDevianceErrorLevel H^-1.
Covariance hesse(DevianceCost& cost, const DevianceMinimum& minimum,
                 const CovarianceStrategy& strategy = {});
