#pragma once

#include <span>
#include <string>

#include "fit/fit_options.h"
#include "fit/fit_result.h"

// The likelihood method for one measured spectrum whose numbers (channel 0
// first, as read from path) are at hand: checks that every number is a
// count, cuts the channels before time-of-flight zero as the preparation
// does, fits channels 1 .. fitEnd after it (fitThermalSpectrum) and, with
// options.tableDirectory or options.plotDirectory, writes the tables
// NAME-spektrum.dat (counts of the fitted channels with their square roots),
// NAME-modell.dat (the fitted expected counts), NAME-devianz.dat (the profile
// deviance over temperature) and the picture NAME.svg.
//
// A spectrum that cannot be fitted gives an outcome without fit and the
// German reason: a number that is not a count (negative, not an integer, not
// finite), settings that leave no channel, no signal, a fit that does not
// converge, a temperature outside the search range. Safe to call from
// several threads at once.
FileOutcome fitCountsByLikelihood(const std::string& path, std::span<const float> numbers,
                                  const FitOptions& options);
