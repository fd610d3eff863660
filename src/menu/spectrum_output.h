#pragma once

#include <span>

#include "workspace/console.h"
#include "workspace/workspace.h"

// Main entry 3: writes values (indexed like counts) as a table, with or
// without the error column taken from errors.
void saveSpectrum(const Workspace& workspace, Console& console, std::span<const float> values);

// Main entry 4: lists values on the console.
void listSpectrum(const Workspace& workspace, Console& console, std::span<const float> values);
