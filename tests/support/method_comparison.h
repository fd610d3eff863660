#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "likelihood/fit/thermal_fit.h"
#include "support/pull_summary.h"
#include "support/synthetic_counts.h"

// Both methods of tofspek-fit on the same synthetic spectra: 1024 channels
// with the default instrument, Poisson counts.

struct FitCondition {
  SyntheticSpectrum spectrum;
  BackgroundShape backgroundShape = BackgroundShape::Flat;  // likelihood method
  bool timeOffsetFree = false;                              // likelihood method
};

struct MethodComparison {
  PullSummary likelihood;
  PullSummary classic;
};

// Draws replicas spectra of condition (generator seeded with seed) and fits
// each with both methods. The classic method gets a grid from 0.7 T to 1.3 T
// in steps of 0.003 T and its default background range; its files go to
// scratch, which must exist. withClassic false leaves its summary empty.
MethodComparison compareMethods(const FitCondition& condition, int replicas, std::uint64_t seed,
                                const std::filesystem::path& scratch, bool withClassic = true);

// The conditions where the classic method's model is wrong, each fitted by
// the likelihood method with the matching free parameter: time zero off by
// -2, +1/2 and +3 channels (offset free), and a background that falls by a
// quarter over the spectrum (linear background).
std::vector<FitCondition> timeZeroAndSlopeConditions();

// "3e4 n, 400 bg, 150 K, t0 -2 frei" and the like, for tables.
std::string describeCondition(const FitCondition& condition);
