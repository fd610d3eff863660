#include "menu/prepare_spectrum.h"

#include "spectrum/spectrum_preparation.h"
#include "workspace/number_format.h"

namespace {

constexpr std::string_view kSpectrumUnchanged = "Das Spektrum bleibt unverändert.\n";

void reportRefusal(Console& console, const PreparationOutcome& outcome,
                   const Workspace& workspace, BackgroundRange range) {
  const std::string lo = formatInteger(range.lo);
  const std::string hi = formatInteger(range.hi);
  const std::string channelCount = formatInteger(workspace.channelCount);
  switch (outcome.refusal) {
    case PreparationRefusal::None:
      return;
    case PreparationRefusal::ChannelCountNotHeld:
      console.show("\nDie Anzahl der Kanäle ({}) passt nicht zu den geladenen Daten ({} Kanäle)!\n",
                   {channelCount, formatInteger(heldChannels(workspace))});
      break;
    case PreparationRefusal::RangeOutsideChannels:
      console.show("\nDer Bereich {} bis {} liegt nicht innerhalb der Kanäle 0 bis {}!\n",
                   {lo, hi, channelCount});
      break;
    case PreparationRefusal::RangeIncludesUndefinedChannelZero:
      console.show(
          "\nDas Spektrum ist schon aufbereitet, Kanal 0 enthält keinen Wert mehr; "
          "der Bereich muss bei Kanal 1 oder später beginnen!\n");
      break;
    case PreparationRefusal::EmptyRange:
      console.show("\nDer Bereich {} bis {} enthält keinen Kanal!\n", {lo, hi});
      break;
    case PreparationRefusal::ZeroFrequencyOrDwellTime:
      console.show("\nChopperfrequenz und dwelltime dürfen nicht 0 sein!\n");
      break;
    case PreparationRefusal::ChannelZeroUndefined:
      console.show(
          "\nAus Chopperfrequenz und dwelltime lässt sich kein Kanal 0 berechnen "
          "(einer der Werte ist keine Zahl)!\n");
      break;
    case PreparationRefusal::ChannelZeroNegative:
      console.show(
          "\nDer Kanal 0 wäre negativ: Chopperfrequenz und dwelltime müssen dasselbe "
          "Vorzeichen haben!\n");
      break;
    case PreparationRefusal::ChannelZeroBeyondIntegerRange:
      console.show(
          "\nDer Kanal 0 liegt jenseits von 2147483647: Chopperfrequenz und dwelltime "
          "sind zu klein!\n");
      break;
    case PreparationRefusal::ChannelZeroBeyondLastChannel:
      console.show("\nDer Kanal 0 ({}) liegt hinter dem letzten Kanal ({})!\n",
                   {formatInteger(outcome.spectrum.channelZero), channelCount});
      break;
    case PreparationRefusal::ZeroSum:
      console.show(
          "\nDie Kanäle nach dem Kanal 0 ergeben ohne Untergrund die Summe 0 und lassen "
          "sich nicht normieren!\n");
      break;
  }
  console.show(kSpectrumUnchanged);
}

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

  PreparationOutcome outcome =
      prepareCounts(workspace.counts, workspace.errors, workspace.channelCount,
                    workspace.spectrumPrepared, range, workspace.chopperFrequency,
                    workspace.dwellTime);
  if (outcome.refusal != PreparationRefusal::None) {
    reportRefusal(console, outcome, workspace, range);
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
