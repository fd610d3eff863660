/*
 * Gives a deviance profile an evaluation of its own, built from data and composition, whose probes
 * restart from the given values or from fresh linear starts.
 */
#include "likelihood/fit/model_profile.h"

#include <span>
#include <utility>

// model_ is declared before profile_, so it is built first; profile_ and the lambda's captured
// this both rely on it, and the class is non-copyable because of that pointer.
ModelProfile::ModelProfile(const SpectrumData& data, const ModelComposition& composition,
                           const DevianceMinimum& best, double backgroundStart,
                           std::vector<ParameterValues> restarts)
    : model_(data, composition),
      profile_(model_, best,
               ProfileStarts{std::move(restarts), [this, counts = data.counts,
                                                   backgroundStart](const ParameterValues& values) {
                               return linearStart(model_, counts, values, backgroundStart);
                             }}) {}
