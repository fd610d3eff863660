/*
 * Turns options typed on the command line or passed as Python keywords into FitOptions, and
 * refuses combinations that no single option can judge. convertTypedOptions walks kSteps in order.
 * Each step first converts its own options, then runs the cross checks tied to it, so a check sees
 * every option of its step and of the earlier steps already converted. The first German reason
 * ends the walk.
 */
#include "fit/cli/typed_options.h"

#include <algorithm>
#include <array>

namespace {

const TypedOption* typedNamed(const std::vector<TypedOption>& typed, std::string_view longName) {
  const auto found = std::find_if(typed.begin(), typed.end(), [longName](const TypedOption& given) {
    return given.record->longName() == longName;
  });
  return found == typed.end() ? nullptr : &*found;
}

// "--a, --b und --c gelten nur für --method poisson." for the options of group.
std::string onlyForPoisson(PoissonOnly group) {
  std::vector<std::string_view> names;
  for (const FitOptionRecord& record : fitOptionRecords()) {
    if (record.poissonOnly == group) {
      names.push_back(record.longName());
    }
  }
  std::string sentence;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      sentence += i + 1 == names.size() ? " und " : ", ";
    }
    sentence += names[i];
  }
  return sentence + (names.size() == 1 ? " gilt" : " gelten") + " nur für --method poisson.";
}

// The reason when an option of group is given beside the classic method.
std::string refusedBesideClassic(const std::vector<TypedOption>& typed, const FitOptions& options,
                                 PoissonOnly group) {
  // Only whether an option of the group was typed counts, not its value, so an option typed with
  // its default is still refused beside the classic method.
  const bool given = std::any_of(typed.begin(), typed.end(), [group](const TypedOption& option) {
    return option.record->poissonOnly == group;
  });
  return options.method == FitMethod::Classic && given ? onlyForPoisson(group) : std::string();
}

// -t is a short word for --axis time and contradicts any other axis.
std::string axesAgree(const std::vector<TypedOption>& typed, const FitOptions&) {
  const TypedOption* axis = typedNamed(typed, kAxisOption);
  // chosenValue gives none for a word that is no axis, and none differs from Time, so such a word
  // is refused here as well.
  if (axis != nullptr && typedNamed(typed, kTimeAxisOption) != nullptr &&
      chosenValue(axis->text, kSpectrumAxes) != SpectrumAxisKind::Time) {
    return "-t (die Flugzeit) widerspricht --axis " + axis->text + ".";
  }
  return {};
}

// The method's own options; the fit window's first channel before its last.
std::string methodAgrees(const std::vector<TypedOption>& typed, const FitOptions& options) {
  // The classic scan, as the dialogue's, sums its chi-square from channel 1.
  for (const PoissonOnly group : {PoissonOnly::BackgroundAndOffset, PoissonOnly::FitStart}) {
    // The Poisson-only groups are checked before the window, so with the classic method a typed
    // fit start gets the Poisson message, not one about the window; the model terms are checked
    // after the window.
    if (std::string reason = refusedBesideClassic(typed, options, group); !reason.empty()) {
      return reason;
    }
  }
  if (options.fitStartChannel && options.fitEndChannel &&
      *options.fitStartChannel >= *options.fitEndChannel) {
    // Equal channels (start 30, end 30) are refused too; both are quoted as typed, not as
    // converted.
    return std::string(kFitStartOption) + " " + typedNamed(typed, kFitStartOption)->text +
           " liegt nicht vor " + std::string(kFitEndOption) + " " +
           typedNamed(typed, kFitEndOption)->text + ".";
  }
  return refusedBesideClassic(typed, options, PoissonOnly::ModelTerms);
}

std::string somethingToFit(const std::vector<TypedOption>&, const FitOptions& options) {
  // A run list alone is enough; this check follows RunList, the last of kSteps, so --runs has been
  // converted by then.
  if (options.files.empty() && !options.runList) {
    return "Keine Datei angegeben.";
  }
  return {};
}

// A check across options, made once its step's options are read.
struct CrossCheck {
  ConversionStep after;
  std::string (*check)(const std::vector<TypedOption>&, const FitOptions&);
};
constexpr std::array<CrossCheck, 3> kCrossChecks{{
    {ConversionStep::Pictures, axesAgree},
    {ConversionStep::Format, methodAgrees},
    {ConversionStep::RunList, somethingToFit},
}};

constexpr std::array<ConversionStep, 8> kSteps{
    ConversionStep::Instrument,  ConversionStep::Ranges, ConversionStep::Model,
    ConversionStep::Pictures,    ConversionStep::Format, ConversionStep::Jobs,
    ConversionStep::Directories, ConversionStep::RunList};

}  // namespace

bool countsAsGiven(const FitOptionRecord& record, const std::string& text) {
  // An empty path counts as given so that its conversion can refuse it; an empty number or word is
  // dropped as if untyped.
  return record.kind == ValueKind::Path || !text.empty();
}

std::string convertTypedOptions(const std::vector<TypedOption>& typed, FitOptions& options) {
  // A failing conversion returns at once, leaving options filled only by the steps before it.
  for (const ConversionStep step : kSteps) {
    for (const TypedOption& option : typed) {
      if (option.record->step != step) {
        continue;
      }
      if (std::string reason =
              option.record->convert(option.record->longName(), option.text, options);
          !reason.empty()) {
        return reason;
      }
    }
    for (const CrossCheck& cross : kCrossChecks) {
      if (cross.after != step) {
        continue;
      }
      if (std::string reason = cross.check(typed, options); !reason.empty()) {
        return reason;
      }
    }
  }
  return {};
}

std::optional<std::vector<TypedOption>> typedFromKeywords(
    const std::vector<KeywordText>& keywords) {
  std::vector<TypedOption> typed;
  // known counts each keyword that matched a record with Python use, whether or not its value is
  // kept, so an empty number still counts as known.
  std::size_t known = 0;
  for (const FitOptionRecord& record : fitOptionRecords()) {
    const auto given = std::find_if(
        keywords.begin(), keywords.end(),
        [&record](const KeywordText& keyword) { return keyword.first == record.keyword; });
    if (record.python == PythonUse::None || given == keywords.end()) {
      continue;
    }
    ++known;
    if (record.kind == ValueKind::Flag || countsAsGiven(record, given->second)) {
      typed.push_back({&record, given->second});
    }
  }
  // A shortfall means a keyword names no record, names one without Python use, or appears twice,
  // since find_if matches only its first; two keywords of which one matches give 1 against 2 and
  // so none.
  if (known != keywords.size()) {
    return std::nullopt;
  }
  return typed;
}
