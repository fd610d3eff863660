/*
 * Checks weighTemperatures, which combines temperature measurements, each given as a value with
 * two sigmas, into a weighted mean, the sigma of that mean, a chi-square with its degrees of
 * freedom and, from two measurements on, a probability. The first test runs a table of cases
 * against those sums. The second compares the probability with kAgreementProbability on a close
 * pair and a scattered triple, and checks what empty input gives.
 */
#include "fit/report/temperature_agreement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A NaN temperature or sigma marks a measurement that weighTemperatures must leave out.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// One row of the table: its input, the number of measurements expected to count, and the expected
// mean, mean sigma and chi-square.
struct AgreementCase {
  const char* what;
  std::vector<TemperatureMeasurement> measurements;
  int used;
  double mean, meanSigma, chiSquare;
};

TEST(TemperatureAgreement, WeightedMeanSigmaAndChiSquare) {
  // In "equal temperatures" the sigmas 2 and 1 give weights 1/4 and 1, so the mean sigma is
  // 1/sqrt(1.25); in "one alone" the sigma (0.5 + 0.7) / 2 = 0.6 is the mean sigma itself.
  const AgreementCase cases[] = {
      {"equal temperatures", {{300, 2, 2}, {300, 1, 1}}, 2, 300.0, 1.0 / std::sqrt(1.25), 0.0},
      // w = 1 and 1: mean in the middle, each 1 K away.
      {"two apart", {{100, 1, 1}, {102, 1, 1}}, 2, 101.0, std::sqrt(0.5), 2.0},
      // The asymmetric one weighs with sigma (1 + 3) / 2 = 2, w = 1/4:
      // mean (100 + 110/4) / 1.25 = 102, chi2 = 4 + 64/4 = 20.
      {"asymmetric", {{100, 1, 1}, {110, 1, 3}}, 2, 102.0, 1.0 / std::sqrt(1.25), 20.0},
      {"one alone", {{450, 0.5, 0.7}}, 1, 450.0, 0.6, 0.0},
      // Left out: no finite temperature or sigma, a sigma of 0.
      {"unusable left out",
       {{kNan, 1, 1}, {200, 0, 1}, {200, 1, kNan}, {250, 2, 2}},
       1,
       250.0,
       2.0,
       0.0},
  };
  for (const AgreementCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TemperatureAgreement agreement = weighTemperatures(c.measurements);
    EXPECT_EQ(agreement.measurements, c.used);
    EXPECT_NEAR(agreement.mean, c.mean, 1e-12);
    EXPECT_NEAR(agreement.meanSigma, c.meanSigma, 1e-12);
    EXPECT_NEAR(agreement.chiSquare, c.chiSquare, 1e-9);
    // Degrees of freedom are always the used count less one, so one measurement gives 0 and no
    // probability.
    EXPECT_EQ(agreement.degreesOfFreedom, c.used - 1);
    EXPECT_EQ(agreement.probability.has_value(), c.used >= 2);
  }
}

TEST(TemperatureAgreement, ProbabilityOfTheChiSquareDecidesAgreement) {
  // chi2 = 2 at 1 degree of freedom: P(chi2 >= 2) = erfc(1) = 0.157.
  const std::vector<TemperatureMeasurement> near = {{100, 1, 1}, {102, 1, 1}};
  const TemperatureAgreement agreeing = weighTemperatures(near);
  EXPECT_NEAR(*agreeing.probability, std::erfc(1.0), 1e-12);
  EXPECT_NEAR(*agreeing.chiSquarePerDegree, 2.0, 1e-12);
  EXPECT_GE(*agreeing.probability, kAgreementProbability);

  // Three files 10 sigma apart: chi2 = 200 at 2 degrees, P = exp(-100).
  const std::vector<TemperatureMeasurement> far = {{290, 1, 1}, {300, 1, 1}, {310, 1, 1}};
  const TemperatureAgreement scattered = weighTemperatures(far);
  EXPECT_NEAR(scattered.chiSquare, 200.0, 1e-9);
  EXPECT_NEAR(*scattered.chiSquarePerDegree, 100.0, 1e-9);
  EXPECT_NEAR(*scattered.probability / std::exp(-100.0), 1.0, 1e-9);
  EXPECT_LT(*scattered.probability, kAgreementProbability);

  // With nothing to weigh, nothing is counted and no chi-square per degree exists.
  const TemperatureAgreement none = weighTemperatures({});
  EXPECT_EQ(none.measurements, 0);
  EXPECT_FALSE(none.chiSquarePerDegree.has_value());
}

}  // namespace
