#pragma once

// The results of a batch run as text for standard output, one entry per file
// in the order given, all in UTF-8. method chooses the columns: those of the
// classic chi-square method, or those of the Poisson method (which add
// the method, amplitude, background, slope and offset of time zero with
// their standard deviations, the deviance per degree of freedom and its
// p-value; slope and offset appear in the table only where fitted).
// Every format shows the same values of the same columns (formats/
// result_column.h); each states its own contract in its header.

#include "fit/report/formats/model_choice_table.h"
#include "fit/report/formats/result_csv.h"
#include "fit/report/formats/result_json.h"
#include "fit/report/formats/result_table.h"
