#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fit/file_outcome.h"
#include "fit/fit_options.h"
#include "spectrum/spectrum_reading.h"

// One spectrum fitted for Python by the function tofspek-fit calls for one
// file, kept together with its numbers and options, so that the expected
// counts, the residuals and the picture belong to that very fit. Every
// member may run without Python's lock and from several threads at once.
class FittedSpectrum {
 public:
  // Fits reading under name (in place of a file's path) with options, whose
  // files are not looked at.
  FittedSpectrum(std::string name, SpectrumReading reading, FitOptions options);

  // What tofspek-fit -F json writes for this spectrum.
  nlohmann::ordered_json record() const;

  // The tables or picture asked for that could not be written, in German.
  const std::vector<std::string>& writeFailures() const { return outcome_.writeFailures; }

  // Of a likelihood fit, fitted channel k at index k - 1: the expected
  // counts of the fitted model, and the deviance residuals
  // sign(n - mu) * sqrt(deviance term) as its picture draws them. None for
  // the classic method (its model is normalised, not counts) and without a fit.
  std::optional<std::vector<double>> expectedCounts() const;
  std::optional<std::vector<double>> devianceResiduals() const;

  // The picture tofspek-fit -p draws for this spectrum; none without a fit.
  // The picture needs the profile deviance, which a fit without one does not
  // compute: the fit runs once more with a plot directory of its own, which
  // is removed again. Throws std::runtime_error (in German) when the picture
  // cannot be written or read there.
  std::optional<std::string> picture() const;

 private:
  // The fitted channels' counts, as the likelihood method took them.
  std::vector<double> fittedCounts() const;

  std::string name_;
  SpectrumReading reading_;
  FitOptions options_;
  FileOutcome outcome_;
};
