// The floor of a linear profile on Poisson counts of a beam with an
// epithermal part: it never lies above the minimum the profile's search
// finds, whether the shapes held lie near the counts or far off, with the
// background flat or sloped and with phi pushed onto its bound; along the
// search it rises to that minimum, so that a search far from the best can
// be given up early.
#include "likelihood/fit/profile_floor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "likelihood/fit/model_ladder.h"
#include "likelihood/minimiser/deviance_minimum.h"
#include "support/beam_replicas.h"

namespace {

TEST(ProfileFloor, NeverAboveTheProfilesMinimumAndMeetsIt) {
  const ModelComposition composition{.components = 1, .epithermal = true};
  BeamTruth truth = withEpithermalPart(maxwellianBeam({{300.0, 2e5}}, 20.0), 0.05,
                                       {.alpha = 0.05, .cutoff = 0.9, .cutoffWidth = 0.1});
  const std::vector<double> counts = poissonCounts(expectedBeamCounts(truth), 71);
  const SpectrumData data{counts, truth.timing};
  const struct {
    std::string label;
    double temperature;
    double cutoff;
    BackgroundShape background;
  } cases[] = {
      {"the beam's shapes", 300.0, 0.9, BackgroundShape::Flat},
      {"the beam's shapes, sloped background", 300.0, 0.9, BackgroundShape::Linear},
      // The epithermal term cannot help: phi ends on its bound 0.
      {"too cold, narrow cut-off", 40.0, 0.6, BackgroundShape::Flat},
      {"far too hot, wide cut-off", 5000.0, 2.0, BackgroundShape::Linear},
      {"a little warm", 400.0, 1.4, BackgroundShape::Flat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ModelEvaluation model(data, composition);
    const LikelihoodSettings settings{.composition = composition, .backgroundShape = c.background};
    const ParameterMask linear = freeParameters(composition, settings, false);
    ParameterValues shapes(model.parameters().size(), 0.0);
    shapes[kAmplitude] = 1.0;
    shapes[kLogTemperature] = std::log(c.temperature);
    shapes[epithermalParameter(composition, EpithermalPart::Phi)] = 0.01;
    shapes[epithermalParameter(composition, EpithermalPart::Alpha)] = 0.05;
    shapes[epithermalParameter(composition, EpithermalPart::Cutoff)] = c.cutoff;
    shapes[epithermalParameter(composition, EpithermalPart::CutoffWidth)] = 0.1;
    const ParameterValues start = linearStart(model, counts, shapes, 20.0);
    // The floor at every step of the search, which it leaves as it was.
    std::vector<double> floors;
    const SearchCheck record = [&](const ParameterValues& values, double) {
      floors.push_back(linearProfileFloor(model, counts, values, linear));
      return false;
    };
    const DevianceMinimum minimum = minimise(model, start, linear, {}, record);
    ASSERT_TRUE(minimum.converged());
    floors.push_back(linearProfileFloor(model, counts, minimum.values, linear));
    // Below the minimum by no more than the rounding of a sum over the
    // channels; never above it beyond that.
    const double rounding = 1e-9 * minimum.deviance;
    for (std::size_t step = 0; step < floors.size(); ++step) {
      EXPECT_LE(floors[step], minimum.deviance + rounding) << "step " << step;
    }
    EXPECT_NEAR(floors.back(), minimum.deviance, rounding);
    // A search from afar knows its floor before its last steps.
    const auto known = std::find_if(floors.begin(), floors.end(), [](double floor) {
      return floor > -std::numeric_limits<double>::infinity();
    });
    EXPECT_LT(known - floors.begin(), static_cast<std::ptrdiff_t>(floors.size()) - 2);
  }
}

}  // namespace
