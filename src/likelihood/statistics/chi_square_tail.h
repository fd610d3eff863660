#pragma once

// The probability that a chi-square variable with degreesOfFreedom degrees
// of freedom is at least value: the p-value of a chi-square or of a deviance.
// 1 for a value <= 0; 0 with less than one degree of freedom or for a value
// that is not finite.
double chiSquareTailProbability(double value, double degreesOfFreedom);
