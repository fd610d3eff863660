#include "menu/load_spectrum.h"

#include <cstddef>

#include "spectrum/spectrum_reading.h"
#include "workspace/data_files.h"
#include "workspace/number_format.h"

namespace {

// The message of a failed square root, once per negative number read; the
// loading goes on.
constexpr std::string_view kSquareRootDomainError = "\r\nsqrt: DOMAIN error\r\n";

// Tells the user why nothing was loaded when the file ended early or held
// something else than a number.
void reportIncompleteFile(Console& console, const SpectrumReading& reading,
                          std::int32_t channelCount) {
  const std::string read = formatInteger(static_cast<std::int64_t>(reading.counts.size()));
  const std::string expected = formatInteger(std::int64_t{channelCount} + 1);
  const std::string lastChannel = formatInteger(channelCount);
  if (reading.end == SpectrumReadingEnd::TooFewNumbers) {
    console.show(
        "\nDie Datei enthält zu wenige Zahlen (gelesen: {}, erwartet: {} für die Kanäle 0 bis {}). "
        "Es wurde nichts geladen.\n",
        {read, expected, lastChannel});
  } else {
    console.show(
        "\nDie Datei enthält einen Eintrag, der keine Zahl ist (gültige Zahlen davor: {}, "
        "erwartet: {} für die Kanäle 0 bis {}). Es wurde nichts geladen.\n",
        {read, expected, lastChannel});
  }
}

}  // namespace

void loadSpectrum(Workspace& workspace, Console& console) {
  // Both questions come first: input that ends in between leaves the old
  // spectrum in place.
  console.show("Geben Sie bitte die Anzahl der TOF-Kanäle an: ");
  std::int32_t channelCount = 0;
  const bool countIsNumber = console.readInteger(channelCount);
  console.show("Geben Sie bitte den Namen des TOF-Files an (maximal 8 Zeichen): ");
  const std::string name = console.readFileName();

  // Whatever happens next, the old spectrum is gone; any failure leaves the
  // no-data state.
  releaseArray(workspace.counts);
  releaseArray(workspace.errors);
  workspace.channelCount = 0;
  workspace.spectrumPrepared = false;

  if (!countIsNumber) {
    console.show("\nDie Anzahl der TOF-Kanäle ist keine ganze Zahl. Es wurde nichts geladen.\n");
    return;
  }
  if (channelCount < 0) {
    console.show("\nEine negative Anzahl von TOF-Kanälen ({}) ist nicht möglich. Es wurde nichts geladen.\n",
                 {formatInteger(channelCount)});
    return;
  }
  TextModeFile file;
  const std::string path = composeDataPath(workspace.directory, name, ".asc");
  if (!file.open(path)) {
    console.show("\nDatei existiert nicht!\n");
    return;
  }
  SpectrumReading reading =
      readSpectrumNumbers(file, static_cast<std::size_t>(channelCount) + 1, file.byteSize());
  for (std::size_t i = 0; i < reading.negativeNumbers; ++i) {
    console.showError(kSquareRootDomainError);
  }
  // Numbers that stop at a read error would look like a short file.
  if (file.readFailed()) {
    console.show("\nDie Datei {} konnte nicht gelesen werden. Es wurde nichts geladen.\n", {path});
    return;
  }
  if (reading.end != SpectrumReadingEnd::Complete) {
    reportIncompleteFile(console, reading, channelCount);
    return;
  }
  workspace.counts = std::move(reading.counts);
  workspace.errors = std::move(reading.errors);
  workspace.channelCount = channelCount;
}
