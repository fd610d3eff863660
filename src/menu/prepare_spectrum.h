#pragma once

#include "workspace/console.h"
#include "workspace/workspace.h"

// Main entry 2: background subtraction, cut before time-of-flight zero,
// normalisation to 1.
void prepareSpectrum(Workspace& workspace, Console& console);
