#pragma once

#include <cstddef>
#include <span>

// A p-value of the deviance that holds at every count level.
//
// The deviance follows a chi-square distribution only where every channel
// holds many counts. At a few counts per channel a channel's deviance has a
// mean above 1 (0.3 counts: about 0.9, 2 counts: about 1.15) and a variance
// far from 2, and the chi-square p-value cries wolf at some count levels and
// can never warn at others. Here the null distribution of the deviance D is
// matched instead to a scaled chi-square s chi^2_f by two moments computed
// for the fitted means mu_k themselves:
//   mean     m = sum_k E[d(X_k, mu_k)] - p
//   variance v = Var(D - sum_k E[d(X, mu_k)]) - 2 p,
// X_k Poisson of mean mu_k, p the fitted parameters (which lower the mean by
// p and the variance by 2 p where the chi-square holds). The yardstick is the
// variance of D less its mean at the fitted means, not of D alone: where the
// counts are few, the fitted means (mostly the background) move with the
// counts, and D and its mean at the fitted means rise and fall together. To
// first order the fitted means move by H (x - mu), H the hat matrix of the
// Poisson fit, so that D - sum E[d] ~ sum_k (d_k - c_k x_k) with
//   c = W J (J^T W J)^-1 J^T g,  W = diag(1 / mu),  g_k = dE[d(X, mu_k)] / d mu_k,
// and v = sum_k (V_k - 2 c_k C_k + c_k^2 mu_k) - 2 p, C_k = Cov(d_k, X_k).
// With many counts E -> 1, V -> 2, g -> 0, and the p-value becomes the
// chi-square's with n - p degrees of freedom: the power to see a wrong model
// where counts are many is that of the chi-square. A parametric bootstrap
// would refit hundreds of times for no better calibration.

// The moments of one channel's deviance d(X, mu) = 2 (mu - X + X ln(X / mu))
// under X ~ Poisson(mu), mu >= 0.
struct ChannelDevianceMoments {
  double mean = 0.0;
  double variance = 0.0;
  double covarianceWithCount = 0.0;  // Cov(d, X); d E[d] / d mu = this / mu
};
// Exact sums over the counts, tabulated and interpolated below a mean of 50,
// the series in 1 / mu beyond (errors below 3e-5 of the variance per channel
// there).
ChannelDevianceMoments channelDevianceMoments(double mean);

// The slopes d mean_k / d parameter of one free parameter at the fit over
// the channels first .. first + values.size() - 1, 0 on every other: a
// parameter of one spectrum of several fitted together moves that
// spectrum's channels only.
struct SlopeColumn {
  std::size_t first = 0;
  std::span<const double> values;
};

// The probability that the model, if right, gives a deviance of at least
// deviance. means: the fitted expected counts of the n channels; slopes:
// the columns of the p free parameters at the fit, each within the n
// channels. 1 for a deviance <= 0, 0 for one that is not finite; falls back
// to the chi-square with n - p degrees of freedom where the moments do not
// define a scaled chi-square. Takes the time of the columns' lengths and
// their overlaps, not n p^2.
double calibratedDevianceProbability(double deviance, std::span<const double> means,
                                     std::span<const SlopeColumn> slopes);
