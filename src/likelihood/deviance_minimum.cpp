#include "likelihood/deviance_minimum.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

#include "workspace/stop_request.h"

namespace {

constexpr int kMaxSteps = 200;
constexpr double kFirstDamping = 1e-4;
constexpr double kDampingGrowth = 10.0;
constexpr double kMaxDamping = 1e12;
// A step that keeps less than this share of what the quadratic model
// promised leaves the damping where it is.
constexpr double kTrustedShare = 0.25;
// Such a step is tried shortened to the minimum of its parabola only where
// that lies clearly short of the full step.
constexpr double kLongestShortenedStep = 0.9;
// A damped search whose model promises less than this (deviance) is settled:
// it creeps along a flat, curved valley where each step gains a fraction of
// the last, and what remains lies far below what intervals (a rise of 1)
// can resolve.
constexpr double kSettledDecrement = 1e-5;

bool withinBounds(const ParameterValues& values, const ParameterBounds& bounds) {
  for (std::size_t p = 0; p < values.size(); ++p) {
    if (!(values[p] >= bounds.lower[p] && values[p] <= bounds.upper[p])) {
      return false;
    }
  }
  return true;
}

}  // namespace

DevianceMinimum minimiseDeviance(ModelEvaluation& model, const ParameterValues& start,
                                 const ParameterMask& mask, const ParameterBounds& bounds,
                                 double tolerance) {
  DevianceMinimum result;
  result.values = start;
  std::vector<std::size_t> free;
  // Only parameters that the means are linear in free (amplitudes,
  // background, slope): the deviance is convex in them.
  bool convex = true;
  for (std::size_t p = 0; p < start.size(); ++p) {
    if (isFree(mask, p)) {
      free.push_back(p);
      convex = convex && model.parameters()[p].linear;
    }
  }
  model.evaluate(start, mask, true, !convex);
  result.deviance = model.deviance();
  bool devianceKnown = !convex;
  if (!model.feasible() || !withinBounds(start, bounds)) {
    return result;
  }
  const auto finish = [&](bool converged) {
    if (!devianceKnown) {
      model.evaluate(result.values, mask, false);
      result.deviance = model.deviance();
    }
    result.converged = converged;
    return result;
  };
  const auto size = static_cast<Eigen::Index>(free.size());
  if (size == 0) {
    return finish(true);
  }

  double damping = 0.0;
  Eigen::VectorXd gradient(size);
  Eigen::MatrixXd hessian(size, size);
  Eigen::VectorXd scale(size);
  const auto load = [&] {
    for (Eigen::Index i = 0; i < size; ++i) {
      gradient(i) = model.gradient()[static_cast<std::size_t>(i)];
      for (Eigen::Index j = 0; j < size; ++j) {
        hessian(i, j) = model.hessian()[static_cast<std::size_t>(i * size + j)];
      }
    }
    // Amplitudes, background and slope differ by many orders of magnitude:
    // the step is solved for in units where the Hessian's diagonal is 1.
    const double largest = hessian.diagonal().maxCoeff();
    for (Eigen::Index i = 0; i < size; ++i) {
      const double diagonal = hessian(i, i);
      scale(i) = diagonal > 1e-300 && diagonal > 1e-14 * largest ? std::sqrt(diagonal)
                 : largest > 0.0                                 ? std::sqrt(largest) * 1e-7
                                                                 : 1.0;
    }
  };
  load();

  for (int step = 0; step < kMaxSteps; ++step) {
    stopIfRequested();  // the fits of a run take many minimisations of many steps
    // A parameter on a bound that the gradient pushes further out stays there
    // for this step; the others take a Newton step among themselves.
    std::vector<Eigen::Index> moving;
    for (Eigen::Index i = 0; i < size; ++i) {
      const std::size_t p = free[static_cast<std::size_t>(i)];
      const bool heldLow = result.values[p] <= bounds.lower[p] && gradient(i) > 0.0;
      const bool heldHigh = result.values[p] >= bounds.upper[p] && gradient(i) < 0.0;
      if (!heldLow && !heldHigh) {
        moving.push_back(i);
      }
    }
    const auto count = static_cast<Eigen::Index>(moving.size());
    if (count == 0) {
      return finish(true);
    }
    Eigen::MatrixXd scaled(count, count);
    Eigen::VectorXd scaledGradient(count);
    for (Eigen::Index a = 0; a < count; ++a) {
      const Eigen::Index i = moving[static_cast<std::size_t>(a)];
      scaledGradient(a) = gradient(i) / scale(i);
      for (Eigen::Index b = 0; b < count; ++b) {
        const Eigen::Index j = moving[static_cast<std::size_t>(b)];
        scaled(a, b) = hessian(i, j) / (scale(i) * scale(j)) + (a == b ? damping : 0.0);
      }
    }
    const Eigen::VectorXd scaledStep = scaled.ldlt().solve(-scaledGradient);
    Eigen::VectorXd change = Eigen::VectorXd::Zero(size);
    for (Eigen::Index a = 0; a < count; ++a) {
      const Eigen::Index i = moving[static_cast<std::size_t>(a)];
      change(i) = scaledStep(a) / scale(i);
    }
    const double decrement = -gradient.dot(change);
    if (!change.allFinite() || !(decrement >= 0.0)) {
      damping = std::max(damping * kDampingGrowth, kFirstDamping);
      if (damping > kMaxDamping) {
        return finish(false);
      }
      continue;
    }
    if (damping == 0.0 && decrement < tolerance) {
      return finish(true);
    }
    // What the quadratic model of the deviance promises for this step.
    const double promise = decrement - 0.5 * change.dot(hessian * change);
    ParameterValues trial = result.values;
    for (Eigen::Index i = 0; i < size; ++i) {
      const std::size_t p = free[static_cast<std::size_t>(i)];
      trial[p] = std::clamp(trial[p] + change(i), bounds.lower[p], bounds.upper[p]);
    }
    if (convex) {
      // Along the step the deviance is convex: where its slope at the trial
      // point still falls (or is flat), the trial point lies no higher than
      // the current one. Only the gradient is needed, not the logarithms.
      model.evaluate(trial, mask, true, false);
      double slope = 0.0;
      for (std::size_t i = 0; i < free.size(); ++i) {
        slope += model.gradient()[i] * (trial[free[i]] - result.values[free[i]]);
      }
      if (model.feasible() && slope <= 0.0) {
        result.values = trial;
        devianceKnown = false;
        load();
        damping = damping * 0.1 < kFirstDamping ? 0.0 : damping * 0.1;
        continue;
      }
    }
    if (!devianceKnown) {
      model.evaluate(result.values, mask, false);
      result.deviance = model.deviance();
      devianceKnown = true;
    }
    model.evaluate(trial, mask, false);
    if (model.deviance() <= result.deviance) {
      double gain = result.deviance - model.deviance();
      const bool trusted = gain >= kTrustedShare * promise;
      if (!trusted) {
        // The step overshot along its direction, where the deviance curves
        // more than the Gauss-Newton Hessian says (a curved valley, or
        // systematic residuals where a parameter is held off its best
        // value): the parabola through the deviance here, its slope along
        // the step and the trial's value has its minimum at this share of
        // the step. Without it such searches zig-zag, gaining a few percent
        // a step.
        const double shareOfStep = decrement / (2.0 * (decrement - gain));
        if (shareOfStep > 0.0 && shareOfStep < kLongestShortenedStep) {
          ParameterValues shorter = result.values;
          for (Eigen::Index i = 0; i < size; ++i) {
            const std::size_t p = free[static_cast<std::size_t>(i)];
            shorter[p] = std::clamp(shorter[p] + shareOfStep * change(i), bounds.lower[p],
                                    bounds.upper[p]);
          }
          const double trialDeviance = model.deviance();
          model.evaluate(shorter, mask, false);
          if (model.feasible() && model.deviance() < trialDeviance) {
            trial = shorter;
            gain = result.deviance - model.deviance();
          } else {
            model.evaluate(trial, mask, false);
          }
        }
      }
      result.values = trial;
      result.deviance = model.deviance();
      model.evaluate(trial, mask, true, false);
      load();
      // Where the step kept little of its promise the quadratic model does
      // not hold this far: dropping the damping would send the next step as
      // far out again to be rejected, step after step (however much the
      // shortened step gained).
      if (trusted) {
        damping = damping * 0.1 < kFirstDamping ? 0.0 : damping * 0.1;
      } else {
        damping = std::max(damping, kFirstDamping);
        if (decrement < kSettledDecrement) {
          return finish(true);
        }
      }
      // A step that gains nothing measurable where little was expected: at
      // the minimum within the rounding of the deviance.
      if (gain <= 1e-13 * (1.0 + result.deviance) && decrement < 1e-6) {
        return finish(true);
      }
    } else {
      if (decrement < tolerance * 1e-3) {
        return finish(true);
      }
      damping = std::max(damping * kDampingGrowth, kFirstDamping);
      if (damping > kMaxDamping) {
        return finish(decrement < 1e-6);
      }
    }
  }
  return finish(false);
}

ParameterBounds parameterBounds(const std::vector<ParameterDescription>& parameters) {
  ParameterBounds bounds;
  for (const ParameterDescription& parameter : parameters) {
    bounds.lower.push_back(parameter.lower);
    bounds.upper.push_back(parameter.upper);
  }
  return bounds;
}
