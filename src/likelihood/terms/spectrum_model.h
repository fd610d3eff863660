#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "likelihood/flux/detector_response.h"
#include "likelihood/flux/maxwellian_flux.h"
#include "likelihood/minimiser/deviance_cost.h"
#include "likelihood/terms/background_term.h"
#include "likelihood/terms/epithermal_term.h"
#include "likelihood/terms/maxwellian_term.h"
#include "likelihood/terms/model_parameters.h"
#include "likelihood/terms/model_term.h"

// The expected counts of the fitted channels k = 1 .. n of a measured
// spectrum (k counted from the first channel after time-of-flight zero), a
// sum of terms:
//   mean_k = background + slope (k - centre) + sum_i A_i P_k(T_i, timeOffset)
//            [+ phi E_k(alpha, lambda1, lambda2, timeOffset)]
// centre = (n + 1) / 2, P_k a channel's flux fraction (maxwellian_flux.h),
// A_i the neutrons of Maxwellian component i over all flight times, E_k the
// epithermal term's share (epithermal_term.h).

// Which terms a model has.
struct ModelComposition {
  std::size_t components = 1;  // Maxwellian components, 1 .. kMostComponents
  bool epithermal = false;     // the epithermal term
};

inline constexpr std::size_t kMostComponents = 3;

// Where component i (0-based) keeps its amplitude and ln T: the first at
// kAmplitude and kLogTemperature, further ones behind kParameterCount.
std::size_t amplitudeParameter(std::size_t component);
std::size_t logTemperatureParameter(std::size_t component);

// The epithermal term's parameters, behind those of the components.
enum class EpithermalPart : std::size_t { Phi, Alpha, Cutoff, CutoffWidth };
inline constexpr std::size_t kEpithermalParts = 4;
// The parts that make its shape, beside its strength phi.
inline constexpr std::array<EpithermalPart, 3> kEpithermalShapeParts{
    EpithermalPart::Alpha, EpithermalPart::Cutoff, EpithermalPart::CutoffWidth};
// Valid for a composition with the epithermal term.
std::size_t epithermalParameter(const ModelComposition& composition, EpithermalPart part);

// The parameters of a model of that composition, in the order of its lists.
std::vector<ParameterDescription> modelParameters(const ModelComposition& composition);

// What stays fixed while the parameters vary: the counts and the instrument.
struct SpectrumData {
  std::span<const double> counts;  // counts[k - 1] of fitted channel k; integers >= 0
  ChannelTiming timing;
  DetectorResponse response{};  // applies to the flux, not to the background
};

// The model evaluated at one set of parameters. Derivatives by the free
// parameters only (in the order of the list, skipping fixed ones).
class ModelEvaluation final : public DevianceCost {
 public:
  explicit ModelEvaluation(const SpectrumData& data, const ModelComposition& composition = {});

  // Fills means, feasible and, with withDeviance, the deviance at values
  // (otherwise deviance() is not a number: the logarithms are most of the
  // cost); with derivatives also the gradient of the deviance and its
  // Gauss-Newton Hessian 2 sum count/mean^2 J J^T (exact for the linear
  // parameters) by the parameters free in mask.
  void evaluate(const ParameterValues& values, const ParameterMask& mask, bool derivatives,
                bool withDeviance = true) override;

  const std::vector<ParameterDescription>& parameters() const override { return parameters_; }
  const ModelComposition& composition() const { return composition_; }
  double deviance() const override { return deviance_; }
  // Every mean is finite and allows its count: the deviance is finite.
  bool feasible() const override { return feasible_; }
  std::span<const double> means() const { return means_; }
  // The flux fractions P_k of the first component at the last evaluation.
  std::span<const double> fractions() const { return components_.front()->fractions(); }
  // E_k of the epithermal term at the last evaluation (empty without it).
  std::span<const double> epithermalShares() const {
    return epithermal_ != nullptr ? epithermal_->shares() : std::span<const double>();
  }
  // d mean_k / d parameter of a free parameter at the last evaluation with
  // derivatives.
  std::span<const double> slopes(std::size_t parameter) const { return slopes_[parameter]; }
  // Row-major, free x free.
  const std::vector<double>& gradient() const override { return gradient_; }
  const std::vector<double>& hessian() const override { return hessian_; }

 private:
  SpectrumData data_;
  ModelComposition composition_;
  std::vector<ParameterDescription> parameters_;
  std::vector<std::unique_ptr<ModelTerm>> terms_;
  std::vector<MaxwellianTerm*> components_;  // owned by terms_
  EpithermalTerm* epithermal_ = nullptr;     // owned by terms_; none without the term
  std::vector<double> means_;
  std::vector<double> slopeStore_;  // a column of the channel count per parameter
  std::vector<std::span<double>> slopes_;
  double deviance_ = 0.0;
  bool feasible_ = false;
  std::vector<double> gradient_, hessian_;
};

// values with amplitudes, background and slope replaced by a start from
// which the deviance is finite: background backgroundStart (raised to a
// small positive value if it is not above 0), slope 0, and amplitudes that
// give the counts not explained by the background at the shapes in values,
// shared among the components as their amplitudes in values are (equally
// where those are all 0); phi of the epithermal term keeps its ratio to the
// amplitudes' sum.
ParameterValues linearStart(ModelEvaluation& model, std::span<const double> counts,
                            ParameterValues values, double backgroundStart);
