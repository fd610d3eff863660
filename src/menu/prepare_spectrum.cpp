#include "menu/prepare_spectrum.h"

#include "spectrum/spectrum_preparation.h"
#include "spectrum/spectrum_status_text.h"
#include "workspace/number_format.h"

namespace {

constexpr std::string_view kSpectrumUnchanged = "Das Spektrum bleibt unverändert.\n";

}  // namespace

void prepareSpectrum(Workspace& workspace, Console& console) {
  if (refuseWithoutData(workspace, console)) {
    return;
  }
  console.show(
      "\nGeben Sie bitte den Bereich des TOF-Spektrums an, aus dem der"
      "\nUntergrund ermittelt werden soll: "
      "\nuntere Kanalzahl: ");
  BackgroundRange range;
  const bool loIsNumber = console.readInteger(range.lo);
  console.show("\nobere Kanalzahl: ");
  const bool hiIsNumber = console.readInteger(range.hi);
  if (!loIsNumber || !hiIsNumber) {
    console.show("\nDie Kanalzahlen müssen ganze Zahlen sein!\n");
    console.show(kSpectrumUnchanged);
    return;
  }

  PreparationOutcome outcome = prepareCounts(
      workspace.counts, workspace.errors, workspace.channelCount, workspace.spectrumPrepared, range,
      workspace.chopperFrequency, workspace.dwellTime);
  if (outcome.refusal != PreparationRefusal::None) {
    console.show("\n");
    console.show(preparationRefusalText(outcome, range, workspace.channelCount,
                                        heldChannels(workspace), MessageForm::Sentence));
    console.show("\n");
    console.show(kSpectrumUnchanged);
    return;
  }
  PreparedSpectrum& prepared = outcome.spectrum;
  console.show("\nDer Untergrund betrug: {} +- {}\n",
               {formatFixed(prepared.backgroundMean, 6), formatFixed(prepared.backgroundSigma, 6)});
  console.show("Der Kanal 0 war: {}\n", {formatInteger(prepared.channelZero)});

  workspace.backgroundMean = prepared.backgroundMean;
  workspace.backgroundSigma = prepared.backgroundSigma;
  workspace.channelZero = prepared.channelZero;
  workspace.channelCount = workspace.channelCount - prepared.channelZero;
  workspace.counts = std::move(prepared.counts);
  workspace.errors = std::move(prepared.errors);
  workspace.spectrumPrepared = true;
}
