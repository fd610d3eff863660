#include "fit/temperature_agreement.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>

namespace {

bool usable(const TemperatureMeasurement& m) {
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
  if (agreement.measurements == 0) {
    return agreement;
  }
  agreement.mean = weightedSum / weightSum;
  agreement.meanSigma = 1.0 / std::sqrt(weightSum);
  for (const TemperatureMeasurement& m : measurements) {
    if (usable(m)) {
      const double deviation = m.temperature - agreement.mean;
      agreement.chiSquare += weight(m) * deviation * deviation;
    }
  }
  agreement.degreesOfFreedom = agreement.measurements - 1;
  if (agreement.degreesOfFreedom >= 1) {
    agreement.chiSquarePerDegree = agreement.chiSquare / agreement.degreesOfFreedom;
    const boost::math::chi_squared distribution(agreement.degreesOfFreedom);
    agreement.probability =
        boost::math::cdf(boost::math::complement(distribution, agreement.chiSquare));
  }
  return agreement;
}
