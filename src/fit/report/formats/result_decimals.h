#pragma once

// Decimals that more than one format of the results shows a value with; a
// value that one list alone shows has its decimals beside that list.

inline constexpr int kTemperatureDecimals = 3;
inline constexpr int kPerDegreeDecimals = 4;
// The deviance, its drop between two models, and AIC.
inline constexpr int kDevianceDecimals = 3;
inline constexpr int kProbabilityDecimals = 4;
// A component's or the epithermal term's share of the counts.
inline constexpr int kShareDecimals = 4;
