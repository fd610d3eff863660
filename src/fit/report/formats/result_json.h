#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "fit/file_outcome.h"
#include "fit/fit_options.h"

// A JSON array with one object per file and the same keys as the CSV header
// (the columns of the components are the entries of "komponenten");
// a value that does not exist is null. The Poisson method adds the names
// of its free parameters ("parameter") and their covariance and correlation
// matrices in that order ("kovarianz", "korrelation"; the temperature in
// kelvin). A fit with the epithermal term adds "epithermal": phi, alpha,
// lambda1_a, lambda2_a, each with its _sigma (null where held or where the
// shape is not determined), anteil (of the beam's counts in the fitted
// channels) and form_bestimmt. A file of a run list with columns the
// program does not know has their cells as texts in an object "laufliste",
// under the columns' names in lower case (names and values through
// printableText), where no key of the results can meet them.
std::string formatResultJson(std::span<const FileOutcome> outcomes,
                             FitMethod method = FitMethod::Classic);

// The JSON object of one file, as formatResultJson writes it in its array:
// every key of the method's columns (null where a value does not exist;
// numbers with the values the table shows), and for the Poisson method
// "parameter", "kovarianz" and "korrelation". Keys in that order, as written.
nlohmann::ordered_json resultRecordJson(const FileOutcome& outcome, FitMethod method);

// The pieces of formatResultJson for a caller that writes each file's
// record as soon as it is known, in the same bytes: the array's start, its
// separator and end (an array with at least one element), and one file's
// record as it stands inside the array (indented, without separator). With
// a monitor count (a run list with monitor counts) the Poisson method's
// record has the keys of the CSV's fluxes per monitor count of its own fit.
inline constexpr std::string_view kJsonArrayStart = "[\n";
inline constexpr std::string_view kJsonElementSeparator = ",\n";
inline constexpr std::string_view kJsonArrayEnd = "\n]\n";
std::string resultJsonElement(const FileOutcome& outcome, FitMethod method);
