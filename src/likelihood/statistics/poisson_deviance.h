#pragma once

#include <span>
#include <vector>

// The Poisson deviance: twice the log-likelihood ratio of the saturated model
// (every channel's mean equal to its count) against the means given. Smaller
// is better; 0 only where every mean equals its count.

// One channel: 2 (mean - count + count ln(count / mean)), and 2 mean for a
// count of 0. +infinity where the counts cannot come from the mean: a mean
// below 0, or of 0 with a count above 0, or not finite. count >= 0.
double devianceTerm(double count, double mean);

// The sum of devianceTerm over the channels; counts and means of equal size.
double poissonDeviance(std::span<const double> counts, std::span<const double> means);

// Each channel's deviance residual sign(count - mean) sqrt(devianceTerm):
// their squares sum to poissonDeviance. counts and means of equal size.
std::vector<double> devianceResiduals(std::span<const double> counts,
                                      std::span<const double> means);
