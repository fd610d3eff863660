#include "menu/temperature_scan.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "thermal/chi_square_scan.h"
#include "thermal/scan_findings_text.h"
#include "workspace/number_format.h"

namespace {

// True (and the user told why) when the answers would make the scan read past
// the spectrum or ask for a curve of negative length.
bool refuseSettings(const Workspace& workspace, Console& console, std::int32_t fitEndChannel,
                    std::int32_t scanSteps) {
  // The channel count may exceed what is held only through a fault elsewhere;
  // the sums must not follow it there.
  const std::int32_t lastChannel = std::min(workspace.channelCount, heldChannels(workspace));
  bool refused = false;
  if (fitEndChannel > lastChannel) {
    console.show("\nDer Fit kann höchstens bis Kanal {} reichen, nicht bis Kanal {}.\n",
                 {formatInteger(lastChannel), formatInteger(fitEndChannel)});
    refused = true;
  }
  if (scanSteps < 0) {
    console.show("\nDie Anzahl der Temperaturschritte darf nicht negativ sein ({}).\n",
                 {formatInteger(scanSteps)});
    refused = true;
  }
  if (refused) {
    console.show("Die bisherige chi^2 Parabel und ihre Einstellungen bleiben erhalten.\n");
  }
  return refused;
}

}  // namespace

void scanTemperatures(Workspace& workspace, Console& console) {
  if (refuseWithoutData(workspace, console)) {
    return;
  }
  // Every answer goes to a local first: the settings of the last scan belong to
  // its curve and may change only together with it. An answer that is not a
  // number keeps the previous setting.
  std::int32_t fitEndChannel = workspace.fitEndChannel;
  float scanStart = workspace.scanStart;
  float scanStep = workspace.scanStep;
  std::int32_t scanSteps = workspace.scanSteps;
  console.show("Ab welchem Kanal wird nur noch Untergrund beobachtet (Kanal0 = {}): ",
               {formatInteger(workspace.channelZero)});
  console.readInteger(fitEndChannel);
  console.show("Bei welcher Temperatur soll die chi^2 Parabel beginnen: ");
  console.readReal(scanStart);
  console.show("Welche Temperaturschrittweite wird gewünscht: ");
  console.readReal(scanStep);
  console.show("Wieviele Temperaturschritte sollen erfolgen: ");
  console.readInteger(scanSteps);

  if (refuseSettings(workspace, console, fitEndChannel, scanSteps)) {
    return;
  }

  const TemperatureGrid grid{.start = scanStart, .step = scanStep, .steps = scanSteps};
  const InstrumentSettings instrument{.flightPath = workspace.flightPath,
                                      .dwellTime = workspace.dwellTime};
  std::vector<float> chiSquare(arrayEntries(scanSteps), 0.0F);
  workspace.model.assign(arrayEntries(fitEndChannel), 0.0F);
  const ScanFindings findings = scanChiSquare(workspace.counts, workspace.errors, fitEndChannel,
                                              instrument, grid, workspace.model, chiSquare);
  releaseArray(workspace.model);

  workspace.fitEndChannel = fitEndChannel;
  workspace.scanStart = scanStart;
  workspace.scanStep = scanStep;
  workspace.scanSteps = scanSteps;
  releaseArray(workspace.chiSquare);
  workspace.chiSquare = std::move(chiSquare);

  console.show(scanFindingsText(findings, scanSteps, MessageForm::Sentence));
}
