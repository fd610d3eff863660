#pragma once

#include <span>
#include <string>
#include <string_view>

#include "fit/file_outcome.h"
#include "likelihood/fit/thermal_fit.h"

// What a reader of the results should know besides the numbers, in German
// ("Minimum am unteren Rand; 3 Gitterpunkte ohne Modell"); "" when nothing.
// Where --model-choice found no model that describes the counts, the note on
// the poor fit says so and names the causes (misfitCauses).
// The table, CSV, JSON and the campaign page show the same notes.
std::string resultNotes(const FileOutcome& outcome);

// The note on a fit whose p-value lies below kPoorFitProbability.
inline constexpr std::string_view kPoorFitNote = "Modell passt schlecht";

// Where no model describes the counts, the causes that lie outside the
// models, each with the option that tests it, as a clause: time zero (with
// the offset still held, --t0-offset free), flight path, chopper frequency
// and dwell time.
std::string misfitCauses(const LikelihoodFit& fit);

// Notes (or clauses of a setting) in order, joined by "; "; "" for none.
std::string joinNotes(std::span<const std::string> notes);
