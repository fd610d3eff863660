#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fit/cli/option_values.h"
#include "fit/cli/word_choice.h"
#include "fit/fit_options.h"

// How each option of tofspek-fit reads its text into FitOptions. Contract of
// every conversion: option is the long name the message names ("--grid"),
// text the value as typed (empty for a flag, which is only converted when
// set); it returns the German reason when the text is not acceptable, else
// an empty text, and it may read fields converted in an earlier step.
using OptionConversion = std::string (*)(std::string_view option, const std::string& text,
                                         FitOptions& options);

// A whole number from 1: channels, columns, fitted channels.
template <std::optional<std::int32_t> FitOptions::*field>
std::string countFromOne(std::string_view option, const std::string& text, FitOptions& options) {
  options.*field = parseInteger(text);
  if (!(options.*field) || *(options.*field) < 1) {
    return refusedValue(option, text, "eine ganze Zahl ab 1");
  }
  return {};
}

// An instrument setting, a real greater than 0.
std::optional<float> positiveSetting(const std::string& text);
template <float FitOptions::*field>
std::string instrumentSetting(std::string_view option, const std::string& text,
                              FitOptions& options) {
  const auto value = positiveSetting(text);
  if (!value) {
    return refusedValue(option, text, "eine Zahl größer als 0");
  }
  options.*field = *value;
  return {};
}

// One word of choices.
template <auto field, const auto& choices>
std::string chosenWord(std::string_view option, const std::string& text, FitOptions& options) {
  const auto value = chosenValue(text, choices);
  if (!value) {
    return refusedValue(option, text, choiceWords(choices));
  }
  options.*field = *value;
  return {};
}

// A directory the outputs go to; not empty.
template <std::optional<std::string> FitOptions::*field>
std::string outputDirectory(std::string_view, const std::string& text, FitOptions& options) {
  if (text.empty()) {
    return "Ein Verzeichnis darf nicht leer sein.";
  }
  options.*field = text;
  return {};
}

// A flag that sets field.
template <bool FitOptions::*field>
std::string setFlag(std::string_view, const std::string&, FitOptions& options) {
  options.*field = true;
  return {};
}

// The options whose values need more than the forms above.
std::string convertBackground(std::string_view option, const std::string& text,
                              FitOptions& options);
std::string convertTimeZero(std::string_view option, const std::string& text, FitOptions& options);
std::string convertGrid(std::string_view option, const std::string& text, FitOptions& options);
std::string convertTimeOffset(std::string_view option, const std::string& text,
                              FitOptions& options);
std::string convertComponents(std::string_view option, const std::string& text,
                              FitOptions& options);
std::string convertDetectorEfficiency(std::string_view option, const std::string& text,
                                      FitOptions& options);
// Needs the instrument and the channel count converted before.
std::string convertOpeningTime(std::string_view option, const std::string& text,
                               FitOptions& options);
std::string convertEpithermalShape(std::string_view option, const std::string& text,
                                   FitOptions& options);
std::string convertTimeAxis(std::string_view option, const std::string& text, FitOptions& options);
std::string convertJobs(std::string_view option, const std::string& text, FitOptions& options);
std::string convertRunList(std::string_view option, const std::string& text, FitOptions& options);
