#pragma once

#include <span>
#include <string>

#include "fit/file_outcome.h"

// What a reader of the results should know besides the numbers, in German
// ("Minimum am unteren Rand; 3 Gitterpunkte ohne Modell"); "" when nothing.
// The table, CSV, JSON and the campaign page show the same notes.
std::string resultNotes(const FileOutcome& outcome);

// Notes (or clauses of a setting) in order, joined by "; "; "" for none.
std::string joinNotes(std::span<const std::string> notes);
