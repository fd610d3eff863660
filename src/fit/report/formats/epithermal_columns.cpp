/*
 * Describes the epithermal term's results and turns them into CSV columns. Each part's value and
 * sigma are read from fit.values and fit.sigma, at the index epithermalParameter gives for the
 * fit's composition. The columns prefix static keys with "epithermal_" and are blank for a fit
 * whose composition has no epithermal term, so every file has the same columns.
 */
#include "fit/report/formats/epithermal_columns.h"

#include <cstddef>
#include <string>

#include "fit/report/formats/poisson_columns.h"
#include "fit/report/formats/result_decimals.h"
#include "likelihood/terms/spectrum_model.h"

namespace {

constexpr int kEpithermalPhiDecimals = 1;
constexpr int kEpithermalShapeDecimals = 4;

// phi is shown with one decimal; alpha and both cutoffs are shown with four.
int epithermalDecimals(EpithermalPart part) {
  return part == EpithermalPart::Phi ? kEpithermalPhiDecimals : kEpithermalShapeDecimals;
}

std::optional<CellValue> epithermalValue(const LikelihoodFit& fit, EpithermalPart part) {
  return fixedCell(fit.values[epithermalParameter(fit.composition, part)],
                   epithermalDecimals(part));
}

std::optional<CellValue> epithermalSigma(const LikelihoodFit& fit, EpithermalPart part) {
  // A sigma is shown only when its part is marked Honest; any other state leaves the cell empty.
  if (fit.epithermal.sigmas[static_cast<std::size_t>(part)] != EpithermalSigma::Honest) {
    return std::nullopt;
  }
  return fixedCell(fit.sigma[epithermalParameter(fit.composition, part)], epithermalDecimals(part));
}

}  // namespace

const std::vector<EpithermalField>& epithermalFields() {
  // value and sigma make a getter for each part, capturing the part by value.
  const auto value = [](EpithermalPart part) {
    return [part](const LikelihoodFit& fit) { return epithermalValue(fit, part); };
  };
  const auto sigma = [](EpithermalPart part) {
    return [part](const LikelihoodFit& fit) { return epithermalSigma(fit, part); };
  };
  // Each part's value and its sigma, in the order of the model's parameters
  // (parameterKey takes every second key).
  static const std::vector<EpithermalField> all = {
      {"phi", value(EpithermalPart::Phi)},
      {"phi_sigma", sigma(EpithermalPart::Phi)},
      {"alpha", value(EpithermalPart::Alpha)},
      {"alpha_sigma", sigma(EpithermalPart::Alpha)},
      {"lambda1_a", value(EpithermalPart::Cutoff)},
      {"lambda1_a_sigma", sigma(EpithermalPart::Cutoff)},
      {"lambda2_a", value(EpithermalPart::CutoffWidth)},
      {"lambda2_a_sigma", sigma(EpithermalPart::CutoffWidth)},
      {"anteil",
       [](const LikelihoodFit& fit) { return fixedCell(fit.epithermal.share, kShareDecimals); }},
  };
  return all;
}

std::vector<ResultColumn> epithermalColumns() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> all;
    for (const EpithermalField& field : epithermalFields()) {
      // For example, "phi_sigma" becomes "epithermal_phi_sigma". The static vector keeps these
      // strings alive for the keys that view them.
      all.push_back("epithermal_" + std::string(field.key));
    }
    return all;
  }();
  std::vector<ResultColumn> list;
  for (std::size_t f = 0; f < epithermalFields().size(); ++f) {
    const EpithermalField& field = epithermalFields()[f];
    list.push_back({keys[f], "", CellKind::Number,
                    ofPoisson([&field](const LikelihoodFit& fit) -> std::optional<CellValue> {
                      // Without the epithermal term in the composition every cell is empty, but
                      // the column itself is still listed.
                      return fit.composition.epithermal ? field.value(fit) : std::nullopt;
                    })});
  }
  return list;
}
