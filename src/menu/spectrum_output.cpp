#include "menu/spectrum_output.h"

#include <algorithm>

#include "spectrum/spectrum_table.h"
#include "workspace/data_files.h"
#include "workspace/number_format.h"

void saveSpectrum(const Workspace& workspace, Console& console, std::span<const float> values) {
  if (refuseWithoutData(workspace, console)) {
    return;
  }
  std::int32_t lineCount = workspace.channelCount;
  console.show("\nGeben Sie bitte den Namen des Files an (maximal 8 Zeichen): ");
  const std::string name = console.readFileName();
  console.show("\nSind Fehlerbalken mitabzuspeichern (j/n): ");
  const bool withErrors = console.readYes();
  console.show("\nIst die Anzahl der abzuspeichernden Werte (aktuell: {}) korrekt (j/n): ",
               {formatInteger(lineCount)});
  if (!console.readYes()) {
    console.show("\nGeben Sie bitte eine neue Anzahl an: ");
    if (!console.readInteger(lineCount)) {
      console.show("\nDie Anzahl ist keine ganze Zahl; es wird nichts abgespeichert.\n");
      return;
    }
  }

  const std::span<const float> errors =
      withErrors ? std::span<const float>(workspace.errors) : std::span<const float>();
  const std::int32_t held =
      withErrors ? std::min(channelsIn(values), channelsIn(errors)) : channelsIn(values);
  // More lines than channels held would read past the arrays. Clamped rather
  // than refused: whoever asks for too many wants every channel there is.
  if (lineCount > held) {
    console.show("\nEs sind nur {} Kanäle vorhanden; nur diese werden abgespeichert.\n",
                 {formatInteger(held)});
    lineCount = held;
  }
  DataFileWriter writer(composeDataPath(workspace.directory, name, ".dat"));
  writeSpectrumTable(writer, values, errors, lineCount);
  writer.close(console);  // a failure has been reported to the user there
}

void listSpectrum(const Workspace& workspace, Console& console, std::span<const float> values) {
  if (refuseWithoutData(workspace, console)) {
    return;
  }
  // The editor keeps channelCount within the channels held; the bound makes
  // the listing safe whatever it is handed.
  const std::int32_t lastChannel = std::min(workspace.channelCount, channelsIn(values));
  for (std::int32_t channel = 1; channel <= lastChannel; ++channel) {
    console.show("Kanal {} = {} \n",
                 {formatInteger(channel),
                  formatScientific(values[static_cast<std::size_t>(channel)], 3, true)});
  }
}
