#include "menu/theoretical_spectrum.h"

#include <cstddef>
#include <limits>
#include <string>

#include "spectrum/spectrum_table.h"
#include "thermal/model_status_text.h"
#include "thermal/thermal_model.h"
#include "workspace/data_files.h"
#include "workspace/number_format.h"

void generateTheoreticalSpectrum(Workspace& workspace, Console& console) {
  // An answer that is not a number leaves these as they are: no temperature
  // (refused below, no file) and no channels.
  float temperature = std::numeric_limits<float>::quiet_NaN();
  std::int32_t channels = 0;
  console.show("Für welche Temperatur soll das Spektrum erzeugt werden: ");
  console.readReal(temperature);
  console.show("Für wieviele Kanäle sollen Werte generiert werden: ");
  console.readInteger(channels);
  console.show("\nGeben Sie bitte den Namen des Files an (maximal 8 Zeichen): ");
  const std::string name = console.readFileName();

  // The model comes before the file, so that a temperature without a model
  // leaves an existing file of that name as it was.
  workspace.model.assign(arrayEntries(channels), 0.0F);
  const ModelStatus status =
      computeThermalModel(workspace.model, channels, temperature,
                          {.flightPath = workspace.flightPath, .dwellTime = workspace.dwellTime});
  if (status != ModelStatus::Ok) {
    releaseArray(workspace.model);
    console.show("\nFür T = {} K gibt es kein Spektrum: ", {formatFixed(temperature, 1)});
    console.show(modelStatusReason(status));
    console.show(". Es wurde keine Datei geschrieben.\n");
    return;
  }

  // The layout of a spectrum table without error column.
  DataFileWriter file(composeDataPath(workspace.directory, name, ".dat"));
  writeSpectrumTable(file, workspace.model, {}, channels);
  file.close(console);
  releaseArray(workspace.model);
}
