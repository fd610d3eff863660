/*
 * Gives the chi-square tail probability of a deviance at its degrees of freedom.
 */
#include "likelihood/goodness_of_fit.h"

#include "likelihood/chi_square_tail.h"

double devianceProbability(double deviance, std::int64_t degreesOfFreedom) {
  return chiSquareTailProbability(deviance, static_cast<double>(degreesOfFreedom));
}
