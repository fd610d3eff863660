/*
 * Computes the weighted mean in two passes over the same measurements. The first pass sums weights
 * and weighted temperatures, and the second sums chi-square about the mean found by the first.
 * Both passes skip the same measurements through usable.
 */
#include "fit/report/temperature_agreement.h"

#include <cmath>

#include "likelihood/statistics/chi_square_tail.h"

namespace {

bool usable(const TemperatureMeasurement& m) {
  // A NaN or non-positive side fails its "> 0" test. An infinite side makes sigma non-finite, so a
  // usable measurement always has a finite, positive weight.
  const double sigma = 0.5 * (m.sigmaBelow + m.sigmaAbove);
  return std::isfinite(m.temperature) && std::isfinite(sigma) && m.sigmaBelow > 0.0 &&
         m.sigmaAbove > 0.0;
}

double weight(const TemperatureMeasurement& m) {
  const double sigma = 0.5 * (m.sigmaBelow + m.sigmaAbove);
  return 1.0 / (sigma * sigma);
}

}  // namespace

TemperatureAgreement weighTemperatures(std::span<const TemperatureMeasurement> measurements) {
  TemperatureAgreement agreement;
  double weightSum = 0.0;
  double weightedSum = 0.0;
  for (const TemperatureMeasurement& m : measurements) {
    if (usable(m)) {
      ++agreement.measurements;
      weightSum += weight(m);
      weightedSum += weight(m) * m.temperature;
    }
  }
  // With nothing usable, the defaults return with measurements 0 and both optionals empty.
  if (agreement.measurements == 0) {
    return agreement;
  }
  agreement.mean = weightedSum / weightSum;
  // For example, two measurements with sigma 2 each have w = 0.25 each, a sum of 0.5, and a
  // meanSigma of 1 / sqrt(0.5) ≈ 1.41 K.
  agreement.meanSigma = 1.0 / std::sqrt(weightSum);
  for (const TemperatureMeasurement& m : measurements) {
    if (usable(m)) {
      const double deviation = m.temperature - agreement.mean;
      agreement.chiSquare += weight(m) * deviation * deviation;
    }
  }
  agreement.degreesOfFreedom = agreement.measurements - 1;
  // A single measurement has 0 degrees of freedom and chiSquare 0, and both optionals stay empty.
  if (agreement.degreesOfFreedom >= 1) {
    agreement.chiSquarePerDegree = agreement.chiSquare / agreement.degreesOfFreedom;
    agreement.probability =
        chiSquareTailProbability(agreement.chiSquare, agreement.degreesOfFreedom);
  }
  return agreement;
}
