#include "menu/program_arguments.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace {

// Short enough for one screen: what the program does, where the answers go,
// and the batch program for the other way of working.
constexpr std::string_view kUsage =
    "Aufruf: tofspek\n"
    "        tofspek -h | --help\n"
    "\n"
    "Wertet Flugzeitspektren thermischer Neutronen im Dialog aus: ein gemessenes\n"
    "Spektrum laden (Textdatei .asc, eine Zählrate je Kanal), aufbereiten\n"
    "(Untergrund, Fehler, Schnitt vor Zeit null, Normierung), chi^2 über einen\n"
    "Temperaturbereich gegen eine Maxwell-Verteilung berechnen und Spektren,\n"
    "chi^2-Kurven und theoretische Spektren als Tabellen (.dat) abspeichern.\n"
    "\n"
    "Das Programm fragt nach allem im Hauptmenü; Antworten sind durch Leerzeichen\n"
    "getrennt und dürfen auf einer Zeile vorausgeschrieben werden. Jede Datei ist\n"
    "Directory + Name + Endung (Directory: Menüpunkt 5, Parameter 6).\n"
    "Ende der Eingabe (Strg-D) beendet das Programm wie die Antwort 0.\n"
    "\n"
    "Viele Spektren auf einmal, mit Unsicherheit und Bericht: tofspek-fit --help\n"
    "\n"
    "Optionen:\n"
    "  -h, --help   diese Hilfe zeigen\n";

}  // namespace

std::optional<int> answerArguments(std::span<const std::string_view> arguments, std::ostream& out,
                                   std::ostream& err, TextEncoding encoding) {
  if (arguments.empty()) {
    return std::nullopt;
  }
  const auto isHelp = [](std::string_view argument) {
    return argument == "-h" || argument == "--help";
  };
  const auto other = std::find_if_not(arguments.begin(), arguments.end(), isHelp);
  if (other == arguments.end()) {
    out << encodeText(kUsage, encoding) << std::flush;
    return 0;
  }
  // Only the program's words are encoded; the argument's bytes stay readable.
  err << encodeText("tofspek: unbekanntes Argument »", encoding) << printableText(*other)
      << encodeText("«; tofspek nimmt keine Argumente außer -h oder --help\n", encoding)
      << std::flush;
  return 2;
}
