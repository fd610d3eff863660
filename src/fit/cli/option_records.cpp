/*
 * Builds, once, the table of every tofspek-fit option. Each record holds the option's flags, its
 * value kind and name, its German help, the conversion step it belongs to, the function that reads
 * its text into FitOptions, and, for some, a Python keyword, its Python use and the default shown.
 * allRecords calls the group builders in a fixed order, and that order is the order of the records
 * in the vector. The defaults printed in the help come from a single default FitOptions and are
 * written by typedNumber as a person would type them. fitOptionRecords keeps the built vector in a
 * function-local static, so every caller reads the same records.
 */
#include "fit/cli/option_records.h"

#include <array>
#include <charconv>

#include "spectrum/spectrum_preparation.h"
#include "workspace/number_format.h"

namespace {

// A default as a person types it: the shortest text that reads back as the
// value, an exponent without leading zeros ("0.3", "200", "2.5e-6").
std::string typedNumber(float value) {
  // Leaves ample room for the shortest text of any float, sign and exponent included.
  std::array<char, 32> buffer{};
  // Without a format, to_chars writes the shortest text that reads back as the same float. It
  // writes no terminating NUL, so the string is built from the range ending at result.ptr.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  std::string text(buffer.data(), result.ptr);
  // to_chars writes the exponent with a sign and at least two digits, for example "2.5e-06". The
  // loop below turns that into "2.5e-6".
  if (const std::size_t mark = text.find('e'); mark != std::string::npos) {
    // This relies on a sign always following the 'e', which to_chars always writes.
    const std::size_t firstDigit = mark + 2;  // after the exponent's sign
    // Keeps at least one exponent digit. For "1e+00": mark is 1 and firstDigit is 3; one zero is
    // erased, giving "1e+0", and the loop stops because the size is no longer above 4.
    while (text.size() > firstDigit + 1 && text[firstDigit] == '0') {
      text.erase(firstDigit, 1);
    }
  }
  return text;
}

// "(Vorgabe: 0.3)".
std::string defaultText(const std::string& typed) { return "(Vorgabe: " + typed + ")"; }

// Digits of the rule's constant in the help: enough to compute channel zero
// as the program does for any chopper and dwell time in use.
constexpr int kRuleDecimals = 8;

// The defaults the help shows, made once: a FitOptions local to each record
// builder also made GCC 12 at -O3 warn that its unset paths may be read.
const FitOptions& defaultOptions() {
  // A function-local static is built on the first call, and C++ makes that initialisation safe
  // across threads. Every group builder reads these same defaults.
  static const FitOptions defaults;
  return defaults;
}

// The channels of a file and the instrument they were measured with.
void addInstrument(std::vector<FitOptionRecord>& records) {
  const FitOptions& defaults = defaultOptions();
  // Shows no default value, because the default depends on each file's contents.
  records.push_back({.flags = "-n,--channels",
                     .kind = ValueKind::Integer,
                     .valueName = "ANZAHL",
                     .help = "Anzahl der TOF-Kanäle\n(Vorgabe: alle Zahlen der Datei nach Kanal 0)",
                     .step = ConversionStep::Instrument,
                     .convert = countFromOne<&FitOptions::channelCount>,
                     .keyword = "channels",
                     .python = PythonUse::EveryFit});
  // Sets no keyword and no Python use, so this option is only reachable from the command line.
  records.push_back({.flags = "--column",
                     .kind = ValueKind::Integer,
                     .valueName = "N",
                     .help = "die Zählwerte stehen in Spalte N einer Datei mit mehreren\n"
                             "Spalten je Zeile (Vorgabe: eine Zahl nach der anderen)",
                     .step = ConversionStep::Instrument,
                     .convert = countFromOne<&FitOptions::countColumn>});
  // A local table of the three instrument reals, so that each one's help suffix and its
  // shownDefault come from the same typed text.
  const struct {
    const char* flags;
    const char* valueName;
    const char* help;
    float value;
    OptionConversion convert;
    const char* keyword;
  } settings[] = {
      {"-l,--flight-path", "METER", "Flugstrecke in m ", defaults.flightPath,
       instrumentSetting<&FitOptions::flightPath>, "flight_path"},
      {"-f,--chopper-frequency", "HERTZ", "Chopperfrequenz in Hz ", defaults.chopperFrequency,
       instrumentSetting<&FitOptions::chopperFrequency>, "chopper_frequency"},
      {"-d,--dwell-time", "SEKUNDEN", "dwelltime, Breite eines Kanals in s ", defaults.dwellTime,
       instrumentSetting<&FitOptions::dwellTime>, "dwell_time"},
  };
  for (const auto& setting : settings) {
    // Typed once and used twice. The help strings end in a space, so for a default of 2.5e-6 the
    // help ends in "in s (Vorgabe: 2.5e-6)", and shownDefault holds "2.5e-6".
    const std::string typed = typedNumber(setting.value);
    records.push_back({.flags = setting.flags,
                       .kind = ValueKind::Real,
                       .valueName = setting.valueName,
                       .help = setting.help + defaultText(typed),
                       .step = ConversionStep::Instrument,
                       .convert = setting.convert,
                       .keyword = setting.keyword,
                       .python = PythonUse::EveryFit,
                       .shownDefault = typed});
  }
}

// The ranges of channels and temperatures the fit uses.
void addRanges(std::vector<FitOptionRecord>& records) {
  const FitOptions& defaults = defaultOptions();
  // Its help describes the two meanings, subtracted for classic and a start value for poisson,
  // because the same field serves both methods.
  records.push_back({.flags = "-b,--background",
                     .kind = ValueKind::ChannelRange,
                     .valueName = "VON:BIS",
                     .help = "Kanäle, aus denen der Untergrund ermittelt wird,\n"
                             "gezählt wie in Menüpunkt 2 (Vorgabe: das letzte Zehntel\n"
                             "der Kanäle, mindestens einer); bei poisson wird der\n"
                             "Untergrund mitgefittet, nicht abgezogen: ihr Mittelwert\n"
                             "ist nur der Startwert (Vorgabe: das letzte Viertel\n"
                             "der Fitkanäle)",
                     .step = ConversionStep::Ranges,
                     .convert = convertBackground,
                     .keyword = "background",
                     .python = PythonUse::EveryFit});
  // The rule constant is printed with kRuleDecimals digits and trailing zeros trimmed, so the help
  // gives enough digits to compute channel zero the way the program does.
  records.push_back({.flags = "--time-zero",
                     .kind = ValueKind::Real,
                     .valueName = "SEKUNDEN",
                     .help = "Flugzeit-Nullpunkt in s nach dem Beginn von Kanal 0 der\n"
                             "Datei (Vorgabe: Mitte des Kanals floor(" +
                             formatFixedTrimmed(kZeroOffsetPeriods, kRuleDecimals) +
                             " / f / dwell),\n"
                             "f die Chopperfrequenz; der Kanal mit dem Nullpunkt und\n"
                             "alle davor werden abgeschnitten)",
                     .step = ConversionStep::Ranges,
                     .convert = convertTimeZero,
                     .keyword = "time_zero",
                     .python = PythonUse::EveryFit});
  // Marked poisson-only through PoissonOnly::FitStart, unlike --fit-end, which both methods use.
  records.push_back({.flags = "--fit-start",
                     .kind = ValueKind::Integer,
                     .valueName = "KANAL",
                     .help = "erster Kanal des Fits bei poisson, gezählt wie -e\n"
                             "(Vorgabe: 1)",
                     .step = ConversionStep::Ranges,
                     .convert = countFromOne<&FitOptions::fitStartChannel>,
                     .poissonOnly = PoissonOnly::FitStart,
                     .keyword = "fit_start",
                     .python = PythonUse::EveryFit});
  // Counts channels after the truncation at the time zero, unlike --background, which counts them
  // as in menu item 2.
  records.push_back({.flags = "-e,--fit-end",
                     .kind = ValueKind::Integer,
                     .valueName = "KANAL",
                     .help = "letzter Kanal des Fits, gezählt nach dem Abschneiden\n"
                             "wie in Menüpunkt 6 (Vorgabe: alle aufbereiteten Kanäle)",
                     .step = ConversionStep::Ranges,
                     .convert = countFromOne<&FitOptions::fitEndChannel>,
                     .keyword = "fit_end",
                     .python = PythonUse::EveryFit});
  // The default is assembled as start:step:steps from the shared defaults, two reals in typed form
  // and the count through formatInteger.
  records.push_back({.flags = "-g,--grid",
                     .kind = ValueKind::Grid,
                     .valueName = "BEGINN:SCHRITT:ANZAHL",
                     .help = "Temperaturgitter in K: Beginn, Schrittweite, Anzahl\n"
                             "der Schritte (Vorgabe: " +
                             typedNumber(defaults.gridStart) + ":" +
                             typedNumber(defaults.gridStep) + ":" +
                             formatInteger(defaults.gridSteps) +
                             "); bei poisson nur\n"
                             "die Temperaturen der Devianzkurve im Bild, gesucht\n"
                             "wird von 1 K bis 100000 K",
                     .step = ConversionStep::Ranges,
                     .convert = convertGrid,
                     .keyword = "grid",
                     .python = PythonUse::EveryFit});
}

// The method and the likelihood model's background, offset and components.
void addMethod(std::vector<FitOptionRecord>& records) {
  // shownDefault takes the first word of kMethods, while the help text names poisson as the
  // default on its own, so the two must be kept in agreement.
  records.push_back({.flags = "-m,--method",
                     .kind = ValueKind::Word,
                     .valueName = "METHODE",
                     .help = "poisson (Vorgabe): Likelihood der Zählwerte;\n"
                             "classic: chi^2 des aufbereiteten Spektrums wie im Dialog",
                     .step = ConversionStep::Model,
                     .convert = chosenWord<&FitOptions::method, kMethods>,
                     .keyword = "method",
                     .python = PythonUse::EveryFit,
                     .shownDefault = std::string(kMethods.front().word)});
  // As with the method, the default shown is the first entry of kBackgroundShapes, and it must
  // match the flat named in the help.
  records.push_back({.flags = "--background-shape",
                     .kind = ValueKind::Word,
                     .valueName = "FORM",
                     .help = "Untergrund bei poisson: flat (Vorgabe, konstant) oder\n"
                             "linear (mit Steigung)",
                     .step = ConversionStep::Model,
                     .convert = chosenWord<&FitOptions::backgroundShape, kBackgroundShapes>,
                     .poissonOnly = PoissonOnly::BackgroundAndOffset,
                     .keyword = "background_shape",
                     .python = PythonUse::EveryFit,
                     .shownDefault = std::string(kBackgroundShapes.front().word)});
  // The default is read from a fresh FitOptions rather than the shared one, and it is cast because
  // typedNumber takes a float.
  records.push_back({.flags = "--t0-offset",
                     .kind = ValueKind::WordOrReal,
                     .valueName = "ZAHL|free",
                     .help = "Versatz des Flugzeit-Nullpunkts in Kanälen bei poisson:\n"
                             "eine feste Zahl (Vorgabe: 0) oder free (mitgefittet)",
                     .step = ConversionStep::Model,
                     .convert = convertTimeOffset,
                     .poissonOnly = PoissonOnly::BackgroundAndOffset,
                     .keyword = "t0_offset",
                     .python = PythonUse::EveryFit,
                     .shownDefault = typedNumber(static_cast<float>(FitOptions{}.timeOffset))});
  // Only the count is converted here; convertComponents bounds it to 1 to kMostComponents.
  records.push_back({.flags = "--components",
                     .kind = ValueKind::Integer,
                     .valueName = "N",
                     .help = "Anzahl der Maxwell-Komponenten bei poisson: 1 (Vorgabe),\n"
                             "2 oder 3, jede mit eigener Temperatur und Amplitude",
                     .step = ConversionStep::Model,
                     .convert = convertComponents,
                     .poissonOnly = PoissonOnly::ModelTerms,
                     .keyword = "components",
                     .python = PythonUse::EveryFit});
}

// The likelihood model's detector, chopper and epithermal terms.
void addModelTerms(std::vector<FitOptionRecord>& records) {
  // Takes either the word 1/v or a number, which is why its kind is WordOrReal;
  // convertDetectorEfficiency tries the word first.
  records.push_back({.flags = "--detector-efficiency",
                     .kind = ValueKind::WordOrReal,
                     .valueName = "E|1/v",
                     .help = "Nachweiswahrscheinlichkeit des Detektors bei 1.798 Å,\n"
                             "0 < E <= 1 (Vorgabe: 1, ideal), oder 1/v für den\n"
                             "dünnen Detektor; bekannt, nicht gefittet",
                     .step = ConversionStep::Model,
                     .convert = convertDetectorEfficiency,
                     .poissonOnly = PoissonOnly::ModelTerms,
                     .keyword = "detector_efficiency",
                     .python = PythonUse::EveryFit});
  // convertOpeningTime needs the instrument and the channel count, which belong to the Instrument
  // step that these records tag.
  records.push_back({.flags = "--opening-time",
                     .kind = ValueKind::Real,
                     .valueName = "SEKUNDEN",
                     .help = "Öffnungszeit des Choppers in s, volle Breite auf halber\n"
                             "Höhe eines Dreiecks um den Nullpunkt (Vorgabe: 0)",
                     .step = ConversionStep::Model,
                     .convert = convertOpeningTime,
                     .poissonOnly = PoissonOnly::ModelTerms,
                     .keyword = "opening_time",
                     .python = PythonUse::EveryFit});
  // A flag with no value name. Its conversion only sets the field and ignores the text.
  records.push_back({.flags = "--epithermal",
                     .kind = ValueKind::Flag,
                     .help = "epithermischer Anteil bei poisson: phi, alpha, lambda1\n"
                             "und lambda2 mitgefittet",
                     .step = ConversionStep::Model,
                     .convert = setFlag<&FitOptions::epithermal>,
                     .poissonOnly = PoissonOnly::ModelTerms,
                     .keyword = "epithermal",
                     .python = PythonUse::EveryFit});
  // Converting this option also sets the epithermal flag, so it implies --epithermal.
  records.push_back({.flags = "--epithermal-shape",
                     .kind = ValueKind::Shape,
                     .valueName = "ALPHA:L1:L2",
                     .help = "epithermischer Anteil mit fester Form (alpha, lambda1\n"
                             "und lambda2 in Å), nur phi gefittet",
                     .step = ConversionStep::Model,
                     .convert = convertEpithermalShape,
                     .poissonOnly = PoissonOnly::ModelTerms,
                     .keyword = "epithermal_shape",
                     .python = PythonUse::EveryFit});
  // Poisson-only with the model terms, because it compares models built from --components and
  // --epithermal.
  records.push_back({.flags = "--model-choice",
                     .kind = ValueKind::Flag,
                     .help = "fittet 1 bis --components Komponenten, mit --epithermal\n"
                             "je ohne und mit epithermischem Anteil, wählt das\n"
                             "einfachste Modell, das die Daten nicht verwerfen, und\n"
                             "gibt dessen Fit aus; keines, wo jedes p < 0.001 hat",
                     .step = ConversionStep::Model,
                     .convert = setFlag<&FitOptions::modelChoice>,
                     .poissonOnly = PoissonOnly::ModelTerms,
                     .keyword = "model_choice",
                     .python = PythonUse::EveryFit});
}

// The run list, the results and the files written beside them.
void addRunAndOutputs(std::vector<FitOptionRecord>& records) {
  // Has no keyword and no Python use, and it sits in its own RunList step.
  records.push_back({.flags = "--runs",
                     .kind = ValueKind::Path,
                     .valueName = "DATEI.csv",
                     .help = "Laufliste: CSV mit einer Zeile je Datei und der Kopfzeile\n"
                             "datei[,flugstrecke][,chopperfrequenz][,dwelltime]\n"
                             "[,zeitnull][,kanaele][,soll_k][,monitor][,zeit];\n"
                             "leere Felder und weitere DATEIen nehmen die Optionen",
                     .step = ConversionStep::RunList,
                     .convert = convertRunList});
  // Has no keyword, so the format is chosen only on the command line.
  records.push_back({.flags = "-F,--format",
                     .kind = ValueKind::Word,
                     .valueName = "FORMAT",
                     .help = "Ausgabe als ausgerichtete Tabelle (table, Vorgabe),\n"
                             "csv oder json",
                     .step = ConversionStep::Format,
                     .convert = chosenWord<&FitOptions::format, kFormats>});
  // Also command-line only. It changes only the table, since the help says CSV and JSON always
  // carry these values.
  records.push_back({.flags = "--derived",
                     .kind = ValueKind::Flag,
                     .help = "in der Tabelle auch kT und 2kT (mittlere Energie des\n"
                             "Flusses) in meV, die thermische Wellenlänge in Å und die\n"
                             "Geschwindigkeit in m/s zeigen (CSV und JSON immer, mit Fehlern)",
                     .step = ConversionStep::Format,
                     .convert = setFlag<&FitOptions::derivedInTable>});
  // The three directory options share outputDirectory, which refuses an empty text before storing
  // the path in its own field.
  records.push_back({.flags = "-o,--output-dir",
                     .kind = ValueKind::Path,
                     .valueName = "VERZEICHNIS",
                     .help = "schreibt je Datei Tabellen in dieses Verzeichnis:\n"
                             "bei poisson NAME-spektrum.dat (Zählwerte),\n"
                             "NAME-modell.dat und NAME-devianz.dat (Devianzkurve),\n"
                             "bei classic NAME-spektrum.dat, NAME-chi2.dat und\n"
                             "NAME-modell.dat wie die Menüpunkte 3, 7 und 8",
                     .step = ConversionStep::Directories,
                     .convert = outputDirectory<&FitOptions::tableDirectory>,
                     .keyword = "output_dir",
                     .python = PythonUse::EveryFit});
  records.push_back({.flags = "-p,--plot-dir",
                     .kind = ValueKind::Path,
                     .valueName = "VERZEICHNIS",
                     .help = "schreibt je Datei das Bild NAME.svg (Spektrum mit\n"
                             "Modell, Devianz- oder chi^2-Kurve) in dieses Verzeichnis",
                     .step = ConversionStep::Directories,
                     .convert = outputDirectory<&FitOptions::plotDirectory>,
                     .keyword = "plot_dir",
                     .python = PythonUse::EveryFit});
  // Its Python use is FileFits instead of EveryFit, as with --jobs.
  records.push_back({.flags = "-r,--report",
                     .kind = ValueKind::Path,
                     .valueName = "VERZEICHNIS",
                     .help = "schreibt eine Seite index.html mit allen Ergebnissen,\n"
                             "einem Übersichtsbild und dem Bild jeder Datei in\n"
                             "dieses Verzeichnis (für den Browser)",
                     .step = ConversionStep::Directories,
                     .convert = outputDirectory<&FitOptions::reportDirectory>,
                     .keyword = "report",
                     .python = PythonUse::FileFits});
}

// The pictures' axes and the run's parallel work.
void addPicturesAndJobs(std::vector<FitOptionRecord>& records) {
  // The default shown in the help is channel, given only in the help text; no shownDefault is set.
  records.push_back({.flags = "--axis",
                     .kind = ValueKind::Word,
                     .valueName = "ACHSE",
                     .help = "Achse des Spektrums im Bild: channel (Vorgabe), time\n"
                             "(Flugzeit in µs), wavelength (Wellenlänge in Å) oder\n"
                             "energy (Energie in meV, logarithmisch); gezeichnet\n"
                             "werden immer die Zählwerte pro Kanal",
                     .step = ConversionStep::Pictures,
                     .convert = chosenWord<&FitOptions::spectrumAxis, kSpectrumAxes>,
                     .keyword = "axis",
                     .python = PythonUse::EveryFit});
  // A second flag for the same field as --axis, converted by convertTimeAxis.
  records.push_back({.flags = "-t,--time-axis",
                     .kind = ValueKind::Flag,
                     .help = "wie --axis time",
                     .step = ConversionStep::Pictures,
                     .convert = convertTimeAxis,
                     .keyword = "time_axis",
                     .python = PythonUse::EveryFit});
  // A plain flag, set through setFlag.
  records.push_back({.flags = "--log",
                     .kind = ValueKind::Flag,
                     .help = "im Bild die Zählwerte auf logarithmischer Achse\n"
                             "(Werte ab 0 abwärts auf ihrem unteren Rand)",
                     .step = ConversionStep::Pictures,
                     .convert = setFlag<&FitOptions::logarithmicCounts>,
                     .keyword = "log",
                     .python = PythonUse::EveryFit});
  // The default, one job per core, is not a FitOptions value shown here, so it appears only in the
  // help.
  records.push_back({.flags = "-j,--jobs",
                     .kind = ValueKind::Integer,
                     .valueName = "ANZAHL",
                     .help = "so viele Dateien gleichzeitig bearbeiten\n"
                             "(Vorgabe: eine je Prozessorkern)",
                     .step = ConversionStep::Jobs,
                     .convert = convertJobs,
                     .keyword = "jobs",
                     .python = PythonUse::FileFits});
}

// The group builders run in the order the records are listed, which places every record of one
// group together.
std::vector<FitOptionRecord> allRecords() {
  std::vector<FitOptionRecord> records;
  addInstrument(records);
  addRanges(records);
  addMethod(records);
  addModelTerms(records);
  addRunAndOutputs(records);
  addPicturesAndJobs(records);
  return records;
}

}  // namespace

// Takes the text after the last comma: "-n,--channels" gives "--channels". With no comma, rfind
// returns npos, and npos + 1 wraps to 0, so "--column" is kept whole.
std::string_view FitOptionRecord::longName() const {
  const std::string_view all = flags;
  return all.substr(all.rfind(',') + 1);
}

const std::vector<FitOptionRecord>& fitOptionRecords() {
  // Built on the first call and shared afterwards; each call returns a reference to the same
  // vector.
  static const std::vector<FitOptionRecord> records = allRecords();
  return records;
}
