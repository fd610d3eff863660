#pragma once

#include <cstdint>

// The probability that a model that is right gives a deviance of at least
// deviance over degreesOfFreedom degrees of freedom (the chi-square
// distribution, which the deviance follows for counts that are not too
// small). 1 for a deviance <= 0; 0 without a degree of freedom or for a
// deviance that is not finite.
double devianceProbability(double deviance, std::int64_t degreesOfFreedom);
