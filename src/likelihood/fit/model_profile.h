#pragma once

#include <vector>

#include "likelihood/intervals/profile_likelihood.h"
#include "likelihood/terms/spectrum_model.h"

// The profile of a spectrum model's deviance about a minimum, on an
// evaluation of its own, so that its probes leave the fit's evaluation as it
// was. A probe that settles from nowhere else starts the amplitudes,
// background and slope afresh about its values (linearStart).
class ModelProfile {
 public:
  ModelProfile(const SpectrumData& data, const ModelComposition& composition,
               const DevianceMinimum& best, double backgroundStart,
               std::vector<ParameterValues> restarts = {});
  ModelProfile(const ModelProfile&) = delete;
  ModelProfile& operator=(const ModelProfile&) = delete;

  DevianceProfile& profile() { return profile_; }

 private:
  ModelEvaluation model_;
  DevianceProfile profile_;
};
