#include "menu/save_chi_square_curve.h"

#include <string>

#include "thermal/chi_square_curve.h"
#include "workspace/data_files.h"

void saveChiSquareCurve(const Workspace& workspace, Console& console) {
  if (workspace.chiSquare.empty()) {
    console.show("Es wurde noch kein Fit generiert!\n");
    return;
  }
  console.show("\nGeben Sie bitte den Namen des Files an (maximal 8 Zeichen): ");
  const std::string name = console.readFileName();

  const TemperatureGrid grid{
      .start = workspace.scanStart, .step = workspace.scanStep, .steps = workspace.scanSteps};
  DataFileWriter file(composeDataPath(workspace.directory, name, ".dat"));
  writeChiSquareCurve(file, grid, workspace.chiSquare);
  file.close(console);
}
