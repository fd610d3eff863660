/*
 * Builds a CLI11 parser for tofspek-fit from the shared option records, parses argv and turns the
 * outcome into a ParsedCommandLine: run, show help or version, or refuse with a German reason and
 * the usage. Values are first captured as raw text or flag state in one OptionInput per record, in
 * record order. Only after parsing are the given ones handed to convertTypedOptions, which fills
 * the FitOptions. Parser errors, unknown words and conversion failures all end in a refusal.
 */
#include "fit/cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "fit/cli/typed_options.h"

namespace {

constexpr const char* kProgramName = "tofspek-fit";

// What the parser holds of one option before it is converted.
struct OptionInput {
  std::string text;  // a value as typed
  bool set = false;  // a flag
  // The parser's own option, asked after parsing how often it appeared; addOptions sets it for
  // every record.
  const CLI::Option* option = nullptr;
};

// The program around its options: what it does, its files, help and version,
// the German words of the help's frame.
void describeProgram(CLI::App& app, const std::shared_ptr<CLI::Formatter>& formatter,
                     FitOptions& options) {
  app.description(
      "Bestimmt für jede gemessene Flugzeitspektrum-Datei (.asc) die Temperatur der\n"
      "Neutronen mit ihrer Unsicherheit. Vorgabe (--method poisson): Maximum der\n"
      "Poisson-Likelihood der gemessenen Zählwerte mit freier Amplitude und freiem\n"
      "Untergrund, Intervall aus dem Profil der Devianz. --method classic: laden,\n"
      "aufbereiten und chi^2 über ein Temperaturgitter berechnen wie die Menüpunkte\n"
      "1, 2 und 6 des Programms tofspek, dann das Minimum der chi^2-Kurve suchen.");
  app.footer(
      "\nBeispiel:\n"
      "  tofspek-fit -o ergebnis -p ergebnis examples/*.asc\n"
      "\n"
      "Rückgabewert: 0 alles bearbeitet, 1 mindestens eine Datei fehlerhaft,\n"
      "2 fehlerhafte Optionen.");
  app.formatter(formatter);
  formatter->column_width(36);
  formatter->label("Usage", "Aufruf");
  formatter->label("OPTIONS", "OPTIONEN");
  formatter->label("Positionals", "Argumente");
  formatter->label("REQUIRED", "(Pflicht)");

  // TakeLast: an option given more than once keeps its last value.
  app.option_defaults()->group("Optionen")->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.set_help_flag("-h,--help", "diese Hilfe zeigen");
  app.set_version_flag("--version", programAndVersion(), "Programmname und Version zeigen");
  // The positional files go straight into options.files; every other option goes through the
  // records.
  app.add_option("DATEI", options.files, "gemessene Spektren (.asc), beliebig viele")
      ->option_text("...");
  // Unknown words are kept in app.remaining(), where parseFitCommandLine refuses them with a
  // German message.
  app.allow_extras();
}

// Every option of the records, in their order, into inputs (one per record).
void addOptions(CLI::App& app, std::vector<OptionInput>& inputs) {
  // inputs must already hold one entry per record; index i ties the record, its input and later
  // its typed option together.
  const std::vector<FitOptionRecord>& records = fitOptionRecords();
  for (std::size_t i = 0; i < records.size(); ++i) {
    const FitOptionRecord& record = records[i];
    if (record.kind == ValueKind::Flag) {
      inputs[i].option = app.add_flag(record.flags, inputs[i].set, record.help);
    } else {
      inputs[i].option =
          app.add_option(record.flags, inputs[i].text, record.help)->option_text(record.valueName);
    }
  }
}

// The options the command line gave, in the order of the records.
std::vector<TypedOption> typedOptions(const std::vector<OptionInput>& inputs) {
  const std::vector<FitOptionRecord>& records = fitOptionRecords();
  std::vector<TypedOption> typed;
  for (std::size_t i = 0; i < records.size(); ++i) {
    // A flag counts when set; a valued option must have appeared and its text must also pass
    // countsAsGiven, so a typed text can still count as absent.
    const bool given =
        records[i].kind == ValueKind::Flag
            ? inputs[i].set
            : inputs[i].option->count() > 0 && countsAsGiven(records[i], inputs[i].text);
    if (given) {
      typed.push_back({&records[i], inputs[i].text});
    }
  }
  return typed;
}

// The German reason for what the parser itself refused.
std::string parserReason(const CLI::ParseError& error) {
  const std::string what = error.what();
  if (error.get_name() == "ArgumentMismatch") {
    // The parser names the option first: "--grid: 1 required TEXT missing".
    const std::size_t colon = what.find(':');
    const std::string option = colon == std::string::npos ? std::string() : what.substr(0, colon);
    return option.empty() ? "Einer Option fehlt ihr Wert."
                          : "Der Option " + option + " fehlt ihr Wert.";
  }
  if (error.get_name() == "ConversionError") {
    return "Eine Option hat einen ungültigen Wert.";
  }
  // Any other parse error gets this general reason; the parser's English text is not shown.
  return "Die Optionen sind fehlerhaft.";
}

}  // namespace

std::string programAndVersion() { return std::string(kProgramName) + " " + TOFSPEK_VERSION; }

std::string programMessage(const std::string& text) {
  return std::string(kProgramName) + ": " + text;
}

ParsedCommandLine parseFitCommandLine(int argc, const char* const* argv) {
  ParsedCommandLine parsed;
  CLI::App app;
  app.name(kProgramName);
  // Shared so that describeProgram installs it and the refusal can still build the usage line from
  // it after parsing.
  const auto formatter = std::make_shared<CLI::Formatter>();
  describeProgram(app, formatter, parsed.options);
  // Sized before addOptions, which binds the parser to these entries by reference; the vector must
  // not grow afterwards.
  std::vector<OptionInput> inputs(fitOptionRecords().size());
  addOptions(app, inputs);

  std::string reason;
  try {
    app.parse(argc, argv);
    const std::vector<std::string> unknown = app.remaining();
    // The parser keeps the "--" that ends the options among the unknown words.
    const auto firstUnknown = std::find_if(unknown.begin(), unknown.end(),
                                           [](const std::string& word) { return word != "--"; });
    if (firstUnknown != unknown.end()) {
      reason = "Unbekannte Option: " + *firstUnknown;
    } else {
      // Conversion runs only when every word was known; an empty reason means it succeeded and
      // filled parsed.options.
      reason = convertTypedOptions(typedOptions(inputs), parsed.options);
    }
  } catch (const CLI::CallForHelp&) {
    parsed.action = ParsedCommandLine::Action::ShowHelp;
    parsed.text = app.help();
    return parsed;
  } catch (const CLI::CallForVersion&) {
    // --version also takes ShowHelp: both print text and end with status 0.
    parsed.action = ParsedCommandLine::Action::ShowHelp;
    parsed.text = programAndVersion() + "\n";
    return parsed;
  } catch (const CLI::ParseError& error) {
    reason = parserReason(error);
  }
  if (!reason.empty()) {
    parsed.action = ParsedCommandLine::Action::Refuse;
    // The refusal is the prefixed reason, then the usage line, then a pointer to --help.
    parsed.text = programMessage(reason) + "\n" + formatter->make_usage(&app, kProgramName) +
                  "Alle Optionen zeigt: " + kProgramName + " --help\n";
    return parsed;
  }
  parsed.action = ParsedCommandLine::Action::Run;
  return parsed;
}

std::string helpText() {
  const std::array<const char*, 2> argv{kProgramName, "--help"};
  // The help comes from the parser's own CallForHelp path, so it matches what --help prints.
  return parseFitCommandLine(static_cast<int>(argv.size()), argv.data()).text;
}
