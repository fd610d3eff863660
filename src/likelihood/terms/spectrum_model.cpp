/*
 * Builds the ordered parameter list of a model composition and evaluates the model on it.
 * ModelEvaluation owns one background term, one Maxwellian term per component and, optionally, the
 * epithermal term. evaluate clears the means and lets each term add its counts and its derivative
 * columns. It then checks that every mean allows its count, computes the Poisson deviance, and
 * forms the gradient and Gauss-Newton Hessian through a channelSums instance chosen by the number
 * of free parameters. linearStart calls evaluate once with the background and slope at zero and
 * the amplitudes summing to 1, then scales the amplitudes to the counts left over after the
 * background.
 */
#include "likelihood/terms/spectrum_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "likelihood/statistics/poisson_deviance.h"

namespace {

// Serves as the open bound of unbounded parameters and as the deviance of an infeasible
// evaluation.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The longest list of parameters a composition makes: the sums of the
// gradient and Hessian are kept in local arrays of this size.
constexpr std::size_t kMostParameters =
    kParameterCount + 2 * (kMostComponents - 1) + kEpithermalParts;

// Half the gradient of the deviance and half its Gauss-Newton Hessian
// (lower triangle, rows of kMostParameters) by freeCount parameters, given
// by their columns of d mean_k / d parameter.
// Channel by channel, with the sums in local arrays of the size known at
// compile time: the compiler keeps them in registers and unrolls the loops
// over the parameters, and the sums of different entries do not wait for
// each other.
template <std::size_t freeCount>
void channelSums(std::span<const double> counts, std::span<const double> means,
                 const std::array<const double*, kMostParameters>& columns,
                 std::array<double, kMostParameters>& gradientOut,
                 std::array<double, kMostParameters * kMostParameters>& hessianOut) {
  // These sums have the row stride freeCount; the copy at the end spreads them to the stride
  // kMostParameters of the output.
  std::array<double, freeCount> gradient{};
  std::array<double, freeCount * freeCount> hessian{};
  std::array<double, freeCount> slopes{};
  for (std::size_t k = 0; k < means.size(); ++k) {
    for (std::size_t i = 0; i < freeCount; ++i) {
      slopes[i] = columns[i][k];
    }
    const double count = counts[k];
    const double mean = means[k];
    // A channel with mean 0 and count 0 contributes 2 mean: slope 2, curvature 0.
    const double ratio = mean > 0.0 ? count / mean : 0.0;
    // Half of d deviance / d mean is 1 - count/mean; for example, count 4 and mean 2 give ratio 2
    // and residual -1.
    const double residual = 1.0 - ratio;
    // count/mean^2 is the Gauss-Newton curvature per channel; the same example gives 2 / 2 = 1.
    const double weight = mean > 0.0 ? ratio / mean : 0.0;
    for (std::size_t i = 0; i < freeCount; ++i) {
      const double si = slopes[i];
      gradient[i] += residual * si;
      const double weighted = weight * si;
      // Only the lower triangle (j <= i) is summed; evaluate mirrors it into the upper triangle.
      for (std::size_t j = 0; j <= i; ++j) {
        hessian[i * freeCount + j] += weighted * slopes[j];
      }
    }
  }
  // Entry (i, j) moves from i * freeCount + j to i * kMostParameters + j.
  for (std::size_t i = 0; i < freeCount; ++i) {
    gradientOut[i] = gradient[i];
    for (std::size_t j = 0; j <= i; ++j) {
      hessianOut[i * kMostParameters + j] = hessian[i * freeCount + j];
    }
  }
}

using ChannelSums = void (*)(std::span<const double>, std::span<const double>,
                             const std::array<const double*, kMostParameters>&,
                             std::array<double, kMostParameters>&,
                             std::array<double, kMostParameters * kMostParameters>&);

// One instance per free count, from 0 to kMostParameters, so a count known only at run time picks
// a loop whose sizes are fixed at compile time.
template <std::size_t... freeCount>
constexpr std::array<ChannelSums, sizeof...(freeCount)> channelSumsByCount(
    std::index_sequence<freeCount...>) {
  return {&channelSums<freeCount>...};
}

// By the number of free parameters, 0 .. kMostParameters.
constexpr auto kChannelSums = channelSumsByCount(std::make_index_sequence<kMostParameters + 1>());

// The first component keeps the plain name; component index 1 becomes, for example, "Amplitude 2".
std::string numbered(const char* name, std::size_t component) {
  return component == 0 ? std::string(name)
                        : std::string(name) + " " + std::to_string(component + 1);
}

}  // namespace

std::size_t amplitudeParameter(std::size_t component) {
  // Further components take pairs behind kParameterCount (5): component 1 has amplitude 5 and ln T
  // 6, component 2 has 7 and 8.
  return component == 0 ? kAmplitude : kParameterCount + 2 * (component - 1);
}

std::size_t logTemperatureParameter(std::size_t component) {
  return component == 0 ? kLogTemperature : kParameterCount + 2 * (component - 1) + 1;
}

std::size_t epithermalParameter(const ModelComposition& composition, EpithermalPart part) {
  // The clamp treats a count of 0 as 1. With 3 components, Phi lands at 5 + 4 = 9 and CutoffWidth
  // at 12.
  const std::size_t components =
      std::clamp<std::size_t>(composition.components, 1, kMostComponents);
  return kParameterCount + 2 * (components - 1) + static_cast<std::size_t>(part);
}

std::vector<ParameterDescription> modelParameters(const ModelComposition& composition) {
  const std::size_t components =
      std::clamp<std::size_t>(composition.components, 1, kMostComponents);
  // Size is 5 + 2 (components - 1), plus 4 with the epithermal term; for example, 3 components
  // with the term give 13.
  std::vector<ParameterDescription> list(kParameterCount + 2 * (components - 1) +
                                         (composition.epithermal ? kEpithermalParts : 0));
  // The amplitude cannot be negative: a flux that is taken away from the
  // background would make minima at temperatures where no flux is seen.
  const auto amplitude = [](std::size_t i) {
    return ParameterDescription{numbered("Amplitude", i), "Neutronen", 0.0, kInfinity, true};
  };
  const auto logTemperature = [](std::size_t i) {
    // Bounds ln 1 = 0 to ln 1e5, about 11.5.
    return ParameterDescription{
        numbered("Temperatur", i),     "ln(K)", std::log(kLowestTemperature),
        std::log(kHighestTemperature), false,   true};
  };
  list[kBackground] = {"Untergrund", "pro Kanal", -kInfinity, kInfinity, true};
  list[kSlope] = {"Steigung", "pro Kanal", -kInfinity, kInfinity, true};
  // The offset is bounded by ±kLargestTimeOffset.
  list[kTimeOffset] = {"Nullpunktversatz", "Kanäle", -kLargestTimeOffset, kLargestTimeOffset};
  for (std::size_t i = 0; i < components; ++i) {
    list[amplitudeParameter(i)] = amplitude(i);
    list[logTemperatureParameter(i)] = logTemperature(i);
  }
  if (composition.epithermal) {
    const auto at = [&](EpithermalPart part) -> ParameterDescription& {
      return list[epithermalParameter(composition, part)];
    };
    at(EpithermalPart::Phi) = {"Epithermal phi", "Neutronen/Å", 0.0, kInfinity, true};
    at(EpithermalPart::Alpha) = {"Epithermal alpha", "", kLowestEpithermalAlpha,
                                 kHighestEpithermalAlpha};
    at(EpithermalPart::Cutoff) = {"Epithermal lambda1", "Å", kLowestCutoff, kHighestCutoff};
    at(EpithermalPart::CutoffWidth) = {"Epithermal lambda2", "Å", kNarrowestCutoff, kWidestCutoff};
  }
  return list;
}

ModelEvaluation::ModelEvaluation(const SpectrumData& data, const ModelComposition& composition)
    : data_(data),
      composition_(composition),
      parameters_(modelParameters(composition)),
      means_(data.counts.size()),
      slopeStore_(parameters_.size() * data.counts.size()),
      slopes_(parameters_.size()) {
  // The stored composition is clamped too, so composition() reports the component count the terms
  // were actually built for; linearStart relies on it.
  composition_.components = std::clamp<std::size_t>(composition.components, 1, kMostComponents);
  const std::size_t n = data.counts.size();
  // Term order: the background, then the components in index order, then the epithermal term. The
  // raw pointers in components_ and epithermal_ stay valid because the unique_ptrs keep their
  // objects when terms_ grows.
  terms_.push_back(std::make_unique<BackgroundTerm>(n, kBackground, kSlope));
  for (std::size_t i = 0; i < composition_.components; ++i) {
    auto component =
        std::make_unique<MaxwellianTerm>(n, data.timing, data.response, amplitudeParameter(i),
                                         logTemperatureParameter(i), kTimeOffset);
    components_.push_back(component.get());
    terms_.push_back(std::move(component));
  }
  if (composition_.epithermal) {
    const auto at = [&](EpithermalPart part) { return epithermalParameter(composition_, part); };
    auto epithermal = std::make_unique<EpithermalTerm>(
        n, data.timing, data.response,
        EpithermalTerm::Indices{at(EpithermalPart::Phi), at(EpithermalPart::Alpha),
                                at(EpithermalPart::Cutoff), at(EpithermalPart::CutoffWidth),
                                kTimeOffset});
    epithermal_ = epithermal.get();
    terms_.push_back(std::move(epithermal));
  }
}

void ModelEvaluation::evaluate(const ParameterValues& values, const ParameterMask& mask,
                               bool derivatives, bool withDeviance) {
  const std::size_t n = means_.size();
  const std::size_t parameterCount = parameters_.size();
  std::array<std::size_t, kMostParameters> free{};
  std::size_t freeCount = 0;
  for (std::size_t p = 0; p < parameterCount; ++p) {
    const bool wanted = derivatives && isFree(mask, p);
    // Fixed parameters, and every parameter when derivatives is false, get an empty span, which
    // tells each term to skip that derivative.
    slopes_[p] = wanted ? std::span<double>(slopeStore_).subspan(p * n, n) : std::span<double>();
    if (wanted) {
      // Other columns are written over by their single owning term, so only this shared column
      // needs clearing.
      if (p == kTimeOffset) {  // the one column several terms add to
        std::fill(slopes_[p].begin(), slopes_[p].end(), 0.0);
      }
      free[freeCount++] = p;
    }
  }
  // Every term adds to the means, so they start at zero.
  std::fill(means_.begin(), means_.end(), 0.0);
  for (const std::unique_ptr<ModelTerm>& term : terms_) {
    term->add(values, means_, slopes_);
  }
  feasible_ = true;
  // A mean of zero is allowed only where the count is zero too; a NaN or infinite mean makes the
  // point infeasible.
  for (std::size_t k = 0; k < n; ++k) {
    const double mean = means_[k];
    feasible_ =
        feasible_ && std::isfinite(mean) && (mean > 0.0 || (mean == 0.0 && data_.counts[k] == 0.0));
  }
  // Infeasible gives an infinite deviance. A feasible evaluation without withDeviance leaves NaN,
  // so a stale deviance cannot be mistaken for a current one.
  deviance_ = !feasible_     ? kInfinity
              : withDeviance ? poissonDeviance(data_.counts, means_)
                             : std::numeric_limits<double>::quiet_NaN();
  if (!derivatives) {
    return;
  }
  gradient_.assign(freeCount, 0.0);
  hessian_.assign(freeCount * freeCount, 0.0);
  // At an infeasible point the gradient and Hessian stay zero, sized by the free count.
  if (!feasible_) {
    return;
  }
  std::array<const double*, kMostParameters> columns{};
  for (std::size_t i = 0; i < freeCount; ++i) {
    columns[i] = slopes_[free[i]].data();
  }
  std::array<double, kMostParameters> gradient{};
  std::array<double, kMostParameters * kMostParameters> hessian{};
  // freeCount never exceeds kMostParameters because the list of any composition is at most that
  // long.
  kChannelSums[freeCount](data_.counts, means_, columns, gradient, hessian);
  for (std::size_t i = 0; i < freeCount; ++i) {
    // Doubling restores the full gradient and Hessian from the halves channelSums returns.
    gradient_[i] = 2.0 * gradient[i];
    for (std::size_t j = 0; j <= i; ++j) {
      hessian_[i * freeCount + j] = 2.0 * hessian[i * kMostParameters + j];
      hessian_[j * freeCount + i] = hessian_[i * freeCount + j];
    }
  }
}

ParameterValues linearStart(ModelEvaluation& model, std::span<const double> counts,
                            ParameterValues values, double backgroundStart) {
  double total = 0.0;
  for (const double count : counts) {
    total += count;
  }
  const double channels = static_cast<double>(counts.size());
  // An empty spectrum gives meanCount 0, so the background falls to 1e-6.
  const double meanCount = channels > 0.0 ? total / channels : 0.0;
  // Positive, so that every mean is positive whatever the shape.
  const double background = backgroundStart > 1e-3 * meanCount && backgroundStart > 0.0
                                ? backgroundStart
                                : 1e-3 * meanCount + 1e-6;
  // The signal is at least a tenth of the total. For example, total 1000 over 100 channels with
  // background 12 gives 1000 - 1200 < 0, so the signal is 100.
  const double signal = std::max(total - channels * background, 0.1 * total);
  const std::size_t components = model.composition().components;
  double shareSum = 0.0;
  for (std::size_t i = 0; i < components; ++i) {
    shareSum += std::max(values[amplitudeParameter(i)], 0.0);
  }
  const std::size_t phi = model.composition().epithermal
                              ? epithermalParameter(model.composition(), EpithermalPart::Phi)
                              : values.size();
  if (phi < values.size()) {
    // phi is held as a ratio to the amplitudes' sum until scale is known. For example, amplitudes
    // 300 and 100 with phi 8 give shares 0.75 and 0.25 and phi 0.02.
    values[phi] = shareSum > 0.0 ? std::max(values[phi], 0.0) / shareSum : 0.0;
  }
  // The flux of the components alone, at amplitudes that sum to 1.
  values[kBackground] = 0.0;
  values[kSlope] = 0.0;
  std::vector<double> shares(components);
  for (std::size_t i = 0; i < components; ++i) {
    shares[i] = shareSum > 0.0 ? std::max(values[amplitudeParameter(i)], 0.0) / shareSum
                               : 1.0 / static_cast<double>(components);
    values[amplitudeParameter(i)] = shares[i];
  }
  // With background and slope at zero, the means are the flux alone at amplitudes summing to 1.
  model.evaluate(values, ParameterMask{}, false, false);
  double fluxSum = 0.0;
  for (const double mean : model.means()) {
    fluxSum += mean;
  }
  // When the flux is negligible, the signal itself becomes the scale, so no division by near-zero
  // happens.
  const double scale = fluxSum > 1e-12 ? signal / fluxSum : signal;
  for (std::size_t i = 0; i < components; ++i) {
    values[amplitudeParameter(i)] = shares[i] * scale;
  }
  if (phi < values.size()) {
    values[phi] *= scale;
  }
  // The background is set only after the flux sum was taken, so it does not enter the scale.
  values[kBackground] = background;
  return values;
}
