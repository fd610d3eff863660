/*
 * Builds the columns for flux per monitor count as pairs of a value and its sigma. There is one
 * pair for the main component and one for the thermal flux, then one for each component when there
 * are several, then one for epithermal phi when asked for. Both columns of a pair share one getter
 * that returns an optional PerMonitor; perMonitorPart picks the value or the sigma from it.
 */
#include "fit/report/formats/monitor_columns.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "fit/report/monitor_flux.h"
#include "likelihood/terms/spectrum_model.h"
#include "workspace/number_format.h"

namespace {

// The value, or with sigma its sigma, of a flux per monitor count.
std::optional<CellValue> perMonitorPart(const std::optional<PerMonitor>& flux, bool sigma) {
  // The cell is empty when there is no flux, or when the sigma was asked for and the flux has
  // none.
  if (!flux || (sigma && !flux->sigma)) {
    return std::nullopt;
  }
  const double value = sigma ? *flux->sigma : flux->value;
  // Decimals depend on the number shown, so a sigma may get a different number of decimals than
  // its value.
  return fixedCell(value, perMonitorDecimals(value));
}

// A pair of columns: a flux per monitor count (key) and its sigma (key_sigma
// or sigmaKey); in the table under heading where it is not empty.
void addPerMonitorColumns(
    std::vector<ResultColumn>& columns, std::string_view key, std::string_view sigmaKey,
    std::string_view heading,
    const std::function<std::optional<PerMonitor>(const FileOutcome&)>& flux) {
  // Both columns of a pair are 13 wide and marked InTable::WithMonitor.
  constexpr std::size_t kWidth = 13;
  columns.push_back(
      {key, heading, CellKind::Number,
       [flux](const FileOutcome& outcome) { return perMonitorPart(flux(outcome), false); }, kWidth,
       InTable::WithMonitor});
  // The sigma column gets the "+-" heading only when its value column has a heading. Among these
  // pairs, only the thermal flux pair has one.
  columns.push_back(
      {sigmaKey, heading.empty() ? "" : "+-", CellKind::Number,
       [flux](const FileOutcome& outcome) { return perMonitorPart(flux(outcome), true); }, kWidth,
       InTable::WithMonitor});
}

}  // namespace

std::vector<ResultColumn> monitorColumns(std::size_t components, bool epithermal) {
  // Keys live as long as the program: the columns only view them.
  static const std::vector<std::string> componentKeys = [] {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < kMostComponents; ++i) {
      const std::string number = formatInteger(static_cast<std::int64_t>(i + 1));
      all.push_back("amplitude_pro_monitor_" + number);
      all.push_back("amplitude_pro_monitor_sigma_" + number);
    }
    return all;
  }();
  std::vector<ResultColumn> columns;
  addPerMonitorColumns(columns, "amplitude_pro_monitor", "amplitude_pro_monitor_sigma", "",
                       [](const FileOutcome& outcome) -> std::optional<PerMonitor> {
                         // An outcome without a Poisson fit gives no flux. Otherwise the main
                         // component is looked up by its index in the result.
                         return outcome.poisson
                                    ? componentFluxPerMonitor(outcome,
                                                              outcome.poisson->result.mainComponent)
                                    : std::nullopt;
                       });
  addPerMonitorColumns(columns, "fluss_pro_monitor", "fluss_pro_monitor_sigma", "Fluss/Monitor",
                       thermalFluxPerMonitor);
  // Runs only for more than one component, capped at kMostComponents. For example, i = 1 uses
  // "amplitude_pro_monitor_2" and "amplitude_pro_monitor_sigma_2".
  for (std::size_t i = 0; components > 1 && i < std::min(components, kMostComponents); ++i) {
    addPerMonitorColumns(
        columns, componentKeys[2 * i], componentKeys[2 * i + 1], "",
        [i](const FileOutcome& outcome) { return componentFluxPerMonitor(outcome, i); });
  }
  // The epithermal pair is added only when the caller passes epithermal.
  if (epithermal) {
    addPerMonitorColumns(columns, "epithermal_phi_pro_monitor", "epithermal_phi_pro_monitor_sigma",
                         "", epithermalFluxPerMonitor);
  }
  return columns;
}
