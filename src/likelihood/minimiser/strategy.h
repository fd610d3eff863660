#pragma once

#include <cstdint>

// Every tuning constant of the minimiser, the covariance and the profile
// intervals, each with why it has its value. Every fit uses the defaults; a
// test changes one to reach a case that the defaults reach only on rare data
// (a search that runs out of steps).

struct MinimiserStrategy {
  // Converged when the decrease of the deviance that the next step's
  // quadratic model promises lies below this: far below what an interval (a
  // rise of 1) can resolve, and above the rounding of a deviance of 1e6.
  double tolerance = 1e-9;
  // A search that needs more steps is lost, not slow: a spectrum's fit
  // settles in a few dozen, a curved valley's in under a hundred.
  int maxSteps = 200;
  // The damping of the scaled Hessian's diagonal: started small so that
  // the first step is nearly Newton's; grown and relieved by a decade a
  // time, so that a few rejected steps reach a gradient step; given up past
  // its end, where the step is too short to lower the deviance at all.
  double firstDamping = 1e-4;
  double dampingGrowth = 10.0;
  double dampingRelief = 0.1;
  double maxDamping = 1e12;
  // A step that keeps less than this share of what the quadratic model
  // promised leaves the damping where it is.
  double trustedShare = 0.25;
  // Such a step is tried shortened to the minimum of its parabola only where
  // that lies clearly short of the full step.
  double longestShortenedStep = 0.9;
  // A damped search whose model promises less than this (deviance) is
  // settled: it creeps along a flat, curved valley where each step gains a
  // fraction of the last, and what remains lies far below what intervals
  // can resolve.
  double settledDecrement = 1e-5;
  // A step that gains no more than this share of the deviance, where the
  // quadratic model promised less than negligibleDecrement, stands at the
  // minimum within the rounding of the deviance; so does a search whose
  // damping has grown to its end while promising no more than that.
  double roundingShare = 1e-13;
  double negligibleDecrement = 1e-6;
  // A rejected step that promised less than this share of the tolerance
  // stands at the minimum: the rounding of the deviance rejected it.
  double rejectedShareOfTolerance = 1e-3;
  // Amplitudes, background and slope differ by many orders of magnitude, so
  // steps are solved for in units where the Hessian's diagonal is 1. A
  // diagonal below this share of the largest is rounding, not curvature: its
  // parameter is scaled as if its curvature were the largest's times
  // unscaledShare squared.
  double curvatureShare = 1e-14;
  double unscaledShare = 1e-7;
};

struct CovarianceStrategy {
  // Steps of the difference quotients of the gradient, in standard
  // deviations estimated from the Gauss-Newton Hessian: small against the
  // curvature's scale, large against the rounding of the gradient.
  double differenceStep = 1e-3;
};

struct ProfileStrategy {
  // The interval ends are wanted to this share of a standard deviation.
  double crossingTolerance = 1e-3;
  // A probe's minimisation stops once it expects to gain less than this: its
  // deviance is then within 1e-4 of the profile's, which moves a crossing by
  // at most 5e-5 of a standard deviation (the profile climbs by 2 per
  // standard deviation there), far inside crossingTolerance; a tighter stop
  // only adds steps.
  double probeTolerance = 1e-4;
  // Bracketing and root steps: a crossing that needs more lies beyond
  // anything the data bound.
  std::uintmax_t maxRootSteps = 60;
  int maxWidenings = 40;
  // A probe whose minimisation fails is moved this many times halfway back
  // towards the last probe that worked.
  int maxProbeRetreats = 4;
  // Probes land this much beyond (or, to close a bracket, inside) the
  // predicted crossing, so that a parabolic profile is bracketed at once.
  double bracketGrowth = 1.02;
  double bracketShrink = 0.98;
  // Where no standard deviation guides the first probe, it lies this share
  // of the value (of 1 at least) out; the probes widen from there, at most
  // doubling each time, so a wrong guess costs probes, not the interval.
  double unguidedStep = 1e-2;
};

struct Strategy {
  MinimiserStrategy minimiser;
  CovarianceStrategy covariance;
  ProfileStrategy profile;
};
