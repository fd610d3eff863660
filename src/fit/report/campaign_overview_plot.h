#pragma once

#include <span>
#include <string>

#include "fit/report/report_rows.h"
#include "fit/report/temperature_agreement.h"

// A self-contained SVG picture of a campaign: every row's temperature over
// its number in the command line (1 = first file) with its one-sigma error
// bar, and the weighted mean with its sigma as a band across. A temperature
// without both sigmas is drawn as an open circle (it is not in the mean); a
// row without temperature leaves its place empty. agreement is what
// weighTemperatures found for these rows; its mean is drawn only when
// agreement.measurements >= 1.
std::string renderCampaignOverview(std::span<const ReportRow> rows,
                                   const TemperatureAgreement& agreement);
