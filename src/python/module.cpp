// The extension module tofspek._tofspek: the functions of tofspek-fit for
// Python. The package around it (tofspek/__init__.py) checks the keyword
// arguments' types and writes each value as the text its option takes; the
// options are read from them by tofspek-fit's option records, and
// everything else happens here through the tool's own functions.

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
#include "fit/cli/option_records.h"
#include "fit/cli/option_values.h"
#include "fit/cli/typed_options.h"
#include "fit/opening_time_bound.h"
#include "fit/spectrum_file.h"
#include "fitted_spectrum.h"
#include "interruptible.h"
#include "json_objects.h"

namespace py = pybind11;

namespace {

// The options of a fit of files (of a spectrum in memory: its name) from
// keywords, read as tofspek-fit reads its command line; ValueError with the
// tool's message when it refuses them.
FitOptions optionsFromKeywords(const std::vector<KeywordText>& keywords,
                               std::vector<std::string> files) {
  const auto typed = typedFromKeywords(keywords);
  if (!typed) {
    throw py::value_error("Ein Schlüsselwort ist keines einer Option von tofspek-fit.");
  }
  FitOptions options;
  options.files = std::move(files);
  if (const std::string reason = convertTypedOptions(*typed, options); !reason.empty()) {
    throw py::value_error(programMessage(reason));
  }
  return options;
}

// Values the fit produced, handed to numpy without another copy.
py::object arrayOrNone(std::optional<std::vector<double>> values) {
  if (!values) {
    return py::none();
  }
  auto* owned = new std::vector<double>(std::move(*values));
  const py::capsule release(owned,
                            [](void* vector) { delete static_cast<std::vector<double>*>(vector); });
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
  if (const auto bound = exceededOpeningBound(options, static_cast<std::int32_t>(numbers - 1))) {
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

  // Opaque to Python: made by options, handed back to the fits.
  py::class_<FitOptions>(
      module, "Options",
      "Die Optionen eines Fits, wie tofspek-fit sie aus seiner Befehlszeile liest.");

  py::enum_<ValueKind>(module, "ValueKind", "Die Form des Werts einer Option.")
      .value("flag", ValueKind::Flag)
      .value("integer", ValueKind::Integer)
      .value("real", ValueKind::Real)
      .value("word", ValueKind::Word)
      .value("word_or_real", ValueKind::WordOrReal)
      .value("channel_range", ValueKind::ChannelRange)
      .value("grid", ValueKind::Grid)
      .value("shape", ValueKind::Shape)
      .value("path", ValueKind::Path);

  module.def(
      "keywords",
      [] {
        py::list keywords;
        for (const FitOptionRecord& record : fitOptionRecords()) {
          if (record.python != PythonUse::None) {
            keywords.append(py::make_tuple(record.keyword, record.kind,
                                           record.python == PythonUse::FileFits,
                                           record.shownDefault));
          }
        }
        return keywords;
      },
      "Die Schlüsselwörter der Fits in der Reihenfolge der Hilfe von tofspek-fit: je (Name, "
      "ValueKind, nur fit_files, gezeigte Vorgabe als Text oder leer).");

  module.def("options", &optionsFromKeywords, py::arg("keywords"), py::arg("files"),
             "Liest die Optionen aus (Schlüsselwort, Text des Werts) wie tofspek-fit seine "
             "Befehlszeile; ValueError mit dessen Meldung, wenn es sie ablehnt.");

  module.def("refused_value", &refusedValue, py::arg("option"), py::arg("value"),
             py::arg("expected"), "Die Meldung von tofspek-fit für einen ungültigen Wert.");

  module.def("program_message", &programMessage, py::arg("text"),
             "Eine Zeile der Meldungen von tofspek-fit: »tofspek-fit: text«.");

  module.def("help_text", &helpText, "Der Text von tofspek-fit --help.");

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
      "fit_files",
      [](FitOptions options, const std::string& call) {
        options.format = OutputFormat::Json;
        std::ostringstream out;
        std::ostringstream err;
        const int status = runInterruptibly([&] {
          return runFits(
              options, call,
              {.out = out, .err = err, .errorIsTerminal = false, .encoding = TextEncoding::Utf8});
        });
        return ProgramRun{status, out.str(), err.str()};
      },
      py::arg("options"), py::arg("call"),
      "Fittet die Dateien der Optionen wie tofspek-fit -F json, ohne Python zu blockieren: "
      "Rückgabewert, Standardausgabe und Fehlerausgabe; Strg-C bricht ab (KeyboardInterrupt). "
      "call nennt den Aufruf auf der Seite von report.");
}
