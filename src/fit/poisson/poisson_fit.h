#pragma once

#include <span>
#include <string>

#include "fit/file_outcome.h"
#include "fit/fit_options.h"

// The Poisson method for one measured spectrum whose numbers (channel 0
// first, at least two; name: the file as named) are at hand: checks that
// every number it uses is a count, cuts the channels before time-of-flight
// zero as the preparation does, fits channels 1 .. fitEnd after it
// (fitThermalSpectrum; with options.modelChoice every nested model, and the
// outcome's result is the chosen one's where one is chosen, chooseModel)
// and, with options.tableDirectory, writes the tables
// NAME-spektrum.dat (counts of the fitted channels with their square roots),
// NAME-modell.dat (the fitted expected counts) and NAME-devianz.dat (the
// profile deviance over temperature); with options.pictureDirectory() the
// picture NAME.svg.
//
// A spectrum that cannot be fitted gives an outcome without fit and the
// German reason: a number that is not a count (negative, not an integer, not
// finite), settings that leave no channel, no signal, a fit that does not
// converge, a temperature outside the search range. Safe to call from
// several threads at once.
FileOutcome fitPoisson(const std::string& name, std::span<const float> numbers,
                       const FitOptions& options);
