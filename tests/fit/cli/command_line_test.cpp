/*
 * Tests for parseFitCommandLine, which turns argv into a ParsedCommandLine holding an action (Run,
 * Refuse or ShowHelp), a text and the FitOptions. The parse helper prepends the program name, so
 * each case lists only what a user types. The tests cover, in turn: the defaults, each option
 * reaching its field, the accepted boundary values, and a table of refusals whose whole text is
 * compared, usage lines included. A last test checks that the help names each option and wins over
 * any other argument.
 */
#include "fit/cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The program name goes in before argv is built, so the insert cannot reallocate the strings that
// argv then points into. The pointers stay valid through the call because arguments lives until
// parse returns.
ParsedCommandLine parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "tofspek-fit");
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  return parseFitCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(FitOptions, DefaultsAreThoseOfTheInteractiveProgram) {
  const ParsedCommandLine parsed = parse({"a.asc", "b.asc"});
  ASSERT_EQ(parsed.action, ParsedCommandLine::Action::Run) << parsed.text;
  const FitOptions& options = parsed.options;
  EXPECT_EQ(options.files, (std::vector<std::string>{"a.asc", "b.asc"}));
  // An unset channel count and background range are left for the file to decide; the dialogue
  // test's default case expects 1024 channels and 923 to 1024 from such a file.
  EXPECT_FALSE(options.channelCount);
  EXPECT_EQ(options.flightPath, 0.3F);
  EXPECT_EQ(options.chopperFrequency, 200.0F);
  EXPECT_EQ(options.dwellTime, 2.5e-6F);
  EXPECT_FALSE(options.background);
  EXPECT_FALSE(options.fitEndChannel);
  EXPECT_EQ(options.gridStart, 250.0F);
  EXPECT_EQ(options.gridStep, 5.0F);
  // gridGiven below stays false even though these grid values are present, so a caller can tell
  // the default grid from a -g that repeats it.
  EXPECT_EQ(options.gridSteps, 200);
  EXPECT_EQ(options.format, OutputFormat::Table);
  EXPECT_FALSE(options.tableDirectory);
  EXPECT_FALSE(options.plotDirectory);
  EXPECT_EQ(options.spectrumAxis, SpectrumAxisKind::Channel);
  EXPECT_FALSE(options.logarithmicCounts);
  EXPECT_EQ(options.jobs, 0U);
  EXPECT_EQ(options.method, FitMethod::Poisson);
  EXPECT_EQ(options.backgroundShape, BackgroundShape::Flat);
  EXPECT_FALSE(options.timeOffsetFree);
  EXPECT_EQ(options.timeOffset, 0.0);
  EXPECT_FALSE(options.gridGiven);
}

TEST(FitOptions, EveryOptionReachesItsField) {
  // Mixes short options, long ones and the --name=value form in one line. The "--" ends option
  // parsing, which is why "-komisch.asc" arrives as a file rather than as an unknown option.
  const ParsedCommandLine parsed = parse({"-n",          "1024",     "--flight-path=0.5",
                                          "-f",          "100",      "-d",
                                          "1e-6",        "-b",       "900:1024",
                                          "-e",          "400",      "-g",
                                          "100:0.5:50",  "--format", "json",
                                          "-o",          "out/",     "-p",
                                          "bilder",      "-t",       "--log",
                                          "-j",          "3",        "--",
                                          "-komisch.asc"});
  ASSERT_EQ(parsed.action, ParsedCommandLine::Action::Run) << parsed.text;
  const FitOptions& options = parsed.options;
  EXPECT_EQ(options.files, (std::vector<std::string>{"-komisch.asc"}));
  EXPECT_EQ(options.channelCount, 1024);
  EXPECT_EQ(options.flightPath, 0.5F);
  EXPECT_EQ(options.chopperFrequency, 100.0F);
  EXPECT_EQ(options.dwellTime, 1e-6F);
  ASSERT_TRUE(options.background);
  EXPECT_EQ(options.background->lo, 900);
  EXPECT_EQ(options.background->hi, 1024);
  EXPECT_EQ(options.fitEndChannel, 400);
  EXPECT_EQ(options.gridStart, 100.0F);
  EXPECT_EQ(options.gridStep, 0.5F);
  EXPECT_EQ(options.gridSteps, 50);
  EXPECT_EQ(options.format, OutputFormat::Json);
  EXPECT_EQ(options.tableDirectory, "out/");
  EXPECT_EQ(options.plotDirectory, "bilder");
  // Only -t touches the axis in this line, so Time here comes from -t alone.
  EXPECT_EQ(options.spectrumAxis, SpectrumAxisKind::Time);
  EXPECT_TRUE(options.logarithmicCounts);
  EXPECT_EQ(options.jobs, 3U);
  EXPECT_TRUE(options.gridGiven);

  // Options that describe the beam and detector model; none of them conflicts with the default
  // Poisson method.
  const FitOptions beam = parse({"--components", "3", "--detector-efficiency", "0.1",
                                 "--opening-time", "5e-6", "--model-choice", "a"})
                              .options;
  EXPECT_EQ(beam.components, 3U);
  EXPECT_EQ(beam.detectorResponse.referenceEfficiency, 0.1F);
  EXPECT_FALSE(beam.detectorResponse.thin);
  EXPECT_EQ(beam.detectorResponse.openingTime, 5e-6F);
  EXPECT_TRUE(beam.modelChoice);
  // The literal "1/v" sets the thin flag instead of a numeric reference efficiency.
  EXPECT_TRUE(parse({"--detector-efficiency", "1/v", "a"}).options.detectorResponse.thin);
  EXPECT_FALSE(beam.epithermal);
  const FitOptions free = parse({"--epithermal", "a"}).options;
  EXPECT_TRUE(free.epithermal);
  EXPECT_FALSE(free.epithermalShape);
  // A held shape brings the term with it; its parts as the program reads reals.
  const FitOptions held = parse({"--epithermal-shape", "0.05:0.9:0.1", "a"}).options;
  EXPECT_TRUE(held.epithermal);
  ASSERT_TRUE(held.epithermalShape);
  EXPECT_EQ(held.epithermalShape->alpha, 0.05F);
  EXPECT_EQ(held.epithermalShape->cutoff, 0.9F);
  EXPECT_EQ(held.epithermalShape->cutoffWidth, 0.1F);

  const FitOptions likelihood =
      parse({"--method", "poisson", "--background-shape", "linear", "--t0-offset", "-1.5", "a"})
          .options;
  EXPECT_EQ(likelihood.method, FitMethod::Poisson);
  EXPECT_EQ(likelihood.backgroundShape, BackgroundShape::Linear);
  EXPECT_FALSE(likelihood.timeOffsetFree);
  EXPECT_EQ(likelihood.timeOffset, -1.5);
  // "free" sets timeOffsetFree and replaces a numeric offset.
  EXPECT_TRUE(parse({"--t0-offset", "free", "a"}).options.timeOffsetFree);
  EXPECT_EQ(parse({"-m", "classic", "a"}).options.method, FitMethod::Classic);

  // Each row pairs a command line with the axis it must give. c.arguments[1] is only a trace
  // label: for "--axis=wavelength" it is the file "a", and for the last row it is "--axis".
  const struct {
    std::vector<std::string> arguments;
    SpectrumAxisKind axis;
  } axes[] = {
      {{"--axis", "channel", "a"}, SpectrumAxisKind::Channel},
      {{"--axis", "time", "a"}, SpectrumAxisKind::Time},
      {{"--axis=wavelength", "a"}, SpectrumAxisKind::Wavelength},
      {{"--axis", "energy", "a"}, SpectrumAxisKind::Energy},
      {{"-t", "--axis", "time", "a"}, SpectrumAxisKind::Time},  // the same said twice
  };
  // The row that gives -t and --axis time must give Time without being refused, unlike -t with
  // --axis energy in the refusal table.
  for (const auto& c : axes) {
    EXPECT_EQ(parse(c.arguments).options.spectrumAxis, c.axis) << c.arguments[1];
  }

  // A repeated option takes its last value, as in most tools.
  EXPECT_EQ(parse({"-l", "0.3", "-l", "0.4", "a"}).options.flightPath, 0.4F);
  EXPECT_EQ(parse({"--format", "csv", "a"}).options.format, OutputFormat::Csv);
  // 100000 steps is the largest grid taken; the refusal table rejects 100001.
  EXPECT_EQ(parse({"-g", "1:1:100000", "a"}).options.gridSteps, 100000);  // the bound itself

  // The help's bounds themselves, though single precision rounds 0.02 below
  // 0.02; held as the program reads reals.
  for (const char* shape : {"0:1:0.02", "-0.5:0.1:2", "1:5:0.02"}) {
    const ParsedCommandLine bound = parse({"--epithermal-shape", shape, "a"});
    ASSERT_EQ(bound.action, ParsedCommandLine::Action::Run) << shape << bound.text;
  }
  EXPECT_EQ(parse({"--epithermal-shape", "0:1:0.02", "a"}).options.epithermalShape->cutoffWidth,
            0.02F);
  // An opening as long as the chopper's period (1/200 Hz) or the channels
  // of -n (400 of 2.5 µs) is taken.
  EXPECT_EQ(parse({"--opening-time", "0.005", "a"}).options.detectorResponse.openingTime, 0.005F);
  // With -n 400 the spectrum lasts 400 × 2.5e-6 s = 0.001 s, so 0.001 s is exactly the limit. With
  // -n 100 it lasts 0.00025 s, and the same value is refused further down.
  EXPECT_EQ(
      parse({"-n", "400", "--opening-time", "0.001", "a"}).options.detectorResponse.openingTime,
      0.001F);
}

// One refused command line and the single reason line expected after the program name; the usage
// lines that follow are added by the loop.
struct RefusalCase {
  std::vector<std::string> arguments;
  std::string reason;  // the first line after "tofspek-fit: "
};

// Every refusal of --epithermal-shape names the ranges of its parts.
std::string epithermalShapeRefusal(const std::string& value) {
  // Builds the exact reason text for a refused value, so each epithermal case differs only in the
  // value quoted.
  return "Ungültiger Wert für --epithermal-shape: »" + value +
         "« (erwartet: ALPHA:L1:L2 mit ALPHA von -0.5 bis 1, L1 von 0.1 bis 5 Å und L2 von 0.02 "
         "bis 2 Å)";
}

TEST(FitOptions, BadCommandLinesAreRefusedWithUsage) {
  // The cases cover: comma decimals, NaN and infinity, zero and negative values, reversed or
  // negative ranges, an int-maximum grid count, and options given to the wrong method. The
  // epithermal ones add shapes with too few or too many parts and values just beyond a bound
  // (0.0199 under 0.02, 1.0001 over 1).
  const RefusalCase cases[] = {
      {{}, "Keine Datei angegeben."},
      {{"--frobnicate", "a.asc"}, "Unbekannte Option: --frobnicate"},
      {{"a.asc", "--grid"}, "Der Option --grid fehlt ihr Wert."},
      {{"-l", "0,3", "a"},
       "Ungültiger Wert für --flight-path: »0,3« (erwartet: eine Zahl größer als 0)"},
      {{"-l", "0", "a"},
       "Ungültiger Wert für --flight-path: »0« (erwartet: eine Zahl größer als 0)"},
      {{"-f", "-200", "a"},
       "Ungültiger Wert für --chopper-frequency: »-200« (erwartet: eine Zahl größer als 0)"},
      {{"-d", "+NAN", "a"},
       "Ungültiger Wert für --dwell-time: »+NAN« (erwartet: eine Zahl größer als 0)"},
      {{"-n", "0", "a"}, "Ungültiger Wert für --channels: »0« (erwartet: eine ganze Zahl ab 1)"},
      {{"-b", "100:50", "a"},
       "Ungültiger Wert für --background: »100:50« (erwartet: VON:BIS mit 0 <= VON <= BIS)"},
      {{"-b", "-1:50", "a"},
       "Ungültiger Wert für --background: »-1:50« (erwartet: VON:BIS mit 0 <= VON <= BIS)"},
      {{"-e", "0", "a"}, "Ungültiger Wert für --fit-end: »0« (erwartet: eine ganze Zahl ab 1)"},
      {{"--fit-start", "0", "a"},
       "Ungültiger Wert für --fit-start: »0« (erwartet: eine ganze Zahl ab 1)"},
      {{"--fit-start", "300", "-e", "300", "a"}, "--fit-start 300 liegt nicht vor --fit-end 300."},
      {{"--method", "classic", "--fit-start", "5", "a"},
       "--fit-start gilt nur für --method poisson."},
      {{"--time-zero", "-1e-4", "a"},
       "Ungültiger Wert für --time-zero: »-1e-4« (erwartet: eine Zahl ab 0 (Sekunden))"},
      {{"--time-zero", "+INF", "a"},
       "Ungültiger Wert für --time-zero: »+INF« (erwartet: eine Zahl ab 0 (Sekunden))"},
      {{"--time-zero", "1,5e-4", "a"},
       "Ungültiger Wert für --time-zero: »1,5e-4« (erwartet: eine Zahl ab 0 (Sekunden))"},
      {{"-g", "250:0:200", "a"},
       "Ungültiger Wert für --grid: »250:0:200« (erwartet: BEGINN:SCHRITT:ANZAHL mit BEGINN und "
       "SCHRITT größer als 0, ANZAHL ab 1)"},
      {{"-g", "250:5:0", "a"},
       "Ungültiger Wert für --grid: »250:5:0« (erwartet: BEGINN:SCHRITT:ANZAHL mit BEGINN und "
       "SCHRITT größer als 0, ANZAHL ab 1)"},
      // The bound on the grid: gigabytes or days beyond it.
      {{"-g", "250:5:100001", "a"},
       "Ungültiger Wert für --grid: »250:5:100001« (erwartet: höchstens 100000 Gitterpunkte "
       "(ANZAHL))"},
      {{"-g", "1:1:2147483647", "a"},
       "Ungültiger Wert für --grid: »1:1:2147483647« (erwartet: höchstens 100000 Gitterpunkte "
       "(ANZAHL))"},
      {{"-F", "xml", "a"}, "Ungültiger Wert für --format: »xml« (erwartet: table, csv oder json)"},
      {{"-j", "0", "a"}, "Ungültiger Wert für --jobs: »0« (erwartet: eine ganze Zahl ab 1)"},
      {{"-o", "", "a"}, "Ein Verzeichnis darf nicht leer sein."},
      {{"--time-axis=vielleicht", "a"}, "Eine Option hat einen ungültigen Wert."},
      {{"--axis", "velocity", "a"},
       "Ungültiger Wert für --axis: »velocity« (erwartet: channel, time, wavelength oder "
       "energy)"},
      {{"-t", "--axis", "energy", "a"}, "-t (die Flugzeit) widerspricht --axis energy."},
      {{"--method", "chi2", "a"},
       "Ungültiger Wert für --method: »chi2« (erwartet: poisson oder classic)"},
      {{"--background-shape", "quadratic", "a"},
       "Ungültiger Wert für --background-shape: »quadratic« (erwartet: flat oder linear)"},
      {{"--t0-offset", "frei", "a"},
       "Ungültiger Wert für --t0-offset: »frei« (erwartet: free oder eine Zahl von -20 bis 20)"},
      {{"--t0-offset", "25", "a"},
       "Ungültiger Wert für --t0-offset: »25« (erwartet: free oder eine Zahl von -20 bis 20)"},
      {{"--method", "classic", "--t0-offset", "free", "a"},
       "--background-shape und --t0-offset gelten nur für --method poisson."},
      {{"--components", "4", "a"}, "Ungültiger Wert für --components: »4« (erwartet: 1, 2 oder 3)"},
      {{"--components", "0", "a"}, "Ungültiger Wert für --components: »0« (erwartet: 1, 2 oder 3)"},
      {{"--detector-efficiency", "0", "a"},
       "Ungültiger Wert für --detector-efficiency: »0« (erwartet: 1/v oder eine Zahl größer als 0 "
       "bis 1)"},
      {{"--detector-efficiency", "1.2", "a"},
       "Ungültiger Wert für --detector-efficiency: »1.2« (erwartet: 1/v oder eine Zahl größer als "
       "0 bis 1)"},
      {{"--opening-time", "-1e-6", "a"},
       "Ungültiger Wert für --opening-time: »-1e-6« (erwartet: eine Zahl ab 0)"},
      // An opening beyond the chopper's period or the spectrum: a slip of
      // unit (1 meaning 1 µs) that would take minutes and gigabytes.
      {{"--opening-time", "1", "a"},
       "Ungültiger Wert für --opening-time: »1« (erwartet: eine Zahl ab 0, höchstens die "
       "Periode des Choppers (1/f = 0.005 s))"},
      {{"-f", "1000", "--opening-time", "0.002", "a"},
       "Ungültiger Wert für --opening-time: »0.002« (erwartet: eine Zahl ab 0, höchstens die "
       "Periode des Choppers (1/f = 0.001 s))"},
      {{"-n", "100", "--opening-time", "0.001", "a"},
       "Ungültiger Wert für --opening-time: »0.001« (erwartet: eine Zahl ab 0, höchstens die "
       "Dauer des Spektrums (100 Kanäle zu 0.0000025 s = 0.00025 s))"},
      {{"--method", "classic", "--components", "2", "a"},
       "--components, --detector-efficiency, --opening-time, --epithermal, --epithermal-shape und "
       "--model-choice gelten nur für --method poisson."},
      {{"--method", "classic", "--epithermal", "a"},
       "--components, --detector-efficiency, --opening-time, --epithermal, --epithermal-shape und "
       "--model-choice gelten nur für --method poisson."},
      // A shape of two parts, a part that is not a number, and each part
      // beyond its range.
      {{"--epithermal-shape", "0.05:0.9", "a"}, epithermalShapeRefusal("0.05:0.9")},
      {{"--epithermal-shape", "0.05:x:0.1", "a"}, epithermalShapeRefusal("0.05:x:0.1")},
      {{"--epithermal-shape", "0.05:0.9:0.1:1", "a"}, epithermalShapeRefusal("0.05:0.9:0.1:1")},
      {{"--epithermal-shape", "1.5:0.9:0.1", "a"}, epithermalShapeRefusal("1.5:0.9:0.1")},
      {{"--epithermal-shape", "0.05:6:0.1", "a"}, epithermalShapeRefusal("0.05:6:0.1")},
      {{"--epithermal-shape", "0.05:0.9:0", "a"}, epithermalShapeRefusal("0.05:0.9:0")},
      {{"--epithermal-shape", "+NAN:0.9:0.1", "a"}, epithermalShapeRefusal("+NAN:0.9:0.1")},
      {{"--epithermal-shape", "0:1:0.0199", "a"}, epithermalShapeRefusal("0:1:0.0199")},
      {{"--epithermal-shape", "1.0001:1:0.1", "a"}, epithermalShapeRefusal("1.0001:1:0.1")},
  };
  // SCOPED_TRACE names the failing case by its reason, since the argument lists alone are hard to
  // tell apart in a failure.
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.reason);
    const ParsedCommandLine parsed = parse(c.arguments);
    EXPECT_EQ(parsed.action, ParsedCommandLine::Action::Refuse);
    // Compares the whole text, so a refusal must consist of exactly one reason line followed by
    // the two usage lines.
    EXPECT_EQ(parsed.text, std::string("tofspek-fit: ") + c.reason +
                               "\nAufruf: tofspek-fit [OPTIONEN] [DATEI...]\n"
                               "Alle Optionen zeigt: tofspek-fit --help\n");
  }
}

TEST(FitOptions, HelpIsGermanAndNamesEveryOption) {
  const ParsedCommandLine parsed = parse({"--help"});
  ASSERT_EQ(parsed.action, ParsedCommandLine::Action::ShowHelp);
  // Each fragment need only appear somewhere in the help text; their order and layout are not
  // checked.
  for (const char* expected : {"Aufruf: tofspek-fit [OPTIONEN] [DATEI...]",
                               "--channels ANZAHL",
                               "--flight-path METER",
                               "--chopper-frequency HERTZ",
                               "--dwell-time SEKUNDEN",
                               "--background VON:BIS",
                               "--fit-end KANAL",
                               "--fit-start KANAL",
                               "--time-zero SEKUNDEN",
                               "floor(0.03111087 / f / dwell)",
                               "--grid BEGINN:SCHRITT:ANZAHL",
                               "--format FORMAT",
                               "--output-dir VERZEICHNIS",
                               "--plot-dir VERZEICHNIS",
                               "--time-axis",
                               "--axis ACHSE",
                               "--log",
                               "--jobs ANZAHL",
                               "--method METHODE",
                               "--background-shape FORM",
                               "--t0-offset ZAHL|free",
                               "diese Hilfe zeigen",
                               "Rückgabewert: 0"}) {
    EXPECT_NE(parsed.text.find(expected), std::string::npos) << expected;
  }
  // Help wins over everything else on the line, as usual.
  EXPECT_EQ(parse({"-l", "0", "-h"}).action, ParsedCommandLine::Action::ShowHelp);
}

}  // namespace
