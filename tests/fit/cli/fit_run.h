#pragma once

// Runs tofspek-fit in-process for the tests of the program as its user meets it.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "fit/cli/fit_program.h"

struct FitRun {
  int status;
  std::string out;
  std::string err;
};

// tofspek-fit with these arguments; by default UTF-8 and no terminal.
inline FitRun runTofspekFit(std::vector<std::string> arguments, bool errorIsTerminal = false,
                            TextEncoding encoding = TextEncoding::Utf8) {
  arguments.insert(arguments.begin(), "tofspek-fit");
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  std::ostringstream out;
  std::ostringstream err;
  const int status = runFitProgram(
      static_cast<int>(argv.size()), argv.data(),
      {.out = out, .err = err, .errorIsTerminal = errorIsTerminal, .encoding = encoding});
  return {status, out.str(), err.str()};
}

// A sample spectrum of examples/ by name.
inline std::string exampleFile(const char* name) {
  return (std::filesystem::path(TOFSPEK_EXAMPLES_DIR) / name).string();
}

inline std::string readWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The distance of a record's temperature from the truth, in the sigma of
// the interval's side that faces the truth.
inline double pull(const nlohmann::json& record, double truth) {
  const double temperature = record.at("temperatur_k").get<double>();
  const double sigma = temperature < truth ? record.at("sigma_oben_k").get<double>()
                                           : record.at("sigma_unten_k").get<double>();
  return (temperature - truth) / sigma;
}
