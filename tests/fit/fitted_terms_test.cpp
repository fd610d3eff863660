// The flux terms the likelihood picture draws under the total.
#include "fit/poisson/fitted_terms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "likelihood/terms/background_term.h"
#include "likelihood/terms/model_parameters.h"
#include "workspace/workspace.h"

namespace {

struct Component {
  double temperature;  // kelvin
  double neutrons;
};

// A fit of the components given, warmest first, as fitThermalSpectrum leaves it.
LikelihoodFit fitOf(const std::vector<Component>& components, double background, double slope,
                    double timeOffset) {
  LikelihoodFit fit;
  fit.status = LikelihoodStatus::Ok;
  fit.composition.components = components.size();
  const std::size_t parameters = modelParameters(fit.composition).size();
  fit.values.assign(parameters, 0.0);
  fit.free.assign(parameters, true);
  fit.values[kBackground] = background;
  fit.values[kSlope] = slope;
  fit.values[kTimeOffset] = timeOffset;
  double neutrons = 0.0;
  for (const Component& component : components) {
    neutrons += component.neutrons;
  }
  for (std::size_t i = 0; i < components.size(); ++i) {
    fit.values[amplitudeParameter(i)] = components[i].neutrons;
    fit.values[logTemperatureParameter(i)] = std::log(components[i].temperature);
    ComponentFit component;
    component.temperature = components[i].temperature;
    component.share = components[i].neutrons / neutrons;
    fit.components.push_back(component);
  }
  return fit;
}

TEST(FittedTerms, EachComponentIsItsOwnModelAndTheyAddUpToTheTotal) {
  const Workspace defaults;
  const ChannelTiming timing{.flightPath = defaults.flightPath, .dwellTime = defaults.dwellTime};
  const struct {
    std::vector<Component> components;
    double background, slope, timeOffset;
    DetectorResponse response;
    std::vector<const char*> names;
  } cases[] = {
      {{{300.0, 1e5}}, 10.0, 0.0, 0.0, {}, {"Komponente 1, 300.0 K (100.0 %)"}},
      // A slope and an offset of time zero: the slope is the background's
      // alone, the offset moves every term.
      {{{300.0, 7.5e4}, {80.0, 2.5e4}},
       10.0,
       -0.03,
       1.5,
       {},
       {"Komponente 1, 300.0 K (75.0 %)", "Komponente 2, 80.0 K (25.0 %)"}},
      // Three behind a thin detector and a slow chopper: the response is the
      // terms' as the total's.
      {{{900.0, 1e5}, {250.0, 1e5}, {50.0, 5e4}},
       5.0,
       0.0,
       0.0,
       {.thin = true, .openingTime = 5.0 * defaults.dwellTime},
       {"Komponente 1, 900.0 K (40.0 %)", "Komponente 2, 250.0 K (40.0 %)",
        "Komponente 3, 50.0 K (20.0 %)"}},
  };
  const std::vector<double> counts(962, 0.0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.components.size());
    const SpectrumData data{counts, timing, c.response};
    const LikelihoodFit fit = fitOf(c.components, c.background, c.slope, c.timeOffset);
    const std::vector<FittedTerm> terms = fittedFluxTerms(data, fit);
    ASSERT_EQ(terms.size(), c.components.size());

    ModelEvaluation total(data, fit.composition);
    total.evaluate(fit.values, {}, false);
    const double centre = slopeCentre(counts.size());
    for (std::size_t i = 0; i < terms.size(); ++i) {
      EXPECT_EQ(terms[i].name, c.names[i]);
      // The term alone is a model of one component with no background.
      ModelEvaluation alone(data);
      ParameterValues values(kParameterCount, 0.0);
      values[kAmplitude] = c.components[i].neutrons;
      values[kLogTemperature] = std::log(c.components[i].temperature);
      values[kTimeOffset] = c.timeOffset;
      alone.evaluate(values, {}, false);
      ASSERT_EQ(terms[i].means.size(), counts.size());
      for (std::size_t k = 0; k < counts.size(); ++k) {
        EXPECT_NEAR(terms[i].means[k], alone.means()[k], 1e-12 * alone.means()[k] + 1e-300)
            << i << " " << k;
      }
    }
    for (std::size_t k = 0; k < counts.size(); ++k) {
      double sum = c.background + c.slope * (static_cast<double>(k + 1) - centre);
      for (const FittedTerm& term : terms) {
        sum += term.means[k];
      }
      EXPECT_NEAR(sum, total.means()[k], 1e-9 * std::abs(total.means()[k]) + 1e-12) << k;
    }
  }
}

// A component the counts do not hold (a share within kDetectableShareSigmas
// of its sigma of 0, or a temperature on an end of the search range) is no
// term of its own; a lone component always is, and the epithermal term too.
TEST(FittedTerms, OnlyTheComponentsTheCountsHoldAreHeld) {
  const Workspace defaults;
  const ChannelTiming timing{.flightPath = defaults.flightPath, .dwellTime = defaults.dwellTime};
  const std::vector<double> counts(962, 0.0);
  const SpectrumData data{counts, timing};
  const struct {
    const char* why;
    double temperature;  // of the second component, kelvin
    double shareSigmas;  // its share in its standard deviations
    bool held;
  } cases[] = {
      {"a cold part that stands out", 80.0, 5.0, true},
      {"just two sigmas", 80.0, kDetectableShareSigmas, true},
      {"a share consistent with 0", 80.0, 1.5, false},
      {"on the lowest temperature searched", kLowestTemperature, 5.0, false},
      {"on the highest", kHighestTemperature, 5.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    LikelihoodFit fit = fitOf({{300.0, 7.5e4}, {c.temperature, 2.5e4}}, 10.0, 0.0, 0.0);
    fit.components[0].shareSigma = 0.01;
    fit.components[1].shareSigma = fit.components[1].share / c.shareSigmas;
    fit.composition.epithermal = true;
    fit.values.resize(modelParameters(fit.composition).size(), 0.0);
    fit.values[epithermalParameter(fit.composition, EpithermalPart::Cutoff)] = 0.9;
    fit.values[epithermalParameter(fit.composition, EpithermalPart::CutoffWidth)] = 0.1;
    const std::vector<FittedTerm> terms = fittedFluxTerms(data, fit);
    ASSERT_EQ(terms.size(), 3U);
    EXPECT_TRUE(terms[0].held);
    EXPECT_EQ(terms[1].held, c.held);
    EXPECT_EQ(terms[1].kind, FluxTermKind::Maxwellian);
    EXPECT_TRUE(terms[2].held);
    EXPECT_EQ(terms[2].kind, FluxTermKind::Epithermal);
  }
  // Alone, a component has no share to stand out with.
  EXPECT_TRUE(fittedFluxTerms(data, fitOf({{300.0, 1e5}}, 10.0, 0.0, 0.0)).front().held);
}

// The epithermal term draws as its own curve after the components: phi times
// its channel shares, the same offset of time zero; with the background the
// terms add up to the total.
TEST(FittedTerms, TheEpithermalTermIsACurveOfItsOwn) {
  const Workspace defaults;
  const ChannelTiming timing{.flightPath = defaults.flightPath, .dwellTime = defaults.dwellTime};
  const std::vector<double> counts(962, 0.0);
  const SpectrumData data{counts, timing, {.thin = true}};
  LikelihoodFit fit = fitOf({{300.0, 1e5}}, 10.0, 0.0, 0.5);
  fit.composition.epithermal = true;
  fit.values.resize(modelParameters(fit.composition).size(), 0.0);
  const EpithermalShape shape{.alpha = 0.05, .cutoff = 0.9, .cutoffWidth = 0.1};
  const auto at = [&](EpithermalPart part) { return epithermalParameter(fit.composition, part); };
  fit.values[at(EpithermalPart::Phi)] = 2000.0;
  fit.values[at(EpithermalPart::Alpha)] = shape.alpha;
  fit.values[at(EpithermalPart::Cutoff)] = shape.cutoff;
  fit.values[at(EpithermalPart::CutoffWidth)] = shape.cutoffWidth;
  fit.epithermal.share = 0.0512;
  const std::vector<FittedTerm> terms = fittedFluxTerms(data, fit);
  ASSERT_EQ(terms.size(), 2U);
  EXPECT_EQ(terms[0].name, "Komponente 1, 300.0 K (100.0 %)");
  EXPECT_EQ(terms[1].name, "epithermischer Anteil (5.1 %)");

  std::vector<double> shares(counts.size());
  channelEpithermalShares(shape, 0.5, timing, data.response, shares);
  ModelEvaluation total(data, fit.composition);
  total.evaluate(fit.values, {}, false);
  for (std::size_t k = 0; k < counts.size(); ++k) {
    EXPECT_NEAR(terms[1].means[k], 2000.0 * shares[k], 1e-12 * 2000.0 * shares[k] + 1e-300) << k;
    EXPECT_NEAR(10.0 + terms[0].means[k] + terms[1].means[k], total.means()[k],
                1e-9 * total.means()[k])
        << k;
  }
}

}  // namespace
