#include "fit/cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "fit/cli/option_values.h"
#include "fit/opening_time_bound.h"
#include "workspace/number_format.h"

namespace {

constexpr const char* kProgramName = "tofspek-fit";

// The option texts as typed, before the program's reader converts them.
struct OptionTexts {
  std::string channels;
  std::string column;
  std::string flightPath;
  std::string chopperFrequency;
  std::string dwellTime;
  std::string background;
  std::string timeZero;
  std::string fitStart;
  std::string fitEnd;
  std::string grid;
  std::string format;
  std::string jobs;
  std::string method;
  std::string backgroundShape;
  std::string timeOffset;
  std::string components;
  std::string detectorEfficiency;
  std::string openingTime;
  bool modelChoice = false;
  bool epithermal = false;
  std::string epithermalShape;
  std::string axis;
  bool timeAxis = false;
};

// A default as a person types it: the shortest text that reads back as the
// value, an exponent without leading zeros ("0.3", "200", "2.5e-6").
std::string typedNumber(float value) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  std::string text(buffer.data(), result.ptr);
  if (const std::size_t mark = text.find('e'); mark != std::string::npos) {
    const std::size_t firstDigit = mark + 2;  // after the exponent's sign
    while (text.size() > firstDigit + 1 && text[firstDigit] == '0') {
      text.erase(firstDigit, 1);
    }
  }
  return text;
}

// Digits of the rule's constant in the help: enough to compute channel zero
// as the program does for any chopper and dwell time in use.
constexpr int kRuleDecimals = 8;

// "(Vorgabe: 0.3)".
std::string defaultText(float value) { return "(Vorgabe: " + typedNumber(value) + ")"; }

void describe(CLI::App& app, const std::shared_ptr<CLI::Formatter>& formatter, FitOptions& options,
              OptionTexts& texts) {
  const FitOptions defaults;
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

  app.option_defaults()->group("Optionen")->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.set_help_flag("-h,--help", "diese Hilfe zeigen");
  app.set_version_flag("--version", programAndVersion(), "Programmname und Version zeigen");
  app.add_option("DATEI", options.files, "gemessene Spektren (.asc), beliebig viele")
      ->option_text("...");
  app.add_option("-n,--channels", texts.channels,
                 "Anzahl der TOF-Kanäle\n(Vorgabe: alle Zahlen der Datei nach Kanal 0)")
      ->option_text("ANZAHL");
  app.add_option("--column", texts.column,
                 "die Zählwerte stehen in Spalte N einer Datei mit mehreren\n"
                 "Spalten je Zeile (Vorgabe: eine Zahl nach der anderen)")
      ->option_text("N");
  app.add_option("-l,--flight-path", texts.flightPath,
                 "Flugstrecke in m " + defaultText(defaults.flightPath))
      ->option_text("METER");
  app.add_option("-f,--chopper-frequency", texts.chopperFrequency,
                 "Chopperfrequenz in Hz " + defaultText(defaults.chopperFrequency))
      ->option_text("HERTZ");
  app.add_option("-d,--dwell-time", texts.dwellTime,
                 "dwelltime, Breite eines Kanals in s " + defaultText(defaults.dwellTime))
      ->option_text("SEKUNDEN");
  app.add_option("-b,--background", texts.background,
                 "Kanäle, aus denen der Untergrund ermittelt wird,\n"
                 "gezählt wie in Menüpunkt 2 (Vorgabe: das letzte Zehntel\n"
                 "der Kanäle, mindestens einer); bei poisson wird der\n"
                 "Untergrund mitgefittet, nicht abgezogen: ihr Mittelwert\n"
                 "ist nur der Startwert (Vorgabe: das letzte Viertel\n"
                 "der Fitkanäle)")
      ->option_text("VON:BIS");
  app.add_option("--time-zero", texts.timeZero,
                 "Flugzeit-Nullpunkt in s nach dem Beginn von Kanal 0 der\n"
                 "Datei (Vorgabe: Mitte des Kanals floor(" +
                     formatFixedTrimmed(kZeroOffsetPeriods, kRuleDecimals) +
                     " / f / dwell),\n"
                 "f die Chopperfrequenz; der Kanal mit dem Nullpunkt und\n"
                 "alle davor werden abgeschnitten)")
      ->option_text("SEKUNDEN");
  app.add_option("--fit-start", texts.fitStart,
                 "erster Kanal des Fits bei poisson, gezählt wie -e\n"
                 "(Vorgabe: 1)")
      ->option_text("KANAL");
  app.add_option("-e,--fit-end", texts.fitEnd,
                 "letzter Kanal des Fits, gezählt nach dem Abschneiden\n"
                 "wie in Menüpunkt 6 (Vorgabe: alle aufbereiteten Kanäle)")
      ->option_text("KANAL");
  app.add_option("-g,--grid", texts.grid,
                 "Temperaturgitter in K: Beginn, Schrittweite, Anzahl\n"
                 "der Schritte (Vorgabe: " +
                     typedNumber(defaults.gridStart) + ":" + typedNumber(defaults.gridStep) + ":" +
                     formatInteger(defaults.gridSteps) +
                     "); bei poisson nur\n"
                 "die Temperaturen der Devianzkurve im Bild, gesucht\n"
                 "wird von 1 K bis 100000 K")
      ->option_text("BEGINN:SCHRITT:ANZAHL");
  app.add_option("-m,--method", texts.method,
                 "poisson (Vorgabe): Likelihood der Zählwerte;\n"
                 "classic: chi^2 des aufbereiteten Spektrums wie im Dialog")
      ->option_text("METHODE");
  app.add_option("--background-shape", texts.backgroundShape,
                 "Untergrund bei poisson: flat (Vorgabe, konstant) oder\n"
                 "linear (mit Steigung)")
      ->option_text("FORM");
  app.add_option("--t0-offset", texts.timeOffset,
                 "Versatz des Flugzeit-Nullpunkts in Kanälen bei poisson:\n"
                 "eine feste Zahl (Vorgabe: 0) oder free (mitgefittet)")
      ->option_text("ZAHL|free");
  app.add_option("--components", texts.components,
                 "Anzahl der Maxwell-Komponenten bei poisson: 1 (Vorgabe),\n"
                 "2 oder 3, jede mit eigener Temperatur und Amplitude")
      ->option_text("N");
  app.add_option("--detector-efficiency", texts.detectorEfficiency,
                 "Nachweiswahrscheinlichkeit des Detektors bei 1.798 Å,\n"
                 "0 < E <= 1 (Vorgabe: 1, ideal), oder 1/v für den\n"
                 "dünnen Detektor; bekannt, nicht gefittet")
      ->option_text("E|1/v");
  app.add_option("--opening-time", texts.openingTime,
                 "Öffnungszeit des Choppers in s, volle Breite auf halber\n"
                 "Höhe eines Dreiecks um den Nullpunkt (Vorgabe: 0)")
      ->option_text("SEKUNDEN");
  app.add_flag("--epithermal", texts.epithermal,
               "epithermischer Anteil bei poisson: phi, alpha, lambda1\n"
               "und lambda2 mitgefittet");
  app.add_option("--epithermal-shape", texts.epithermalShape,
                 "epithermischer Anteil mit fester Form (alpha, lambda1\n"
                 "und lambda2 in Å), nur phi gefittet")
      ->option_text("ALPHA:L1:L2");
  app.add_flag("--model-choice", texts.modelChoice,
               "fittet 1 bis --components Komponenten, mit --epithermal\n"
               "je ohne und mit epithermischem Anteil, wählt das\n"
               "einfachste Modell, das die Daten nicht verwerfen, und\n"
               "gibt dessen Fit aus; keines, wo jedes p < 0.001 hat");
  app.add_option("--runs", options.runList,
                 "Laufliste: CSV mit einer Zeile je Datei und der Kopfzeile\n"
                 "datei[,flugstrecke][,chopperfrequenz][,dwelltime]\n"
                 "[,zeitnull][,kanaele][,soll_k][,monitor][,zeit];\n"
                 "leere Felder und weitere DATEIen nehmen die Optionen")
      ->option_text("DATEI.csv");
  app.add_option("-F,--format", texts.format,
                 "Ausgabe als ausgerichtete Tabelle (table, Vorgabe),\n"
                 "csv oder json")
      ->option_text("FORMAT");
  app.add_flag("--derived", options.derivedInTable,
               "in der Tabelle auch kT und 2kT (mittlere Energie des\n"
               "Flusses) in meV, die thermische Wellenlänge in Å und die\n"
               "Geschwindigkeit in m/s zeigen (CSV und JSON immer, mit Fehlern)");
  app.add_option("-o,--output-dir", options.tableDirectory,
                 "schreibt je Datei Tabellen in dieses Verzeichnis:\n"
                 "bei poisson NAME-spektrum.dat (Zählwerte),\n"
                 "NAME-modell.dat und NAME-devianz.dat (Devianzkurve),\n"
                 "bei classic NAME-spektrum.dat, NAME-chi2.dat und\n"
                 "NAME-modell.dat wie die Menüpunkte 3, 7 und 8")
      ->option_text("VERZEICHNIS");
  app.add_option("-p,--plot-dir", options.plotDirectory,
                 "schreibt je Datei das Bild NAME.svg (Spektrum mit\n"
                 "Modell, Devianz- oder chi^2-Kurve) in dieses Verzeichnis")
      ->option_text("VERZEICHNIS");
  app.add_option("-r,--report", options.reportDirectory,
                 "schreibt eine Seite index.html mit allen Ergebnissen,\n"
                 "einem Übersichtsbild und dem Bild jeder Datei in\n"
                 "dieses Verzeichnis (für den Browser)")
      ->option_text("VERZEICHNIS");
  app.add_option("--axis", texts.axis,
                 "Achse des Spektrums im Bild: channel (Vorgabe), time\n"
                 "(Flugzeit in µs), wavelength (Wellenlänge in Å) oder\n"
                 "energy (Energie in meV, logarithmisch); gezeichnet\n"
                 "werden immer die Zählwerte pro Kanal")
      ->option_text("ACHSE");
  app.add_flag("-t,--time-axis", texts.timeAxis, "wie --axis time");
  app.add_flag("--log", options.logarithmicCounts,
               "im Bild die Zählwerte auf logarithmischer Achse\n"
               "(Werte ab 0 abwärts auf ihrem unteren Rand)");
  app.add_option("-j,--jobs", texts.jobs,
                 "so viele Dateien gleichzeitig bearbeiten\n"
                 "(Vorgabe: eine je Prozessorkern)")
      ->option_text("ANZAHL");
  app.allow_extras();
}

// An option that takes one of a few words, each naming a value.
template <typename Value>
struct WordChoice {
  std::string_view word;
  Value value;
};

// The value whose word text is; none when it is no word of choices.
template <typename Value, std::size_t count>
std::optional<Value> chosenValue(const std::string& text,
                                 const std::array<WordChoice<Value>, count>& choices) {
  for (const WordChoice<Value>& choice : choices) {
    if (text == choice.word) {
      return choice.value;
    }
  }
  return std::nullopt;
}

// "a, b oder c": the words a choice takes, for the message that refuses another.
template <typename Value, std::size_t count>
std::string choiceWords(const std::array<WordChoice<Value>, count>& choices) {
  std::string words;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) {
      words += i + 1 == count ? " oder " : ", ";
    }
    words += choices[i].word;
  }
  return words;
}

constexpr std::array<WordChoice<FitMethod>, 2> kMethods{
    {{"poisson", FitMethod::Poisson}, {"classic", FitMethod::Classic}}};
constexpr std::array<WordChoice<BackgroundShape>, 2> kBackgroundShapes{
    {{"flat", BackgroundShape::Flat}, {"linear", BackgroundShape::Linear}}};
constexpr std::array<WordChoice<SpectrumAxisKind>, 4> kSpectrumAxes{
    {{"channel", SpectrumAxisKind::Channel},
     {"time", SpectrumAxisKind::Time},
     {"wavelength", SpectrumAxisKind::Wavelength},
     {"energy", SpectrumAxisKind::Energy}}};
constexpr std::array<WordChoice<OutputFormat>, 3> kFormats{
    {{"table", OutputFormat::Table}, {"csv", OutputFormat::Csv}, {"json", OutputFormat::Json}}};

// "Ungültiger Wert für OPTION: »VALUE« (erwartet: EXPECTED)".
std::string badValue(std::string_view option, const std::string& value,
                     std::string_view expected) {
  return "Ungültiger Wert für " + std::string(option) + ": »" + value +
         "« (erwartet: " + std::string(expected) + ")";
}

bool positiveReal(const std::optional<float>& value) {
  return value && std::isfinite(*value) && *value > 0.0F;
}

// Each conversion below reads its option texts into options and returns the
// German reason of the first that is not acceptable, or an empty text.

// The channel count and the instrument.
std::string convertInstrument(const OptionTexts& texts, FitOptions& options) {
  if (!texts.channels.empty()) {
    options.channelCount = parseInteger(texts.channels);
    if (!options.channelCount || *options.channelCount < 1) {
      return badValue("--channels", texts.channels, "eine ganze Zahl ab 1");
    }
  }
  if (!texts.column.empty()) {
    options.countColumn = parseInteger(texts.column);
    if (!options.countColumn || *options.countColumn < 1) {
      return badValue("--column", texts.column, "eine ganze Zahl ab 1");
    }
  }
  const struct {
    const std::string& text;
    std::string_view option;
    float& target;
  } reals[] = {
      {texts.flightPath, "--flight-path", options.flightPath},
      {texts.chopperFrequency, "--chopper-frequency", options.chopperFrequency},
      {texts.dwellTime, "--dwell-time", options.dwellTime},
  };
  for (const auto& real : reals) {
    if (real.text.empty()) {
      continue;
    }
    const auto value = parseReal(real.text);
    if (!positiveReal(value)) {
      return badValue(real.option, real.text, "eine Zahl größer als 0");
    }
    real.target = *value;
  }
  return {};
}

// Beyond this a grid costs gigabytes, or days with the likelihood method's
// curve, and no fit needs that fine a curve.
constexpr std::int32_t kMostGridSteps = 100000;

// The channels and temperatures of the fit: background range, fit end, grid.
std::string convertRanges(const OptionTexts& texts, FitOptions& options) {
  if (!texts.background.empty()) {
    options.background = parseChannelRange(texts.background);
    if (!options.background || options.background->lo < 0 ||
        options.background->hi < options.background->lo) {
      return badValue("--background", texts.background, "VON:BIS mit 0 <= VON <= BIS");
    }
  }
  if (!texts.timeZero.empty()) {
    const auto timeZero = parseReal(texts.timeZero);
    if (!timeZero || !std::isfinite(*timeZero) || *timeZero < 0.0F) {
      return badValue("--time-zero", texts.timeZero, "eine Zahl ab 0 (Sekunden)");
    }
    options.timeZero = *timeZero;
  }
  if (!texts.fitStart.empty()) {
    options.fitStartChannel = parseInteger(texts.fitStart);
    if (!options.fitStartChannel || *options.fitStartChannel < 1) {
      return badValue("--fit-start", texts.fitStart, "eine ganze Zahl ab 1");
    }
  }
  if (!texts.fitEnd.empty()) {
    options.fitEndChannel = parseInteger(texts.fitEnd);
    if (!options.fitEndChannel || *options.fitEndChannel < 1) {
      return badValue("--fit-end", texts.fitEnd, "eine ganze Zahl ab 1");
    }
  }
  if (!texts.grid.empty()) {
    const auto grid = parseGrid(texts.grid);
    if (!grid || !positiveReal(grid->start) || !positiveReal(grid->step) || grid->steps < 1) {
      return badValue("--grid", texts.grid,
                      "BEGINN:SCHRITT:ANZAHL mit BEGINN und SCHRITT größer als 0, ANZAHL ab 1");
    }
    if (grid->steps > kMostGridSteps) {
      return badValue("--grid", texts.grid,
                      "höchstens " + formatInteger(kMostGridSteps) + " Gitterpunkte (ANZAHL)");
    }
    options.gridStart = grid->start;
    options.gridStep = grid->step;
    options.gridSteps = grid->steps;
    options.gridGiven = true;
  }
  return {};
}

// The method and its model: method, background shape, offset of time zero.
std::string convertMethod(const OptionTexts& texts, FitOptions& options) {
  if (!texts.method.empty()) {
    const auto method = chosenValue(texts.method, kMethods);
    if (!method) {
      return badValue("--method", texts.method, choiceWords(kMethods));
    }
    options.method = *method;
  }
  if (!texts.backgroundShape.empty()) {
    const auto shape = chosenValue(texts.backgroundShape, kBackgroundShapes);
    if (!shape) {
      return badValue("--background-shape", texts.backgroundShape,
                      choiceWords(kBackgroundShapes));
    }
    options.backgroundShape = *shape;
  }
  if (!texts.timeOffset.empty()) {
    if (texts.timeOffset == "free") {
      options.timeOffsetFree = true;
    } else {
      const auto offset = parseReal(texts.timeOffset);
      if (!offset || !(std::abs(*offset) <= kLargestTimeOffset)) {
        const std::string limit = formatInteger(static_cast<std::int64_t>(kLargestTimeOffset));
        return badValue("--t0-offset", texts.timeOffset,
                        "free oder eine Zahl von -" + limit + " bis " + limit);
      }
      options.timeOffset = *offset;
    }
  }
  if (!texts.components.empty()) {
    const auto components = parseInteger(texts.components);
    if (!components || *components < 1 || *components > static_cast<std::int32_t>(kMostComponents)) {
      return badValue("--components", texts.components, "1, 2 oder 3");
    }
    options.components = static_cast<std::size_t>(*components);
  }
  if (!texts.detectorEfficiency.empty()) {
    if (texts.detectorEfficiency == "1/v") {
      options.detectorResponse.thin = true;
    } else {
      const auto efficiency = parseReal(texts.detectorEfficiency);
      if (!positiveReal(efficiency) || !(*efficiency <= 1.0F)) {
        return badValue("--detector-efficiency", texts.detectorEfficiency,
                        "1/v oder eine Zahl größer als 0 bis 1");
      }
      options.detectorResponse.referenceEfficiency = *efficiency;
    }
  }
  if (!texts.openingTime.empty()) {
    const auto opening = parseReal(texts.openingTime);
    if (!opening || !std::isfinite(*opening) || *opening < 0.0F) {
      return badValue("--opening-time", texts.openingTime, "eine Zahl ab 0");
    }
    options.detectorResponse.openingTime = *opening;
    if (const auto bound = exceededOpeningBound(options, options.channelCount)) {
      return badValue("--opening-time", texts.openingTime, "eine Zahl ab 0, höchstens " + *bound);
    }
  }
  options.epithermal = texts.epithermal;
  if (!texts.epithermalShape.empty()) {
    const auto shape = parseEpithermalShape(texts.epithermalShape);
    const auto within = [](double value, double lowest, double highest) {
      return value >= lowest && value <= highest;
    };
    const auto typed = [](double value) { return formatFixedTrimmed(value, 2); };
    if (!shape || !within(shape->alpha, kLowestEpithermalAlpha, kHighestEpithermalAlpha) ||
        !within(shape->cutoff, kLowestCutoff, kHighestCutoff) ||
        !within(shape->cutoffWidth, kNarrowestCutoff, kWidestCutoff)) {
      return badValue("--epithermal-shape", texts.epithermalShape,
                      "ALPHA:L1:L2 mit ALPHA von " + typed(kLowestEpithermalAlpha) +
                          " bis " + typed(kHighestEpithermalAlpha) + ", L1 von " +
                          typed(kLowestCutoff) + " bis " + typed(kHighestCutoff) +
                          " Å und L2 von " + typed(kNarrowestCutoff) + " bis " +
                          typed(kWidestCutoff) + " Å");
    }
    options.epithermal = true;
    // Checked as typed, held as the program reads reals.
    const auto narrowed = [](double value) { return static_cast<double>(static_cast<float>(value)); };
    options.epithermalShape = EpithermalShape{.alpha = narrowed(shape->alpha),
                                              .cutoff = narrowed(shape->cutoff),
                                              .cutoffWidth = narrowed(shape->cutoffWidth)};
  }
  options.modelChoice = texts.modelChoice;
  return {};
}

// The outputs and the run: format, the method's own options, jobs,
// directories, files.
std::string convertRun(const OptionTexts& texts, FitOptions& options) {
  if (!texts.format.empty()) {
    const auto format = chosenValue(texts.format, kFormats);
    if (!format) {
      return badValue("--format", texts.format, choiceWords(kFormats));
    }
    options.format = *format;
  }
  if (options.method == FitMethod::Classic &&
      (!texts.backgroundShape.empty() || !texts.timeOffset.empty())) {
    return "--background-shape und --t0-offset gelten nur für --method poisson.";
  }
  // The classic scan, as the dialogue's, sums its chi-square from channel 1.
  if (options.method == FitMethod::Classic && !texts.fitStart.empty()) {
    return "--fit-start gilt nur für --method poisson.";
  }
  if (options.fitStartChannel && options.fitEndChannel &&
      *options.fitStartChannel >= *options.fitEndChannel) {
    return "--fit-start " + texts.fitStart + " liegt nicht vor --fit-end " + texts.fitEnd + ".";
  }
  if (options.method == FitMethod::Classic &&
      (!texts.components.empty() || !texts.detectorEfficiency.empty() ||
       !texts.openingTime.empty() || texts.modelChoice || texts.epithermal ||
       !texts.epithermalShape.empty())) {
    return "--components, --detector-efficiency, --opening-time, --epithermal, "
           "--epithermal-shape und --model-choice gelten nur für --method poisson.";
  }
  if (!texts.jobs.empty()) {
    const auto jobs = parseInteger(texts.jobs);
    if (!jobs || *jobs < 1) {
      return badValue("--jobs", texts.jobs, "eine ganze Zahl ab 1");
    }
    options.jobs = static_cast<unsigned>(*jobs);
  }
  for (const auto* directory :
       {&options.tableDirectory, &options.plotDirectory, &options.reportDirectory}) {
    if (directory->has_value() && (*directory)->empty()) {
      return "Ein Verzeichnis darf nicht leer sein.";
    }
  }
  if (options.runList && options.runList->empty()) {
    return "Die Laufliste darf nicht leer sein.";
  }
  if (options.files.empty() && !options.runList) {
    return "Keine Datei angegeben.";
  }
  return {};
}

// The pictures: the spectrum's axis, -t being a short word for the time.
std::string convertPictures(const OptionTexts& texts, FitOptions& options) {
  if (texts.timeAxis) {
    options.spectrumAxis = SpectrumAxisKind::Time;
  }
  if (!texts.axis.empty()) {
    const auto axis = chosenValue(texts.axis, kSpectrumAxes);
    if (!axis) {
      return badValue("--axis", texts.axis, choiceWords(kSpectrumAxes));
    }
    if (texts.timeAxis && *axis != SpectrumAxisKind::Time) {
      return "-t (die Flugzeit) widerspricht --axis " + texts.axis + ".";
    }
    options.spectrumAxis = *axis;
  }
  return {};
}

// Reads every option text into options, in the order of the steps above; the
// German reason of the first that is not acceptable, or an empty text.
std::string convert(const OptionTexts& texts, FitOptions& options) {
  for (const auto step :
       {convertInstrument, convertRanges, convertMethod, convertPictures, convertRun}) {
    if (std::string reason = step(texts, options); !reason.empty()) {
      return reason;
    }
  }
  return {};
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
  return "Die Optionen sind fehlerhaft.";
}

}  // namespace

std::string programAndVersion() { return std::string(kProgramName) + " " + TOFSPEK_VERSION; }

ParsedCommandLine parseFitCommandLine(int argc, const char* const* argv) {
  ParsedCommandLine parsed;
  CLI::App app;
  app.name(kProgramName);
  const auto formatter = std::make_shared<CLI::Formatter>();
  OptionTexts texts;
  describe(app, formatter, parsed.options, texts);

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
      reason = convert(texts, parsed.options);
    }
  } catch (const CLI::CallForHelp&) {
    parsed.action = ParsedCommandLine::Action::ShowHelp;
    parsed.text = app.help();
    return parsed;
  } catch (const CLI::CallForVersion&) {
    parsed.action = ParsedCommandLine::Action::ShowHelp;
    parsed.text = programAndVersion() + "\n";
    return parsed;
  } catch (const CLI::ParseError& error) {
    reason = parserReason(error);
  }
  if (!reason.empty()) {
    parsed.action = ParsedCommandLine::Action::Refuse;
    parsed.text = std::string(kProgramName) + ": " + reason + "\n" +
                  formatter->make_usage(&app, kProgramName) +
                  "Alle Optionen zeigt: " + kProgramName + " --help\n";
    return parsed;
  }
  parsed.action = ParsedCommandLine::Action::Run;
  return parsed;
}
