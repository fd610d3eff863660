#pragma once

// The cost every fit minimises is the Poisson deviance, -2 ln L up to a
// constant of the counts. Its rise above the minimum that bounds the
// one-sigma interval of one parameter is the 68.3 % quantile of the
// chi-square distribution with one degree of freedom; the covariance of the
// parameters is 2 kDevianceErrorLevel times the inverse of its Hessian.
inline constexpr double kDevianceErrorLevel = 1.0;
