#pragma once

#include "workspace/console.h"
#include "workspace/workspace.h"

// Main entry 8: writes the thermal model for a temperature and channel count
// that the user names.
void generateTheoreticalSpectrum(Workspace& workspace, Console& console);
