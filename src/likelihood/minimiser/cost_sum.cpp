/*
 * Adds up several costs that each see some of one shared parameter list. evaluate copies each
 * part's share of the values and mask in the part's own order, gets the part's result from
 * evaluatePart, and adds its free-parameter gradient and Hessian into the sum's free positions.
 * evaluatePart keeps each part's last result and returns it again while the inputs match.
 */
#include "likelihood/minimiser/cost_sum.h"

#include <utility>

CostSum::CostSum(std::vector<ParameterDescription> parameters, std::vector<Part> parts)
    : parameters_(std::move(parameters)), parts_(std::move(parts)), evaluated_(parts_.size()) {}

const CostSum::Evaluated& CostSum::evaluatePart(std::size_t part, const ParameterValues& values,
                                                const ParameterMask& mask, bool derivatives,
                                                bool withDeviance) {
  std::optional<Evaluated>& last = evaluated_[part];
  // A cached result with derivatives also serves a call without them, and one with the deviance
  // serves a call without it, but not the other way round.
  if (last && last->values == values && last->mask == mask && (last->derivatives || !derivatives) &&
      (last->withDeviance || !withDeviance)) {
    return *last;
  }
  DevianceCost& cost = *parts_[part].cost;
  cost.evaluate(values, mask, derivatives, withDeviance);
  last = Evaluated{
      values,          mask,          derivatives, withDeviance, cost.deviance(), cost.feasible(),
      cost.gradient(), cost.hessian()};
  return *last;
}

void CostSum::evaluate(const ParameterValues& values, const ParameterMask& mask, bool derivatives,
                       bool withDeviance) {
  // Where each parameter of the list stands among the free ones.
  std::vector<std::size_t> freePosition(parameters_.size(), 0);
  std::size_t freeCount = 0;
  for (std::size_t p = 0; p < parameters_.size(); ++p) {
    if (isFree(mask, p)) {
      freePosition[p] = freeCount++;
    }
  }
  deviance_ = 0.0;
  feasible_ = true;
  gradient_.assign(derivatives ? freeCount : 0, 0.0);
  hessian_.assign(derivatives ? freeCount * freeCount : 0, 0.0);
  ParameterValues partValues;
  ParameterMask partMask;
  std::vector<std::size_t> partFree;  // the list's free position of each of the part's free ones
  for (std::size_t part = 0; part < parts_.size(); ++part) {
    partValues.clear();
    partMask.clear();
    partFree.clear();
    for (const std::size_t p : parts_[part].parameters) {
      partValues.push_back(values[p]);
      partMask.push_back(isFree(mask, p));
      if (isFree(mask, p)) {
        partFree.push_back(freePosition[p]);
      }
    }
    const Evaluated& evaluated =
        evaluatePart(part, partValues, partMask, derivatives, withDeviance);
    deviance_ += evaluated.deviance;
    // The sum is feasible only when every part is.
    feasible_ = feasible_ && evaluated.feasible;
    if (!derivatives) {
      continue;
    }
    // The part's Hessian is size by size in row-major order. A parameter shared by two parts gets
    // both parts' terms added at its position.
    const std::size_t size = partFree.size();
    for (std::size_t a = 0; a < size; ++a) {
      gradient_[partFree[a]] += evaluated.gradient[a];
      for (std::size_t b = 0; b < size; ++b) {
        hessian_[partFree[a] * freeCount + partFree[b]] += evaluated.hessian[a * size + b];
      }
    }
  }
}
