#include "likelihood/fit/model_choice.h"

#include <algorithm>
#include <utility>

#include "likelihood/fit/fit_stages.h"
#include "likelihood/statistics/goodness_of_fit.h"

namespace {

// A fitted parameter on its bound.
bool anyOnBound(const LikelihoodFit& fit) {
  const std::vector<ParameterDescription> parameters = modelParameters(fit.composition);
  for (std::size_t p = 0; p < parameters.size(); ++p) {
    if (!fit.free[p]) {
      continue;
    }
    if (onBound(parameters[p], fit.values[p])) {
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
  const bool oneComponentMore =
      larger.components == simpler.components + 1 && larger.epithermal == simpler.epithermal;
  const bool epithermalAdded =
      larger.components == simpler.components && larger.epithermal && !simpler.epithermal;
  return oneComponentMore || epithermalAdded;
}

// The ladder's rung of composition; none where the ladder ended below it.
const LadderRung* rungOf(const std::vector<LadderRung>& rungs,
                         const ModelComposition& composition) {
  const auto rung = std::find_if(rungs.begin(), rungs.end(), [&](const LadderRung& r) {
    return r.composition.components == composition.components &&
           r.composition.epithermal == composition.epithermal;
  });
  return rung == rungs.end() ? nullptr : &*rung;
}

// The fit of composition judged on its rung (none: the ladder ended below
// it), not yet described.
LikelihoodFit judgedFit(const SpectrumData& data, const LikelihoodSettings& settings,
                        const ModelComposition& composition, const LadderRung* rung) {
  LikelihoodSettings nested = settings;
  nested.composition = composition;
  LikelihoodFit fit = openFit(data, nested);
  if (fit.status == LikelihoodStatus::NotConverged && rung != nullptr) {
    ModelEvaluation model(data, composition);
    judgeRung(fit, model, data, *rung);
  }
  return fit;
}

// A judged fit's row, without its comparison to the model it extends.
ModelChoiceRow rowOf(const LikelihoodFit& fit) {
  ModelChoiceRow row;
  row.composition = fit.composition;
  row.status = fit.status;
  row.deviance = fit.deviance;
  row.degreesOfFreedom = fit.degreesOfFreedom;
  row.probability = fit.probability;
  row.freeParameters = static_cast<std::size_t>(std::count(fit.free.begin(), fit.free.end(), true));
  row.aic = fit.deviance + 2.0 * static_cast<double>(row.freeParameters);
  row.parameterOnBound = fit.status == LikelihoodStatus::Ok && anyOnBound(fit);
  return row;
}

// Every model's row, from one climb of the ladder: a model's search starts
// from the rung below it whether it is fitted alone or beside others.
// Every model judged, with its row: the chosen one's fit goes on to be
// described without being judged again.
struct JudgedModels {
  std::vector<LikelihoodFit> fits;
  std::vector<ModelChoiceRow> rows;
};

JudgedModels judgedModels(const SpectrumData& data, const LikelihoodSettings& settings,
                          const std::vector<LadderRung>& rungs) {
  JudgedModels judged;
  std::vector<ModelChoiceRow>& rows = judged.rows;
  const std::size_t most =
      std::clamp<std::size_t>(settings.composition.components, 1, kMostComponents);
  const bool epithermal = settings.composition.epithermal;
  for (std::size_t components = 1; components <= most; ++components) {
    for (const bool withEpithermal : {false, true}) {
      if (withEpithermal && !epithermal) {
        continue;
      }
      const ModelComposition composition{.components = components, .epithermal = withEpithermal};
      judged.fits.push_back(judgedFit(data, settings, composition, rungOf(rungs, composition)));
      ModelChoiceRow row = rowOf(judged.fits.back());
      // The row it extends: its sibling without the term just before it, else
      // the one of a component fewer, a pair of rows back where rows come in
      // pairs.
      const std::size_t back = withEpithermal ? 1 : (epithermal ? 2 : 1);
      if (components > 1 || withEpithermal) {
        const ModelChoiceRow& simpler = rows[rows.size() - back];
        row.dropProbability = dropProbability(simpler, row);
        if (row.dropProbability) {
          row.drop = devianceDrop(simpler, row);
        }
      }
      rows.push_back(row);
    }
  }
  return judged;
}

// From the simplest model on, the step to the extension whose drop is the
// most significant, while one is.
std::size_t climbWhileSignificant(const std::vector<ModelChoiceRow>& rows) {
  std::size_t current = 0;
  for (;;) {
    std::optional<std::size_t> next;
    double nextProbability = kModelRejectionProbability;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (!extendsByOneStep(rows[current].composition, rows[i].composition)) {
        continue;
      }
      const std::optional<double> p = dropProbability(rows[current], rows[i]);
      if (p && *p < nextProbability) {
        nextProbability = *p;
        next = i;
      }
    }
    if (!next) {
      return current;
    }
    current = *next;
  }
}

}  // namespace

ModelChoice chooseModel(const SpectrumData& data, const LikelihoodSettings& settings) {
  ModelChoice choice;
  const double backgroundStart = settings.backgroundStart.value_or(tailBackground(data.counts));
  const std::vector<LadderRung> rungs = climbModelLadder(data, settings, backgroundStart, true);
  JudgedModels judged = judgedModels(data, settings, rungs);
  choice.rows = std::move(judged.rows);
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
  const std::size_t chosen = climbWhileSignificant(choice.rows);
  ModelChoiceRow& row = choice.rows[chosen];
  LikelihoodFit fit = std::move(judged.fits[chosen]);
  ModelEvaluation model(data, row.composition);
  // Every row the climb reaches is Ok, so its rung exists.
  describeFit(fit, model, data, backgroundStart, rungOf(rungs, row.composition)->shapeSettled);
  // A description that found a deeper valley moved the fit: its row shows
  // where it ended.
  row.deviance = fit.deviance;
  row.probability = fit.probability;
  row.aic = fit.deviance + 2.0 * static_cast<double>(row.freeParameters);
  choice.chosen = chosen;
  choice.chosenFit = std::move(fit);
  return choice;
}
