#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "likelihood/minimiser/deviance_cost.h"

// The deviance of independent data is the sum of their deviances: several
// costs over one parameter list, each seeing some of its parameters. Parts
// that see the same parameter share it (one temperature for repeated runs);
// the others are each part's own. The minimiser, the covariance and the
// intervals take the sum as any other cost.
class CostSum final : public DevianceCost {
 public:
  struct Part {
    DevianceCost* cost;  // outlives the sum
    // The list's index of each of the part's parameters, in the part's order.
    std::vector<std::size_t> parameters;
  };

  // parameters: the list the sum is minimised over; every index a part
  // names lies in it.
  CostSum(std::vector<ParameterDescription> parameters, std::vector<Part> parts);

  // Each part at its share of values, free where the list's parameter is;
  // the gradient and Hessian are the sums of the parts' (a parameter that no
  // two parts share couples to the others of its part only). A part whose
  // share is as at its last evaluation through the sum is not evaluated
  // again: a difference quotient by a parameter of one part costs one
  // part's evaluation, not the sum's, and the covariance of many parts
  // grows with their number, not its square.
  void evaluate(const ParameterValues& values, const ParameterMask& mask, bool derivatives,
                bool withDeviance = true) override;

  const std::vector<ParameterDescription>& parameters() const override { return parameters_; }
  double deviance() const override { return deviance_; }
  bool feasible() const override { return feasible_; }
  const std::vector<double>& gradient() const override { return gradient_; }
  const std::vector<double>& hessian() const override { return hessian_; }

 private:
  // What a part gave at its last evaluation, and at what.
  struct Evaluated {
    ParameterValues values;
    ParameterMask mask;
    bool derivatives = false;
    bool withDeviance = false;
    double deviance = 0.0;
    bool feasible = false;
    std::vector<double> gradient, hessian;
  };
  // Part's last evaluation, or a new one where that was at other values,
  // mask, or without what is asked now.
  const Evaluated& evaluatePart(std::size_t part, const ParameterValues& values,
                                const ParameterMask& mask, bool derivatives, bool withDeviance);

  std::vector<ParameterDescription> parameters_;
  std::vector<Part> parts_;
  std::vector<std::optional<Evaluated>> evaluated_;
  double deviance_ = 0.0;
  bool feasible_ = false;
  std::vector<double> gradient_, hessian_;
};
