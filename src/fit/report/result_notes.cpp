/*
 * Builds the German remarks string for one file's result. resultNotes takes the method's own notes
 * (Poisson before classic), then appends the outcome's warnings, the defaults taken, the reading
 * hint and a note on failed writes, and joins them all with "; " through joinNotes. misfitCauses
 * supplies the clause naming causes outside the models, which poissonNotes attaches when model
 * choice found no model that describes the counts.
 */
#include "fit/report/result_notes.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fit/classic/minimum_text.h"
#include "likelihood/terms/spectrum_model.h"
#include "workspace/number_format.h"

namespace {

// The classic method's remarks on a fit.
std::vector<std::string> classicNotes(const ClassicFit& fit) {
  std::vector<std::string> parts;
  // minimumPlaceNote gives an empty view where the place needs no remark, so only a non-empty one
  // becomes a note.
  if (const std::string_view place = minimumPlaceNote(fit.minimum.place); !place.empty()) {
    parts.emplace_back(place);
  }
  // Only an interior minimum is checked; a side that never rose by 1 leaves that side of the
  // interval open.
  if (fit.minimum.place == MinimumPlace::Interior &&
      (!fit.minimum.lower.reached || !fit.minimum.upper.reached)) {
    parts.emplace_back("chi² steigt nicht auf beiden Seiten um 1");
  }
  if (fit.undefinedGridPoints > 0) {
    parts.push_back(formatInteger(fit.undefinedGridPoints) + " Gitterpunkte ohne Modell");
  }
  return parts;
}

// The epithermal parameters whose profile does not bear out their sigma,
// one note per reason ("kein σ für alpha, lambda2: Profil nicht
// parabelförmig"); a shape not determined has its own note.
void appendWithheldSigmas(const LikelihoodFit& fit, std::vector<std::string>& parts) {
  constexpr std::array<std::string_view, kEpithermalParts> kNames{"phi", "alpha", "lambda1",
                                                                  "lambda2"};
  const std::pair<EpithermalSigma, std::string_view> reasons[] = {
      {EpithermalSigma::ProfileOpen, "Profil schließt nicht im Bereich"},
      {EpithermalSigma::ProfileNotParabolic, "Profil nicht parabelförmig"},
      {EpithermalSigma::SecondValley, "zweites Tal der Form nahe dem Minimum"}};
  // The outer loop runs over reasons, so each reason gives at most one note, in this order. For
  // example, phi with ProfileOpen and lambda1 with SecondValley give two notes, the ProfileOpen
  // one first.
  for (const auto& [reason, text] : reasons) {
    std::string names;
    for (std::size_t p = 0; p < kEpithermalParts; ++p) {
      if (fit.epithermal.sigmas[p] == reason) {
        // The separator goes before every name except the first, and names keep their parameter
        // order.
        names += (names.empty() ? "" : ", ") + std::string(kNames[p]);
      }
    }
    if (!names.empty()) {
      parts.push_back("kein σ für " + names + ": " + std::string(text));
    }
  }
}

// The Poisson method's remarks on a fit.
std::vector<std::string> poissonNotes(const PoissonFit& poisson) {
  const LikelihoodFit& fit = poisson.result;
  std::vector<std::string> parts;
  // Because this is an else-if, the two poor-fit notes never both appear. The plain note needs the
  // p-value below kPoorFitProbability, while the model-choice note is given regardless of this
  // fit's own p-value.
  if (poisson.modelChoice && poisson.modelChoice->noneDescribes) {
    parts.push_back(std::string(kPoorFitNote) +
                    ", wie jedes Modell der Modellwahl: " + misfitCauses(fit));
  } else if (fit.probability < kPoorFitProbability) {
    parts.emplace_back(kPoorFitNote);
  }
  if (fit.composition.epithermal && !fit.epithermal.shapeDetermined) {
    parts.emplace_back(
        "Form des epithermischen Anteils nicht bestimmt: --epithermal-shape ALPHA:L1:L2 angeben");
  }
  if (!fit.temperatureInterval.lower || !fit.temperatureInterval.upper) {
    parts.emplace_back("T-Intervall verlässt den Suchbereich");
  }
  // Withheld sigmas are reported only where a covariance exists; without one, "keine Kovarianz"
  // below stands for all of them.
  if (fit.composition.epithermal && !fit.covariance.empty()) {
    appendWithheldSigmas(fit, parts);
  }
  // The t0 interval is checked only where the offset was fitted.
  if (fit.free[kTimeOffset] && (!fit.timeOffsetInterval.lower || !fit.timeOffsetInterval.upper)) {
    parts.emplace_back("t0-Intervall verlässt den Suchbereich");
  }
  if (fit.covariance.empty()) {
    parts.emplace_back("keine Kovarianz");
  }
  // Numbered as the JSON lists them, warmest first.
  std::vector<ComponentFit> components = fit.components;
  // The sort works on a copy, so fit.components keeps its order. A stable sort keeps components of
  // equal temperature in their original order, and the numbering starts at 1.
  std::stable_sort(
      components.begin(), components.end(),
      [](const ComponentFit& a, const ComponentFit& b) { return a.temperature > b.temperature; });
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (!components[i].detectable) {
      parts.push_back("Komponente " + formatInteger(static_cast<std::int64_t>(i + 1)) +
                      " nicht nachweisbar");
    }
  }
  return parts;
}

}  // namespace

std::string resultNotes(const FileOutcome& outcome) {
  std::vector<std::string> parts;
  // A Poisson result wins where both are set; with neither, only the general notes below appear.
  if (outcome.poisson) {
    parts = poissonNotes(*outcome.poisson);
  } else if (outcome.classic) {
    parts = classicNotes(*outcome.classic);
  }
  // The order of insertion is the order of the notes in the output.
  parts.insert(parts.end(), outcome.warnings.begin(), outcome.warnings.end());
  parts.insert(parts.end(), outcome.facts.defaultsTaken.begin(), outcome.facts.defaultsTaken.end());
  if (!outcome.readingHint.empty()) {
    parts.push_back(outcome.readingHint);
  }
  if (!outcome.writeFailures.empty()) {
    parts.emplace_back("Ausgabedateien unvollständig");
  }
  return joinNotes(parts);
}

std::string misfitCauses(const LikelihoodFit& fit) {
  // With the offset held, the clause adds the option that frees it.
  return std::string(fit.free[kTimeOffset] ? "Zeitnull" : "Zeitnull (--t0-offset free)") +
         ", Flugstrecke (-l), Chopperfrequenz (-f) und Dwelltime (-d) prüfen";
}

std::string joinNotes(std::span<const std::string> notes) {
  std::string joined;
  for (const std::string& note : notes) {
    // The separator goes only between notes, so one note stands alone and an empty list gives "".
    if (!joined.empty()) {
      joined += "; ";
    }
    joined += note;
  }
  return joined;
}
