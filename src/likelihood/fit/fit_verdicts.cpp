#include "likelihood/fit/fit_verdicts.h"

namespace {

std::size_t largestShare(const LikelihoodFit& fit) {
  std::size_t largest = 0;
  for (std::size_t i = 1; i < fit.components.size(); ++i) {
    if (fit.components[i].share > fit.components[largest].share) {
      largest = i;
    }
  }
  return largest;
}

// A component is told apart from the others where its share stands out of
// 0, its temperature's interval closes on both sides and holds no other
// component's temperature.
void judgeDetectability(LikelihoodFit& fit) {
  for (std::size_t i = 0; i < fit.components.size(); ++i) {
    ComponentFit& component = fit.components[i];
    const ProfileInterval& interval = component.temperatureInterval;
    bool detectable = component.share >= kDetectableShareSigmas * component.shareSigma &&
                      component.shareSigma > 0.0 && interval.lower && interval.upper;
    for (std::size_t j = 0; j < fit.components.size() && detectable; ++j) {
      const double other = fit.components[j].temperature;
      detectable = j == i || !(*interval.lower <= other && other <= *interval.upper);
    }
    component.detectable = fit.components.size() == 1 || detectable;
  }
}

}  // namespace

void judgeComponents(LikelihoodFit& fit) {
  judgeDetectability(fit);
  fit.mainComponent = largestShare(fit);
  const ComponentFit& main = fit.components[fit.mainComponent];
  fit.temperature = main.temperature;
  fit.temperatureInterval = main.temperatureInterval;
}
