#include "menu/main_menu.h"

#include <span>

#include "menu/load_spectrum.h"
#include "menu/parameter_display.h"
#include "menu/parameter_editor.h"
#include "menu/prepare_spectrum.h"
#include "menu/save_chi_square_curve.h"
#include "menu/spectrum_output.h"
#include "menu/temperature_scan.h"
#include "menu/theoretical_spectrum.h"

namespace {

void showMainScreen(Console& console, const Workspace& workspace) {
  console.show(
      "\n"
      "Programm: Entfaltung der TOF-Spektren\n"
      "Autoren: die Entwickler von tofspek\n"
      "\n");
  showParameters(console, workspace, "aktuelle Parameter: ", 20);
  console.show(
      "0: Programm beenden\n"
      "1: Laden eines Spektrums\n"
      "2: Aufbereiten des gemeßenen Spektrums\n"
      "3: Abspeichern des aufbereiteten/gemeßenen Spektrums\n"
      "4: Anzeigen des aufbereiteten/gemeßenen Spektrums\n"
      "5: Ändern der Parameter\n"
      "6: chi^2 über einen Temperaturbereich berechnen\n"
      "7: chi^2 Parabel abspeichern\n"
      "8: Theoretisches Spektrum erzeugen\n"
      "\nWas möchten Sie: ");
}

void runEntry(std::int32_t choice, Workspace& workspace, Console& console) {
  switch (choice) {
    case 1:
      loadSpectrum(workspace, console);
      break;
    case 2:
      prepareSpectrum(workspace, console);
      break;
    case 3:
      saveSpectrum(workspace, console, workspace.counts);
      break;
    case 4:
      listSpectrum(workspace, console, workspace.counts);
      break;
    case 5:
      editParameters(workspace, console);
      break;
    case 6:
      scanTemperatures(workspace, console);
      break;
    case 7:
      saveChiSquareCurve(workspace, console);
      break;
    case 8:
      generateTheoreticalSpectrum(workspace, console);
      break;
    default:
      console.show("Falsche Eingabe!!!\n");
      break;
  }
}

}  // namespace

void runMenuLoop(Workspace& workspace, Console& console) {
  try {
    for (std::int32_t choice = 1; choice != 0;) {
      showMainScreen(console, workspace);
      const bool valid = console.readInteger(choice);
      console.show("\n");
      if (!valid) {
        // Choice keeps its old value but must not be acted on again.
        choice = -1;
      }
      if (choice != 0) {
        runEntry(choice, workspace, console);
      }
    }
  } catch (const InputEnded&) {
    // The end of input ends the program as the choice 0 does.
  }
}

int runMainMenu(Workspace& workspace, Console& console) {
  runMenuLoop(workspace, console);
  console.show("\n");
  releaseArray(workspace.counts);
  releaseArray(workspace.errors);
  releaseArray(workspace.model);
  releaseArray(workspace.chiSquare);
  return 0;
}
