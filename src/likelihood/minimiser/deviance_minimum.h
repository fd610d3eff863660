#pragma once

#include <functional>

#include "likelihood/minimiser/deviance_cost.h"

// Why a minimisation stopped.
enum class MinimumStatus {
  Converged,        // the further decrease a step promises lies below the tolerance
  InfeasibleStart,  // the start lies outside the bounds or gives a mean its count forbids
  NoDescent,        // no step, however damped, lowers the deviance, yet much is promised
  StepLimit,        // still descending after the most steps allowed
  GivenUp,          // the caller's check found the minimum of no use (SearchCheck)
};

// The smallest deviance over some of the parameters, the others held.
struct DevianceMinimum {
  ParameterValues values{};  // at the minimum (the held ones as given); else the last accepted
  double deviance = 0.0;
  MinimumStatus status = MinimumStatus::InfeasibleStart;
  // The decrease of the deviance the last step's quadratic model promised
  // (0 where no parameter could move): how far the minimum may lie below.
  double edm = 0.0;
  int calls = 0;  // evaluations of the cost
  bool converged() const { return status == MinimumStatus::Converged; }
};

// The decrease a further step may promise at most where a search has settled,
// unless asked otherwise: far below what intervals resolve.
inline constexpr double kSettledTolerance = 1e-9;

// Asked before every step of a search with the values reached and the edm
// of the step before (0 before the first): true gives the search up there,
// with its deviance left unknown. A check that answers false changes
// nothing of the search.
using SearchCheck = std::function<bool(const ParameterValues& values, double edm)>;

// Where the parameters may go. A step that would leave them stops on the
// bound; a parameter on its bound stays there while the deviance would fall
// only outside (so a minimum on a bound is found as such).
struct ParameterBounds {
  ParameterValues lower;  // by index into the cost's parameters
  ParameterValues upper;
};

// The bounds of a cost's parameters as they describe them.
ParameterBounds parameterBounds(const std::vector<ParameterDescription>& parameters);

// Minimises the deviance over the parameters free in mask, starting from
// start, which must give every channel a mean that its count allows (finite
// deviance) and lie within bounds. Damped Newton steps on the Gauss-Newton
// Hessian (exact for the linear parameters, where the deviance is convex: one
// minimum, found in a few steps); a step is taken only if it
// lowers the deviance, otherwise the damping grows; a step that keeps less
// than a quarter of the decrease its quadratic model promised keeps the
// damping and is shortened to the minimum of the parabola along it where
// that lies lower. Converged when the expected further decrease lies below
// tolerance, or, while such poor steps creep along a flat valley, below
// 1e-5 (restarting there gains less than an interval can resolve). At most
// 200 steps; check, where given, may give the search up before any.
DevianceMinimum minimiseDeviance(DevianceCost& cost, const ParameterValues& start,
                                 const ParameterMask& mask, const ParameterBounds& bounds,
                                 double tolerance = kSettledTolerance,
                                 const SearchCheck& check = {});
