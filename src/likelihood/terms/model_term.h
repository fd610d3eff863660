#pragma once

#include <span>

// One additive part of the expected counts of the fitted channels: the
// background, one Maxwellian component, ... A term reads its parameters
// from the model's whole list by the indices it was composed with; several
// terms may read the same one (the offset of time zero).
class ModelTerm {
 public:
  virtual ~ModelTerm() = default;

  // Adds the term's expected counts of every fitted channel at values to
  // counts (both of the model's sizes), and for every parameter p whose
  // slopes[p] is not empty gives d counts_k / d values[p] in slopes[p][k]
  // (slopes has one entry per parameter of the model; columns of the
  // channel count): written over for the parameters only this term reads,
  // added to for the offset of time zero, which every flux term reads and
  // whose column the caller clears. Writing saves clearing a column per
  // parameter at every step of a search. May keep what it computed for the
  // next call with the same nonlinear parameters.
  virtual void add(std::span<const double> values, std::span<double> counts,
                   std::span<const std::span<double>> slopes) = 0;
};

// Whether a call of add wants any derivative at all.
inline bool wantsDerivatives(std::span<const std::span<double>> slopes) {
  for (const std::span<double> slope : slopes) {
    if (!slope.empty()) {
      return true;
    }
  }
  return false;
}
