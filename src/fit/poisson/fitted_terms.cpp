/*
 * Evaluates a fitted likelihood model on the data it was fitted to. The whole model gives the
 * expected counts, and one evaluation per flux term, with every other linear parameter zeroed,
 * gives that term's own counts. fluxTerms lists the terms of the fit's composition, and
 * fittedFluxTerms turns them into FittedTerm means. summedTerms adds those means per channel, over
 * all terms or one kind.
 */
#include "fit/poisson/fitted_terms.h"

#include <algorithm>
#include <cstddef>

#include "likelihood/fit/held_components.h"
#include "workspace/number_format.h"

namespace {

// A flux term of the model: its legend, the linear parameters that scale it,
// what it is and whether the counts hold it.
struct FluxTerm {
  std::string name;
  std::vector<std::size_t> scales;
  FluxTermKind kind;
  bool held;
};

// One decimal in the legend: temperature 300 and share 0.75 read "300.0 K (75.0 %)".
constexpr int kLegendTemperatureDecimals = 1;
constexpr int kLegendShareDecimals = 1;

// Every flux term the composition of fit has. A new kind of term is one
// more entry here.
std::vector<FluxTerm> fluxTerms(const LikelihoodFit& fit) {
  std::vector<FluxTerm> terms;
  for (std::size_t i = 0; i < fit.components.size(); ++i) {
    const ComponentFit& component = fit.components[i];
    terms.push_back({"Komponente " + formatInteger(static_cast<std::int64_t>(i + 1)) + ", " +
                         formatFixed(component.temperature, kLegendTemperatureDecimals) + " K (" +
                         formatFixed(100.0 * component.share, kLegendShareDecimals) + " %)",
                     {amplitudeParameter(i)},
                     FluxTermKind::Maxwellian,
                     componentHeld(fit, i)});
  }
  // The epithermal term comes after every component and is always marked held.
  if (fit.composition.epithermal) {
    terms.push_back({"epithermischer Anteil (" +
                         formatFixed(100.0 * fit.epithermal.share, kLegendShareDecimals) + " %)",
                     {epithermalParameter(fit.composition, EpithermalPart::Phi)},
                     FluxTermKind::Epithermal,
                     true});
  }
  return terms;
}

}  // namespace

SpectrumData fittedSpectrumData(std::span<const double> counts, const PoissonFit& fit,
                                const FitOptions& options) {
  // The timing is taken at the fit's channel shift, and counts are passed on as the span given.
  return {counts, options.channelTiming(fit.channelShift()), options.detectorResponse};
}

std::vector<double> fittedExpectedCounts(const SpectrumData& data, const LikelihoodFit& fit) {
  ModelEvaluation model(data, fit.composition);
  model.evaluate(fit.values, {}, false, false);
  return {model.means().begin(), model.means().end()};
}

std::vector<FittedTerm> fittedFluxTerms(const SpectrumData& data, const LikelihoodFit& fit) {
  ModelEvaluation model(data, fit.composition);
  const std::vector<ParameterDescription>& parameters = model.parameters();
  std::vector<FittedTerm> fitted;
  for (FluxTerm& term : fluxTerms(fit)) {
    // Each term gets a fresh copy of the fitted values: linear parameters outside the term's
    // scales go to 0, and non-linear ones keep their fitted values.
    ParameterValues alone = fit.values;
    for (std::size_t p = 0; p < parameters.size(); ++p) {
      const bool own = std::find(term.scales.begin(), term.scales.end(), p) != term.scales.end();
      if (parameters[p].linear && !own) {
        alone[p] = 0.0;
      }
    }
    // One ModelEvaluation serves every term, so its means are copied before the next evaluate
    // overwrites them.
    model.evaluate(alone, {}, false, false);
    fitted.push_back(
        {std::move(term.name), {model.means().begin(), model.means().end()}, term.kind, term.held});
  }
  return fitted;
}

namespace {

template <typename Taken>
std::vector<double> summedTermsWhere(std::span<const FittedTerm> terms, std::size_t channels,
                                     Taken taken) {
  std::vector<double> sum(channels, 0.0);
  for (const FittedTerm& term : terms) {
    if (!taken(term)) {
      continue;
    }
    // Each taken term must hold at least channels means. For example, Maxwellian means 3 and 1
    // plus epithermal 0.5 in a channel sum to 4.5, or to 4 for the Maxwellian kind only.
    for (std::size_t k = 0; k < channels; ++k) {
      sum[k] += term.means[k];
    }
  }
  return sum;
}

}  // namespace

std::vector<double> summedTerms(std::span<const FittedTerm> terms, std::size_t channels) {
  return summedTermsWhere(terms, channels, [](const FittedTerm&) { return true; });
}

std::vector<double> summedTerms(std::span<const FittedTerm> terms, std::size_t channels,
                                FluxTermKind kind) {
  return summedTermsWhere(terms, channels,
                          [kind](const FittedTerm& term) { return term.kind == kind; });
}
