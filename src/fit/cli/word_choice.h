#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "fit/fit_options.h"

// An option that takes one of a few words, each naming a value.
template <typename Value>
struct WordChoice {
  std::string_view word;
  Value value;
};

// The value whose word text is; none when it is no word of choices.
template <typename Value, std::size_t count>
std::optional<Value> chosenValue(std::string_view text,
                                 const std::array<WordChoice<Value>, count>& choices) {
  for (const WordChoice<Value>& choice : choices) {
    if (text == choice.word) {
      return choice.value;
    }
  }
  return std::nullopt;
}

// "a, b oder c": the words a choice takes, for the message that refuses another.
template <typename Value, std::size_t count>
std::string choiceWords(const std::array<WordChoice<Value>, count>& choices) {
  std::string words;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) {
      words += i + 1 == count ? " oder " : ", ";
    }
    words += choices[i].word;
  }
  return words;
}

// The words of tofspek-fit's choices; the first is each one's default.
inline constexpr std::array<WordChoice<FitMethod>, 2> kMethods{
    {{"poisson", FitMethod::Poisson}, {"classic", FitMethod::Classic}}};
inline constexpr std::array<WordChoice<BackgroundShape>, 2> kBackgroundShapes{
    {{"flat", BackgroundShape::Flat}, {"linear", BackgroundShape::Linear}}};
inline constexpr std::array<WordChoice<SpectrumAxisKind>, 4> kSpectrumAxes{
    {{"channel", SpectrumAxisKind::Channel},
     {"time", SpectrumAxisKind::Time},
     {"wavelength", SpectrumAxisKind::Wavelength},
     {"energy", SpectrumAxisKind::Energy}}};
inline constexpr std::array<WordChoice<OutputFormat>, 3> kFormats{
    {{"table", OutputFormat::Table}, {"csv", OutputFormat::Csv}, {"json", OutputFormat::Json}}};
