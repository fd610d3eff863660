#include "likelihood/model_choice.h"

#include <algorithm>
#include <utility>

#include "likelihood/goodness_of_fit.h"

namespace {

// A fitted parameter on its bound, with the relative margin the minimiser
// leaves there.
bool anyOnBound(const LikelihoodFit& fit) {
  const std::vector<ParameterDescription> parameters = modelParameters(fit.composition);
  for (std::size_t p = 0; p < parameters.size(); ++p) {
    if (!fit.free[p]) {
      continue;
    }
    const double value = fit.values[p];
    const double margin = 1e-9 * std::max(1.0, std::abs(value));
    if (value - parameters[p].lower <= margin || parameters[p].upper - value <= margin) {
      return true;
    }
  }
  return false;
}

// How far larger lowers the deviance of simpler. The larger model holds the
// simpler one, so its minimum lies no higher: where it comes out a hair above
// (a term that adds nothing, its amplitude on the bound 0, each fit settled
// within its tolerance), the drop is 0, not a negative one.
double devianceDrop(const ModelChoiceRow& simpler, const ModelChoiceRow& larger) {
  return std::max(simpler.deviance - larger.deviance, 0.0);
}

// The likelihood-ratio p of larger against simpler, where both are fitted.
std::optional<double> dropProbability(const ModelChoiceRow& simpler, const ModelChoiceRow& larger) {
  if (simpler.status != LikelihoodStatus::Ok || larger.status != LikelihoodStatus::Ok) {
    return std::nullopt;
  }
  return devianceProbability(
      devianceDrop(simpler, larger),
      static_cast<std::int64_t>(larger.freeParameters - simpler.freeParameters));
}

// Does larger extend simpler by one step: one component more, or the epithermal term?
bool extendsByOneStep(const ModelComposition& simpler, const ModelComposition& larger) {
  const bool oneComponentMore = larger.components == simpler.components + 1 &&
                                larger.epithermal == simpler.epithermal;
  const bool epithermalAdded = larger.components == simpler.components && larger.epithermal &&
                               !simpler.epithermal;
  return oneComponentMore || epithermalAdded;
}

}  // namespace

ModelChoice chooseModel(const SpectrumData& data, const LikelihoodSettings& settings) {
  ModelChoice choice;
  std::vector<LikelihoodFit> fits;
  const std::size_t most =
      std::clamp<std::size_t>(settings.composition.components, 1, kMostComponents);
  const bool epithermal = settings.composition.epithermal;
  for (std::size_t components = 1; components <= most; ++components) {
    for (const bool withEpithermal : {false, true}) {
      if (withEpithermal && !epithermal) {
        continue;
      }
      LikelihoodSettings nested = settings;
      nested.composition = {.components = components, .epithermal = withEpithermal};
      const LikelihoodFit fit = fitThermalSpectrum(data, nested);
      ModelChoiceRow row;
      row.composition = nested.composition;
      row.status = fit.status;
      row.deviance = fit.deviance;
      row.degreesOfFreedom = fit.degreesOfFreedom;
      row.probability = fit.probability;
      row.freeParameters =
          static_cast<std::size_t>(std::count(fit.free.begin(), fit.free.end(), true));
      row.aic = fit.deviance + 2.0 * static_cast<double>(row.freeParameters);
      row.parameterOnBound = fit.status == LikelihoodStatus::Ok && anyOnBound(fit);
      // The row it extends: its sibling without the term just before it, else
      // the one of a component fewer, a pair of rows back where rows come in
      // pairs.
      const std::size_t back = withEpithermal ? 1 : (epithermal ? 2 : 1);
      if (components > 1 || withEpithermal) {
        const ModelChoiceRow& simpler = choice.rows[choice.rows.size() - back];
        row.dropProbability = dropProbability(simpler, row);
        if (row.dropProbability) {
          row.drop = devianceDrop(simpler, row);
        }
      }
      choice.rows.push_back(row);
      fits.push_back(fit);
    }
  }
  if (choice.rows.front().status != LikelihoodStatus::Ok) {
    return choice;
  }
  choice.noneDescribes =
      std::none_of(choice.rows.begin(), choice.rows.end(), [](const ModelChoiceRow& row) {
        return row.status == LikelihoodStatus::Ok && row.probability >= kPoorFitProbability;
      });
  if (choice.noneDescribes) {
    return choice;
  }
  std::size_t current = 0;
  for (;;) {
    std::optional<std::size_t> next;
    double nextProbability = kModelRejectionProbability;
    for (std::size_t i = 0; i < choice.rows.size(); ++i) {
      if (!extendsByOneStep(choice.rows[current].composition, choice.rows[i].composition)) {
        continue;
      }
      const std::optional<double> p = dropProbability(choice.rows[current], choice.rows[i]);
      if (p && *p < nextProbability) {
        nextProbability = *p;
        next = i;
      }
    }
    if (!next) {
      break;
    }
    current = *next;
  }
  choice.chosen = current;
  choice.chosenFit = std::move(fits[current]);
  return choice;
}
