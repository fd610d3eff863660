#pragma once

#include "workspace/console.h"
#include "workspace/workspace.h"

// Main entry 6: chi-square between the spectrum and the thermal model for
// every temperature of a grid.
void scanTemperatures(Workspace& workspace, Console& console);
