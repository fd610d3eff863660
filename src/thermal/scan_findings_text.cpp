#include "thermal/scan_findings_text.h"

#include "thermal/model_status_text.h"
#include "workspace/number_format.h"

namespace {

std::string zeroErrorChannel(const ScanFindings& findings) {
  return "Kanal " + formatInteger(findings.firstZeroErrorChannel) + " hat den Fehler 0";
}

// The dialogue lists the temperature as it was typed, to a tenth of a
// kelvin; tofspek-fit's grids are finer.
std::string firstUnsound(const ScanFindings& findings, int decimals) {
  return "zuerst bei " + formatFixed(findings.firstUnsoundTemperature, decimals) +
         " K: " + std::string(modelStatusReason(findings.firstUnsoundStatus));
}

}  // namespace

std::string scanFindingsText(const ScanFindings& findings, std::int32_t gridSteps,
                             MessageForm form) {
  if (form == MessageForm::Clause) {
    if (findings.firstZeroErrorChannel != 0) {
      return zeroErrorChannel(findings) + ", chi² ist bei keiner Temperatur endlich";
    }
    if (findings.unsoundTemperatures == gridSteps) {
      return "bei keiner Temperatur des Gitters gibt es ein Modell, " + firstUnsound(findings, 3);
    }
    return "chi² ist bei keiner Temperatur des Gitters endlich";
  }
  std::string warnings;
  if (findings.firstZeroErrorChannel != 0) {
    warnings += "\nWarnung: " + zeroErrorChannel(findings) +
                "; chi^2 wird dadurch unendlich (+INF) oder unbestimmt (+NAN).\n";
  }
  if (findings.unsoundTemperatures != 0) {
    warnings += "\nBei " + formatInteger(findings.unsoundTemperatures) + " von " +
                formatInteger(gridSteps) + " Temperaturen gibt es kein Modell, " +
                firstUnsound(findings, 1) + ". Dort steht chi^2 = +NAN.\n";
  }
  return warnings;
}
