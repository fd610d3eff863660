/*
 * Returns the chi-square upper tail through Boost's complemented cdf, with guards that return 0 or
 * 1 before any invalid argument reaches Boost.
 */
#include "likelihood/statistics/chi_square_tail.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>

double chiSquareTailProbability(double value, double degreesOfFreedom) {
  if (!(degreesOfFreedom >= 1.0) || !std::isfinite(value)) {
    return 0.0;
  }
  if (value <= 0.0) {
    return 1.0;
  }
  const boost::math::chi_squared_distribution<double> distribution(degreesOfFreedom);
  return boost::math::cdf(boost::math::complement(distribution, value));
}
