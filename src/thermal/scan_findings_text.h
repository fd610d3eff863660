#pragma once

#include <cstdint>
#include <string>

#include "thermal/chi_square_scan.h"
#include "workspace/message_form.h"

// What the findings of a scan over gridSteps temperatures mean for its curve.
// Sentence: the warnings the dialogue gives after a scan, each a paragraph of
// its own ("\nWarnung: Kanal 7 hat den Fehler 0; ...\n"), or "" when there is
// nothing to warn of. Clause: why a curve that has no finite value at all has
// none ("Kanal 7 hat den Fehler 0, chi² ist bei keiner Temperatur endlich").
std::string scanFindingsText(const ScanFindings& findings, std::int32_t gridSteps,
                             MessageForm form);
