#include "likelihood/minimiser/deviance_minimum.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <optional>

#include "workspace/stop_request.h"

namespace {

bool withinBounds(const ParameterValues& values,
                  const std::vector<ParameterDescription>& parameters) {
  for (std::size_t p = 0; p < values.size(); ++p) {
    if (!(values[p] >= parameters[p].lower && values[p] <= parameters[p].upper)) {
      return false;
    }
  }
  return true;
}

// One minimisation by damped Newton steps: the state its steps share. Each
// step either goes on (none) or ends the search with a status.
class DampedNewton {
 public:
  DampedNewton(DevianceCost& cost, const ParameterMask& mask, const MinimiserStrategy& strategy,
               const SearchCheck& check)
      : cost_(cost),
        parameters_(cost.parameters()),
        mask_(mask),
        strategy_(strategy),
        check_(check) {}

  DevianceMinimum run(const ParameterValues& start);

 private:
  void evaluate(const ParameterValues& values, bool derivatives, bool withDeviance = true) {
    cost_.evaluate(values, mask_, derivatives, withDeviance);
    ++result_.calls;
  }
  void loadDerivatives();
  std::vector<Eigen::Index> movingParameters() const;
  Eigen::VectorXd dampedStep(const std::vector<Eigen::Index>& moving) const;
  ParameterValues moved(const Eigen::VectorXd& change, double share) const;
  std::optional<MinimumStatus> takeStep();
  bool acceptConvexStep(const ParameterValues& trial);
  std::optional<MinimumStatus> acceptDescent(ParameterValues trial, const Eigen::VectorXd& change,
                                             double decrement, double promise);
  void shortenOvershoot(ParameterValues& trial, const Eigen::VectorXd& change, double decrement,
                        double& gain);
  std::optional<MinimumStatus> rejectStep(double decrement);
  void knowDeviance();
  void relaxDamping() {
    const double relieved = damping_ * strategy_.dampingRelief;
    damping_ = relieved < strategy_.firstDamping ? 0.0 : relieved;
  }
  // False where the damping has grown past its end.
  bool growDamping() {
    damping_ = std::max(damping_ * strategy_.dampingGrowth, strategy_.firstDamping);
    return damping_ <= strategy_.maxDamping;
  }
  DevianceMinimum finish(MinimumStatus status);

  DevianceCost& cost_;
  const std::vector<ParameterDescription>& parameters_;
  const ParameterMask& mask_;
  const MinimiserStrategy& strategy_;
  const SearchCheck& check_;
  std::vector<std::size_t> free_;
  // Only parameters that the means are linear in free (amplitudes,
  // background, slope): the deviance is convex in them.
  bool convex_ = true;
  DevianceMinimum result_;
  // result_.deviance belongs to result_.values (a convex search moves
  // without the logarithms).
  bool devianceKnown_ = false;
  double damping_ = 0.0;
  Eigen::VectorXd gradient_;
  Eigen::MatrixXd hessian_;
  Eigen::VectorXd scale_;
};

DevianceMinimum DampedNewton::run(const ParameterValues& start) {
  result_.values = start;
  result_.free = mask_;
  for (std::size_t p = 0; p < start.size(); ++p) {
    if (isFree(mask_, p)) {
      free_.push_back(p);
      convex_ = convex_ && cost_.parameters()[p].linear;
    }
  }
  evaluate(start, true, !convex_);
  result_.deviance = cost_.deviance();
  devianceKnown_ = !convex_;
  if (!cost_.feasible() || !withinBounds(start, parameters_)) {
    result_.status = MinimumStatus::InfeasibleStart;
    return result_;
  }
  if (free_.empty()) {
    return finish(MinimumStatus::Converged);
  }
  const auto size = static_cast<Eigen::Index>(free_.size());
  gradient_.resize(size);
  hessian_.resize(size, size);
  scale_.resize(size);
  loadDerivatives();
  for (int step = 0; step < strategy_.maxSteps; ++step) {
    if (check_ && check_(result_.values, result_.edm)) {
      result_.status = MinimumStatus::GivenUp;
      return std::move(result_);
    }
    if (const std::optional<MinimumStatus> end = takeStep()) {
      return finish(*end);
    }
  }
  return finish(MinimumStatus::StepLimit);
}

void DampedNewton::loadDerivatives() {
  const Eigen::Index size = gradient_.size();
  for (Eigen::Index i = 0; i < size; ++i) {
    gradient_(i) = cost_.gradient()[static_cast<std::size_t>(i)];
    for (Eigen::Index j = 0; j < size; ++j) {
      hessian_(i, j) = cost_.hessian()[static_cast<std::size_t>(i * size + j)];
    }
  }
  const double largest = hessian_.diagonal().maxCoeff();
  for (Eigen::Index i = 0; i < size; ++i) {
    const double diagonal = hessian_(i, i);
    scale_(i) = diagonal > 1e-300 && diagonal > strategy_.curvatureShare * largest
                    ? std::sqrt(diagonal)
                : largest > 0.0 ? std::sqrt(largest) * strategy_.unscaledShare
                                : 1.0;
  }
}

// A parameter on a bound that the gradient pushes further out stays there
// for this step; the others take a Newton step among themselves.
std::vector<Eigen::Index> DampedNewton::movingParameters() const {
  std::vector<Eigen::Index> moving;
  for (Eigen::Index i = 0; i < gradient_.size(); ++i) {
    const std::size_t p = free_[static_cast<std::size_t>(i)];
    const bool heldLow = result_.values[p] <= parameters_[p].lower && gradient_(i) > 0.0;
    const bool heldHigh = result_.values[p] >= parameters_[p].upper && gradient_(i) < 0.0;
    if (!heldLow && !heldHigh) {
      moving.push_back(i);
    }
  }
  return moving;
}

Eigen::VectorXd DampedNewton::dampedStep(const std::vector<Eigen::Index>& moving) const {
  const auto count = static_cast<Eigen::Index>(moving.size());
  Eigen::MatrixXd scaled(count, count);
  Eigen::VectorXd scaledGradient(count);
  for (Eigen::Index a = 0; a < count; ++a) {
    const Eigen::Index i = moving[static_cast<std::size_t>(a)];
    scaledGradient(a) = gradient_(i) / scale_(i);
    for (Eigen::Index b = 0; b < count; ++b) {
      const Eigen::Index j = moving[static_cast<std::size_t>(b)];
      scaled(a, b) = hessian_(i, j) / (scale_(i) * scale_(j)) + (a == b ? damping_ : 0.0);
    }
  }
  const Eigen::VectorXd scaledStep = scaled.ldlt().solve(-scaledGradient);
  Eigen::VectorXd change = Eigen::VectorXd::Zero(gradient_.size());
  for (Eigen::Index a = 0; a < count; ++a) {
    const Eigen::Index i = moving[static_cast<std::size_t>(a)];
    change(i) = scaledStep(a) / scale_(i);
  }
  return change;
}

// The values moved by share of change, stopped on the bounds.
ParameterValues DampedNewton::moved(const Eigen::VectorXd& change, double share) const {
  ParameterValues values = result_.values;
  for (Eigen::Index i = 0; i < change.size(); ++i) {
    const std::size_t p = free_[static_cast<std::size_t>(i)];
    values[p] =
        std::clamp(values[p] + share * change(i), parameters_[p].lower, parameters_[p].upper);
  }
  return values;
}

std::optional<MinimumStatus> DampedNewton::takeStep() {
  stopIfRequested();  // the fits of a run take many minimisations of many steps
  const std::vector<Eigen::Index> moving = movingParameters();
  if (moving.empty()) {
    result_.edm = 0.0;
    return MinimumStatus::Converged;
  }
  const Eigen::VectorXd change = dampedStep(moving);
  const double decrement = -gradient_.dot(change);
  if (!change.allFinite() || !(decrement >= 0.0)) {
    if (!growDamping()) {
      return MinimumStatus::NoDescent;
    }
    return std::nullopt;
  }
  result_.edm = decrement;
  if (damping_ == 0.0 && decrement < strategy_.tolerance) {
    return MinimumStatus::Converged;
  }
  // What the quadratic model of the deviance promises for this step.
  const double promise = decrement - 0.5 * change.dot(hessian_ * change);
  const ParameterValues trial = moved(change, 1.0);
  if (convex_ && acceptConvexStep(trial)) {
    return std::nullopt;
  }
  knowDeviance();
  evaluate(trial, false);
  if (cost_.deviance() <= result_.deviance) {
    return acceptDescent(trial, change, decrement, promise);
  }
  return rejectStep(decrement);
}

// Along the step the deviance is convex: where its slope at the trial point
// still falls (or is flat), the trial point lies no higher than the current
// one. Only the gradient is needed, not the logarithms.
bool DampedNewton::acceptConvexStep(const ParameterValues& trial) {
  evaluate(trial, true, false);
  double slope = 0.0;
  for (std::size_t i = 0; i < free_.size(); ++i) {
    slope += cost_.gradient()[i] * (trial[free_[i]] - result_.values[free_[i]]);
  }
  if (!(cost_.feasible() && slope <= 0.0)) {
    return false;
  }
  result_.values = trial;
  devianceKnown_ = false;
  loadDerivatives();
  relaxDamping();
  return true;
}

// The cost holds trial's deviance, no higher than the current one.
std::optional<MinimumStatus> DampedNewton::acceptDescent(ParameterValues trial,
                                                         const Eigen::VectorXd& change,
                                                         double decrement, double promise) {
  double gain = result_.deviance - cost_.deviance();
  const bool trusted = gain >= strategy_.trustedShare * promise;
  if (!trusted) {
    shortenOvershoot(trial, change, decrement, gain);
  }
  result_.values = trial;
  result_.deviance = cost_.deviance();
  evaluate(trial, true, false);
  loadDerivatives();
  // Where the step kept little of its promise the quadratic model does not
  // hold this far: dropping the damping would send the next step as far out
  // again to be rejected, step after step (however much the shortened step
  // gained).
  if (trusted) {
    relaxDamping();
  } else {
    damping_ = std::max(damping_, strategy_.firstDamping);
    if (decrement < strategy_.settledDecrement) {
      return MinimumStatus::Converged;
    }
  }
  if (gain <= strategy_.roundingShare * (1.0 + result_.deviance) &&
      decrement < strategy_.negligibleDecrement) {
    return MinimumStatus::Converged;
  }
  return std::nullopt;
}

// The step overshot along its direction, where the deviance curves more than
// the Gauss-Newton Hessian says (a curved valley, or systematic residuals
// where a parameter is held off its best value): the parabola through the
// deviance here, its slope along the step and the trial's value has its
// minimum at this share of the step. Without it such searches zig-zag,
// gaining a few percent a step. Leaves the cost holding trial's deviance.
void DampedNewton::shortenOvershoot(ParameterValues& trial, const Eigen::VectorXd& change,
                                    double decrement, double& gain) {
  const double shareOfStep = decrement / (2.0 * (decrement - gain));
  if (!(shareOfStep > 0.0 && shareOfStep < strategy_.longestShortenedStep)) {
    return;
  }
  const ParameterValues shorter = moved(change, shareOfStep);
  const double trialDeviance = cost_.deviance();
  evaluate(shorter, false);
  if (cost_.feasible() && cost_.deviance() < trialDeviance) {
    trial = shorter;
    gain = result_.deviance - cost_.deviance();
  } else {
    evaluate(trial, false);
  }
}

std::optional<MinimumStatus> DampedNewton::rejectStep(double decrement) {
  if (decrement < strategy_.tolerance * strategy_.rejectedShareOfTolerance) {
    return MinimumStatus::Converged;
  }
  if (!growDamping()) {
    return decrement < strategy_.negligibleDecrement ? MinimumStatus::Converged
                                                     : MinimumStatus::NoDescent;
  }
  return std::nullopt;
}

void DampedNewton::knowDeviance() {
  if (!devianceKnown_) {
    evaluate(result_.values, false);
    result_.deviance = cost_.deviance();
    devianceKnown_ = true;
  }
}

DevianceMinimum DampedNewton::finish(MinimumStatus status) {
  knowDeviance();
  result_.status = status;
  return std::move(result_);
}

}  // namespace

DevianceMinimum minimise(DevianceCost& cost, const ParameterValues& start,
                         const ParameterMask& mask, const MinimiserStrategy& strategy,
                         const SearchCheck& check) {
  return DampedNewton(cost, mask, strategy, check).run(start);
}
