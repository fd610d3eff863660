#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "likelihood/fit/thermal_fit.h"

// Which of the nested models that settings allow do the counts support?
// Each model is fitted; each is compared with the one it extends by the
// drop of the deviance and its likelihood-ratio p-value, and by AIC.

// Where a drop is so improbable for the simpler model, the larger one is needed.
inline constexpr double kModelRejectionProbability = 0.01;

struct ModelChoiceRow {
  ModelComposition composition;
  LikelihoodStatus status = LikelihoodStatus::NotConverged;
  double deviance = 0.0;
  std::int64_t degreesOfFreedom = 0;
  double probability = 0.0;  // of the fit's deviance (LikelihoodFit::probability)
  std::size_t freeParameters = 0;
  // Against the model this one extends: the same components without the
  // epithermal term for a row with it, else one component fewer; none for
  // the first and where either fit is not Ok.
  std::optional<double> drop;
  // The chi-square with the extra parameters as degrees of freedom. Where a
  // parameter of this model lies on its bound (a share of 0), the simpler
  // model sits on the edge of this one's range and the drop is smaller
  // than the chi-square says: the p-value is conservative.
  std::optional<double> dropProbability;
  bool parameterOnBound = false;
  double aic = 0.0;  // deviance + 2 free parameters (up to a constant of the counts)
};

struct ModelChoice {
  // By components, each without and (where settings have it) then with the
  // epithermal term.
  std::vector<ModelChoiceRow> rows;
  // From the simplest model on, the step to the extension (one component
  // more, or the epithermal term) whose drop is the most significant, while
  // one is (drop p < kModelRejectionProbability): the model where no
  // extension lowers the deviance significantly. None where the simplest
  // does not fit at all, or where no model describes the counts.
  std::optional<std::size_t> chosen;
  // Every model fitted has a p-value below kPoorFitProbability: the counts
  // reject them all, the nested comparison only says which fails least, and
  // the cause is likely outside the models (time zero, flight path, chopper
  // frequency, dwell time). Nothing is chosen then.
  bool noneDescribes = false;
  // The fit of the chosen model, with chosen.
  std::optional<LikelihoodFit> chosenFit;
};

// Judges 1 .. settings.composition.components Maxwellian components, with
// settings' epithermal term each without and with it, with the rest of
// settings as they are: every row from the rungs of one climb of the model
// ladder (model_ladder.h), so that each model's minimum is the one its fit
// alone would find; only the chosen model is described. The chosen row
// shows where its description ended (a deeper valley found by a profile
// moves it).
ModelChoice chooseModel(const SpectrumData& data, const LikelihoodSettings& settings);
