#pragma once

#include "workspace/console.h"
#include "workspace/workspace.h"

// Main entry 7: writes the last scan as temperature against chi-square.
void saveChiSquareCurve(const Workspace& workspace, Console& console);
