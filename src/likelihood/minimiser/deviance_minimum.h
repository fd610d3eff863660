#pragma once

#include <functional>

#include "likelihood/minimiser/deviance_cost.h"
#include "likelihood/minimiser/strategy.h"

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
  ParameterMask free{};      // the parameters minimised over; the others held
  double deviance = 0.0;
  MinimumStatus status = MinimumStatus::InfeasibleStart;
  // The decrease of the deviance the last step's quadratic model promised
  // (0 where no parameter could move): how far the minimum may lie below.
  double edm = 0.0;
  int calls = 0;  // evaluations of the cost
  bool converged() const { return status == MinimumStatus::Converged; }
};

// Asked before every step of a search with the values reached and the edm
// of the step before (0 before the first): true gives the search up there,
// with its deviance left unknown. A check that answers false changes
// nothing of the search.
using SearchCheck = std::function<bool(const ParameterValues& values, double edm)>;

// Minimises the deviance over the parameters free in mask, starting from
// start, which must give every channel a mean that its count allows (finite
// deviance) and lie within the bounds of the cost's parameters. A step that
// would leave the bounds stops on them; a parameter on its bound stays there
// while the deviance would fall only outside (so a minimum on a bound is
// found as such). Damped Newton steps on the Gauss-Newton Hessian (exact for
// the linear parameters, where the deviance is convex: one minimum, found in
// a few steps); a step is taken only if it lowers the deviance, otherwise the
// damping grows; a step that keeps less than strategy.trustedShare of the
// decrease its quadratic model promised keeps the damping and is shortened
// to the minimum of the parabola along it where that lies lower. Converged
// when the expected further decrease lies below strategy.tolerance, or,
// while such poor steps creep along a flat valley, below
// strategy.settledDecrement. check, where given, may give the search up
// before any step.
DevianceMinimum minimise(DevianceCost& cost, const ParameterValues& start,
                         const ParameterMask& mask, const MinimiserStrategy& strategy = {},
                         const SearchCheck& check = {});
