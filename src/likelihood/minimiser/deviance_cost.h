#pragma once

#include <vector>

#include "likelihood/minimiser/parameters.h"

// What the minimiser, the covariance and the intervals minimise: the
// Poisson deviance of a model against counts, -2 ln L up to a constant of
// the counts, as a function of the model's parameters. A model of a
// spectrum is one; a test's quadratic is another.
class DevianceCost {
 public:
  virtual ~DevianceCost() = default;

  // Fills feasible() and, with withDeviance, deviance() at values (without,
  // deviance() is not a number: the logarithms are most of the cost); with
  // derivatives also the gradient and a positive semi-definite
  // approximation of the Hessian of the deviance by the parameters free in
  // mask, in the order of the list.
  virtual void evaluate(const ParameterValues& values, const ParameterMask& mask, bool derivatives,
                        bool withDeviance = true) = 0;

  virtual const std::vector<ParameterDescription>& parameters() const = 0;
  virtual double deviance() const = 0;
  // The deviance is finite at the last evaluation's values.
  virtual bool feasible() const = 0;
  virtual const std::vector<double>& gradient() const = 0;
  // Row-major, free x free.
  virtual const std::vector<double>& hessian() const = 0;
};
