#pragma once

#include "workspace/console.h"
#include "workspace/workspace.h"

// Main entry 1: reads a measured spectrum from directory + name + ".asc".
void loadSpectrum(Workspace& workspace, Console& console);
