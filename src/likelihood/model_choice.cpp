#include "likelihood/model_choice.h"

#include <algorithm>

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

}  // namespace

ModelChoice chooseModel(const SpectrumData& data, const LikelihoodSettings& settings) {
  ModelChoice choice;
  const std::size_t most =
      std::clamp<std::size_t>(settings.composition.components, 1, kMostComponents);
  for (std::size_t components = 1; components <= most; ++components) {
    LikelihoodSettings nested = settings;
    nested.composition.components = components;
    const LikelihoodFit fit = fitThermalSpectrum(data, nested);
    ModelChoiceRow row;
    row.composition = nested.composition;
    row.status = fit.status;
    row.deviance = fit.deviance;
    row.degreesOfFreedom = fit.degreesOfFreedom;
    row.freeParameters = static_cast<std::size_t>(std::count(fit.free.begin(), fit.free.end(), true));
    row.aic = fit.deviance + 2.0 * static_cast<double>(row.freeParameters);
    row.parameterOnBound = fit.status == LikelihoodStatus::Ok && anyOnBound(fit);
    if (!choice.rows.empty() && fit.status == LikelihoodStatus::Ok &&
        choice.rows.back().status == LikelihoodStatus::Ok) {
      const ModelChoiceRow& simpler = choice.rows.back();
      row.drop = simpler.deviance - fit.deviance;
      row.dropProbability = devianceProbability(
          *row.drop, static_cast<std::int64_t>(row.freeParameters - simpler.freeParameters));
    }
    choice.rows.push_back(row);
  }
  for (std::size_t i = 0; i < choice.rows.size(); ++i) {
    if (choice.rows[i].status != LikelihoodStatus::Ok) {
      break;
    }
    const bool last = i + 1 == choice.rows.size();
    if (last || !choice.rows[i + 1].dropProbability ||
        *choice.rows[i + 1].dropProbability >= kModelRejectionProbability) {
      choice.chosen = i;
      break;
    }
  }
  return choice;
}
