#pragma once

#include <cstddef>
#include <vector>

#include "fit/report/formats/result_column.h"

// The fluxes per monitor count of a run list with monitor counts, each with
// its sigma (six significant digits; absent for a file without its count,
// and a sigma also without covariance): the largest component's amplitude
// (amplitude_pro_monitor, as the first CSVs had it alone), the thermal flux
// of every component together (fluss_pro_monitor, the table's column
// "Fluss/Monitor"), with more than one component each one's
// (amplitude_pro_monitor_K, amplitude_pro_monitor_sigma_K), and with
// epithermal the epithermal term's phi (epithermal_phi_pro_monitor).
std::vector<ResultColumn> monitorColumns(std::size_t components, bool epithermal);
