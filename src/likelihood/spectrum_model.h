#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "likelihood/maxwellian_flux.h"

// The expected counts of the fitted channels k = 1 .. n of a measured
// spectrum (k counted from the first channel after time-of-flight zero):
//   mean_k = background + slope (k - centre) + amplitude P_k(T, timeOffset),
// centre = (n + 1) / 2, P_k the channel's flux fraction (maxwellian_flux.h).
// amplitude is the number of neutrons of the whole flux, all flight times.

// The parameters in the order of every vector and matrix of the fit.
enum Parameter : std::size_t {
  kAmplitude,       // neutrons
  kBackground,      // counts per channel at the centre of the fitted channels
  kSlope,           // change of the background per channel
  kLogTemperature,  // ln(T / 1 K)
  kTimeOffset,      // channels by which time zero lies later than computed
  kParameterCount,
};

using ParameterValues = std::array<double, kParameterCount>;
using ParameterMask = std::array<bool, kParameterCount>;

// What stays fixed while the parameters vary: the counts and the instrument.
struct SpectrumData {
  std::span<const double> counts;  // counts[k - 1] of fitted channel k; integers >= 0
  ChannelTiming timing;
};

// The model evaluated at one set of parameters. Derivatives by the free
// parameters only (in the order of Parameter, skipping fixed ones).
class ModelEvaluation {
 public:
  explicit ModelEvaluation(const SpectrumData& data);

  // Fills means, feasible and, with withDeviance, the deviance at values
  // (otherwise deviance() is not a number: the logarithms are most of the
  // cost); with derivatives also the gradient of the deviance and its
  // Gauss-Newton Hessian 2 sum count/mean^2 J J^T (exact for the linear
  // parameters) by the parameters free in mask. The fractions are kept while
  // temperature and offset stay the same.
  void evaluate(const ParameterValues& values, const ParameterMask& mask, bool derivatives,
                bool withDeviance = true);

  double deviance() const { return deviance_; }
  // Every mean is finite and allows its count: the deviance is finite.
  bool feasible() const { return feasible_; }
  std::span<const double> means() const { return means_; }
  std::span<const double> fractions() const { return fractions_; }
  // Row-major, free x free.
  const std::vector<double>& gradient() const { return gradient_; }
  const std::vector<double>& hessian() const { return hessian_; }

 private:
  SpectrumData data_;
  std::vector<double> fractions_, perLogTemperature_, perTimeOffset_, means_;
  double fractionsTemperature_ = -1.0, fractionsOffset_ = 0.0;
  bool fractionsHaveDerivatives_ = false;
  double deviance_ = 0.0;
  bool feasible_ = false;
  std::vector<double> gradient_, hessian_;
};

// centre of the slope term for n fitted channels.
double slopeCentre(std::size_t channels);

// values with amplitude, background and slope replaced by a start from which
// the deviance is finite: background backgroundStart (raised to a small
// positive value if it is not above 0), slope 0, and the amplitude that
// gives the counts not explained by the background at the shape of
// temperature and offset in values.
ParameterValues linearStart(ModelEvaluation& model, std::span<const double> counts,
                            ParameterValues values, double backgroundStart);
