#pragma once

#include <span>
#include <string>

#include "fit/file_outcome.h"

// With --model-choice, after the table: for each fitted file the models
// compared (deviance, degrees of freedom, the drop against the simpler model
// with its likelihood-ratio p-value, AIC) and the model chosen. Empty
// without a model choice.
std::string formatModelChoiceTables(std::span<const FileOutcome> outcomes);
