// The extension module tofspek._tofspek: the functions of tofspek-fit for
// Python. The package around it (tofspek/__init__.py) turns keyword
// arguments into the tool's command-line words; everything else happens here
// through the tool's own functions.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "counts_array.h"
#include "fit/cli/command_line.h"
#include "fit/cli/fit_program.h"
#include "fit/opening_time_bound.h"
#include "fit/spectrum_file.h"
#include "fitted_spectrum.h"
#include "interruptible.h"
#include "json_objects.h"

namespace py = pybind11;

namespace {

constexpr const char* kProgramName = "tofspek-fit";

// argv of tofspek-fit with these words after its name; valid while words are.
std::vector<const char*> commandLine(const std::vector<std::string>& words) {
  std::vector<const char*> argv{kProgramName};
  for (const std::string& word : words) {
    argv.push_back(word.c_str());
  }
  return argv;
}

ParsedCommandLine parseWords(const std::vector<std::string>& words) {
  const std::vector<const char*> argv = commandLine(words);
  return parseFitCommandLine(static_cast<int>(argv.size()), argv.data());
}

// The options of these words; a refusal raises ValueError with the tool's
// reason (its first line: the usage after it speaks of the command line).
FitOptions parseOptions(const std::vector<std::string>& words) {
  ParsedCommandLine parsed = parseWords(words);
  if (parsed.action != ParsedCommandLine::Action::Run) {
    throw py::value_error(parsed.text.substr(0, parsed.text.find('\n')));
  }
  return std::move(parsed.options);
}

// Values the fit produced, handed to numpy without another copy.
py::object arrayOrNone(std::optional<std::vector<double>> values) {
  if (!values) {
    return py::none();
  }
  auto* owned = new std::vector<double>(std::move(*values));
  const py::capsule release(owned, [](void* vector) {
    delete static_cast<std::vector<double>*>(vector);
  });
  return py::array_t<double>(static_cast<py::ssize_t>(owned->size()), owned->data(), release);
}

// Raises ValueError where the chopper's opening is longer than the spectrum
// of reading, as tofspek-fit refuses such a file before its run.
void refuseLongOpening(const SpectrumReading& reading, const FitOptions& options) {
  const std::size_t numbers = reading.counts.size();
  if (numbers < 2 ||
      numbers - 1 > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return;
  }
  if (const auto bound =
          exceededOpeningBound(options, static_cast<std::int32_t>(numbers - 1))) {
    throw py::value_error("opening_time: " + openingTooLongText(options, *bound));
  }
}

// The result of a run of the whole program.
struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

}  // namespace

PYBIND11_MODULE(_tofspek, module) {
  module.doc() = "Die Funktionen von tofspek-fit; das Paket tofspek ruft sie auf.";

  // Opaque to Python: made by parse_options, handed back to the fits.
  py::class_<FitOptions>(module, "Options",
                         "Die Optionen einer Befehlszeile von tofspek-fit, wie sie sie liest.");

  module.def("parse_options", &parseOptions, py::arg("words"),
             "Liest die Wörter einer Befehlszeile (ohne den Programmnamen) wie tofspek-fit; "
             "ValueError mit dessen Begründung, wenn es sie ablehnt.");

  module.def(
      "help_text", [] { return parseWords({"--help"}).text; },
      "Der Text von tofspek-fit --help.");

  py::class_<FittedSpectrum, std::shared_ptr<FittedSpectrum>>(module, "FittedSpectrum",
                                                              "Ein gefittetes Spektrum.")
      .def("record", [](const FittedSpectrum& fitted) { return pythonObject(fitted.record()); })
      .def("write_failures", &FittedSpectrum::writeFailures)
      .def("expected_counts",
           [](const FittedSpectrum& fitted) {
             std::optional<std::vector<double>> values;
             {
               const py::gil_scoped_release unlocked;
               values = fitted.expectedCounts();
             }
             return arrayOrNone(std::move(values));
           })
      .def("deviance_residuals",
           [](const FittedSpectrum& fitted) {
             std::optional<std::vector<double>> values;
             {
               const py::gil_scoped_release unlocked;
               values = fitted.devianceResiduals();
             }
             return arrayOrNone(std::move(values));
           })
      .def("picture", [](const FittedSpectrum& fitted) {
        return runInterruptibly([&fitted] { return fitted.picture(); });
      });

  module.def(
      "fit_numbers",
      [](const py::array& counts, std::string name, const FitOptions& options) {
        SpectrumReading reading =
            readingFromArray(counts, options.channelCount, options.method == FitMethod::Poisson);
        refuseLongOpening(reading, options);
        return runInterruptibly([&] {
          return std::make_shared<FittedSpectrum>(std::move(name), std::move(reading), options);
        });
      },
      py::arg("counts"), py::arg("name"), py::arg("options"),
      "Fittet die Zahlen counts (Kanal 0 zuerst) unter dem Namen name, ohne Python zu "
      "blockieren; Strg-C bricht ab (KeyboardInterrupt).");

  module.def(
      "fit_file_numbers",
      [](const std::string& path, const FitOptions& options) {
        return runInterruptibly([&]() -> std::shared_ptr<FittedSpectrum> {
          SpectrumFileReading reading = readSpectrumFile(path, options);
          if (!reading.problem.empty()) {
            return nullptr;
          }
          return std::make_shared<FittedSpectrum>(path, std::move(reading.numbers), options);
        });
      },
      py::arg("path"), py::arg("options"),
      "Liest die Datei path wie tofspek-fit und fittet ihre Zahlen; None, wenn sie nicht "
      "lesbar ist.");

  py::class_<ProgramRun>(module, "ProgramRun")
      .def_readonly("status", &ProgramRun::status)
      .def_readonly("out", &ProgramRun::out)
      .def_readonly("err", &ProgramRun::err);

  module.def(
      "run_program",
      [](const std::vector<std::string>& words) {
        const std::vector<const char*> argv = commandLine(words);
        std::ostringstream out;
        std::ostringstream err;
        const int status = runInterruptibly([&] {
          return runFitProgram(
              static_cast<int>(argv.size()), argv.data(),
              {.out = out, .err = err, .errorIsTerminal = false, .encoding = TextEncoding::Utf8});
        });
        return ProgramRun{status, out.str(), err.str()};
      },
      py::arg("words"),
      "Führt tofspek-fit mit diesen Wörtern aus, ohne Python zu blockieren: Rückgabewert, "
      "Standardausgabe und Fehlerausgabe; Strg-C bricht ab (KeyboardInterrupt). Die Wörter "
      "dürfen bytes sein (Dateinamen, die kein UTF-8 sind).");
}
