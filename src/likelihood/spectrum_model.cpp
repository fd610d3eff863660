/*
 * Computes the spectrum model's channel means, its Poisson deviance and, on request, the
 * deviance's gradient and Gauss-Newton Hessian by the free parameters, and builds a start for the
 * linear parameters. evaluate keeps the flux fractions and recomputes them only when temperature
 * or offset change, or when derivatives are newly needed. linearStart calls evaluate with every
 * parameter fixed, just to read those fractions. The means are linear in amplitude, background and
 * slope, so only temperature and offset reach the deviance through the fractions' derivatives.
 */
#include "likelihood/spectrum_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "likelihood/poisson_deviance.h"

// For n = 4 the centre is 2.5, so the positions k - centre run from -1.5 to 1.5 and sum to zero.
double slopeCentre(std::size_t channels) { return 0.5 * (static_cast<double>(channels) + 1.0); }

// Only the span is kept, not the counts, so the counts must outlive the model.
ModelEvaluation::ModelEvaluation(const SpectrumData& data)
    : data_(data),
      fractions_(data.counts.size()),
      perLogTemperature_(data.counts.size()),
      perTimeOffset_(data.counts.size()),
      means_(data.counts.size()) {}

void ModelEvaluation::evaluate(const ParameterValues& values, const ParameterMask& mask,
                               bool derivatives, bool withDeviance) {
  const double temperature = std::exp(values[kLogTemperature]);
  const bool needShapeDerivatives = derivatives && (mask[kLogTemperature] || mask[kTimeOffset]);
  // fractionsTemperature_ starts at -1, which exp never gives, so the first call always computes
  // the fractions.
  if (temperature != fractionsTemperature_ || values[kTimeOffset] != fractionsOffset_ ||
      (needShapeDerivatives && !fractionsHaveDerivatives_)) {
    if (needShapeDerivatives) {
      channelFluxFractions(temperature, values[kTimeOffset], data_.timing, fractions_,
                           perLogTemperature_, perTimeOffset_);
    } else {
      channelFluxFractions(temperature, values[kTimeOffset], data_.timing, fractions_);
    }
    fractionsTemperature_ = temperature;
    fractionsOffset_ = values[kTimeOffset];
    fractionsHaveDerivatives_ = needShapeDerivatives;
  }

  const std::size_t n = means_.size();
  const double centre = slopeCentre(n);
  feasible_ = true;
  for (std::size_t k = 0; k < n; ++k) {
    const double position = static_cast<double>(k + 1) - centre;
    const double mean =
        values[kBackground] + values[kSlope] * position + values[kAmplitude] * fractions_[k];
    means_[k] = mean;
    // A mean of 0 is allowed only with a count of 0. A negative, NaN or infinite mean makes the
    // deviance infinite.
    feasible_ =
        feasible_ && std::isfinite(mean) && (mean > 0.0 || (mean == 0.0 && data_.counts[k] == 0.0));
  }
  deviance_ = !feasible_     ? std::numeric_limits<double>::infinity()
              : withDeviance ? poissonDeviance(data_.counts, means_)
                             : std::numeric_limits<double>::quiet_NaN();
  if (!derivatives) {
    return;
  }

  std::array<std::size_t, kParameterCount> free{};
  std::size_t freeCount = 0;
  for (std::size_t p = 0; p < kParameterCount; ++p) {
    if (mask[p]) {
      free[freeCount++] = p;
    }
  }
  gradient_.assign(freeCount, 0.0);
  hessian_.assign(freeCount * freeCount, 0.0);
  // When infeasible, the gradient and Hessian stay zero at their free-parameter sizes.
  if (!feasible_) {
    return;
  }
  // Sums in local arrays: the compiler keeps them in registers.
  std::array<double, kParameterCount> gradient{};
  std::array<double, kParameterCount * kParameterCount> hessian{};
  std::array<double, kParameterCount> slopes{};  // d mean_k / d parameter
  for (std::size_t k = 0; k < n; ++k) {
    slopes[kAmplitude] = fractions_[k];
    slopes[kBackground] = 1.0;
    slopes[kSlope] = static_cast<double>(k + 1) - centre;
    slopes[kLogTemperature] = values[kAmplitude] * perLogTemperature_[k];
    slopes[kTimeOffset] = values[kAmplitude] * perTimeOffset_[k];
    const double count = data_.counts[k];
    const double mean = means_[k];
    // A channel with mean 0 and count 0 contributes 2 mean: slope 2, curvature 0.
    const double ratio = mean > 0.0 ? count / mean : 0.0;
    const double residual = 1.0 - ratio;
    // The deviance's per-channel slope in the mean is 2(1 - count/mean) and its curvature is 2
    // count/mean^2. The factor 2 is applied when copying out.
    const double weight = mean > 0.0 ? ratio / mean : 0.0;
    for (std::size_t i = 0; i < freeCount; ++i) {
      const double si = slopes[free[i]];
      gradient[i] += residual * si;
      const double weighted = weight * si;
      // Only the lower triangle is summed; the copy below mirrors it into hessian_.
      for (std::size_t j = 0; j <= i; ++j) {
        hessian[i * kParameterCount + j] += weighted * slopes[free[j]];
      }
    }
  }
  for (std::size_t i = 0; i < freeCount; ++i) {
    gradient_[i] = 2.0 * gradient[i];
    for (std::size_t j = 0; j <= i; ++j) {
      hessian_[i * freeCount + j] = 2.0 * hessian[i * kParameterCount + j];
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
  // Empty counts give a meanCount of 0, and so a background of 1e-6.
  const double meanCount = channels > 0.0 ? total / channels : 0.0;
  // Positive, so that every mean is positive whatever the shape.
  const double background = backgroundStart > 1e-3 * meanCount && backgroundStart > 0.0
                                ? backgroundStart
                                : 1e-3 * meanCount + 1e-6;
  // The signal is the counts above the background, but at least a tenth of the total. For example,
  // a total of 1000 over 100 channels with background 8 leaves 200.
  const double signal = std::max(total - channels * background, 0.1 * total);
  values[kBackground] = background;
  values[kSlope] = 0.0;
  values[kAmplitude] = 0.0;
  // With every parameter fixed and no deviance requested, only the fractions at this temperature
  // and offset are computed, and they stay cached for the next evaluate.
  model.evaluate(values, ParameterMask{}, false, false);
  double fractionSum = 0.0;
  for (const double fraction : model.fractions()) {
    fractionSum += fraction;
  }
  // The amplitude scales the fraction sum up to the signal: fractions summing to 0.5 with a signal
  // of 200 give 400.
  values[kAmplitude] = fractionSum > 1e-12 ? signal / fractionSum : signal;
  return values;
}
