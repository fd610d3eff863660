/*
 * Turns a deviance and its degrees of freedom into the chi-square upper-tail probability.
 */
#include "likelihood/statistics/goodness_of_fit.h"

#include "likelihood/statistics/chi_square_tail.h"

double devianceProbability(double deviance, std::int64_t degreesOfFreedom) {
  return chiSquareTailProbability(deviance, static_cast<double>(degreesOfFreedom));
}
