#include "menu/load_spectrum.h"

#include <cstddef>

#include "spectrum/spectrum_reading.h"
#include "spectrum/spectrum_status_text.h"
#include "workspace/data_files.h"
#include "workspace/number_format.h"

namespace {

// The message of a failed square root, once per negative number read; the
// loading goes on.
constexpr std::string_view kSquareRootDomainError = "\r\nsqrt: DOMAIN error\r\n";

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
    console.show(
        "\nEine negative Anzahl von TOF-Kanälen ({}) ist nicht möglich. Es wurde nichts geladen.\n",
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
    console.show("\n");
    console.show(readingEndText(reading, channelCount, MessageForm::Sentence));
    console.show(". Es wurde nichts geladen.\n");
    return;
  }
  workspace.counts = std::move(reading.counts);
  workspace.errors = std::move(reading.errors);
  workspace.channelCount = channelCount;
}
