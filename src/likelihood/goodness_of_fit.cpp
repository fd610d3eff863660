#include "likelihood/goodness_of_fit.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>

double devianceProbability(double deviance, std::int64_t degreesOfFreedom) {
  if (degreesOfFreedom < 1 || !std::isfinite(deviance)) {
    return 0.0;
  }
  if (deviance <= 0.0) {
    return 1.0;
  }
  const boost::math::chi_squared_distribution<double> distribution(
      static_cast<double>(degreesOfFreedom));
  return boost::math::cdf(boost::math::complement(distribution, deviance));
}
