/*
 * Builds the classic chi-square method's result columns once and lets withClosingColumns append
 * the shared closing columns. Each column pairs a key, a heading, a kind and a getter, and some
 * also give a width. Getters wrapped by ofClassic give an empty cell when the outcome has no
 * classic fit. Getters wrapped by ofMinimum also give one when that fit found no minimum. As a
 * result, the minimum's columns go blank while the fit's setup (degrees of freedom, background,
 * channels) still shows.
 */
#include "fit/report/formats/classic_columns.h"

#include <optional>
#include <string>
#include <string_view>

#include "fit/classic/minimum_text.h"
#include "fit/report/formats/result_decimals.h"
#include "fit/report/formats/shared_columns.h"

namespace {

// Three decimals for both the minimum's chi² and the grid's best chi².
constexpr int kChiSquareDecimals = 3;
// As the preparation prints the background ("%f").
constexpr int kBackgroundDecimals = 6;

// A value that exists only for a fitted file.
template <typename Get>
ColumnValue ofClassic(Get get) {
  // The getter is copied into the returned function, so the column keeps it after this call ends.
  return [get](const FileOutcome& outcome) -> std::optional<CellValue> {
    if (!outcome.classic) {
      return std::nullopt;
    }
    return get(*outcome.classic);
  };
}

// A value that exists only where the fit found a minimum.
template <typename Get>
ColumnValue ofMinimum(Get get) {
  return ofClassic([get](const ClassicFit& fit) -> std::optional<CellValue> {
    // A classic fit exists here but has no minimum, so temperature, sigmas, chi² and chi²/FG stay
    // empty.
    if (fit.minimum.place == MinimumPlace::None) {
      return std::nullopt;
    }
    return get(fit);
  });
}

// Gives the text written in the "minimum" column for each place of the minimum.
std::string_view placeKey(MinimumPlace place) {
  switch (place) {
    case MinimumPlace::Interior:
      return "innen";
    case MinimumPlace::LowerEdge:
      return "unterer_rand";
    case MinimumPlace::UpperEdge:
      return "oberer_rand";
    case MinimumPlace::None:
      break;
  }
  // Reached by MinimumPlace::None and by any value outside the listed cases.
  return "keines";
}

}  // namespace

// The function-local static is built on the first call only, and every caller gets a reference to
// the same list.
const std::vector<ResultColumn>& classicColumns() {
  static const std::vector<ResultColumn> all = withClosingColumns({
      fileColumn(),
      {"temperatur_k", "T [K]", CellKind::Number, ofMinimum([](const ClassicFit& f) {
         return fixedCell(f.minimum.temperature, kTemperatureDecimals);
       }),
       9},
      {"sigma_unten_k", "-sigma [K]", CellKind::Number, ofMinimum([](const ClassicFit& f) {
         // A side is shown only when the chi² curve reached it. sigmaBelow and sigmaAbove are
         // formatted with the temperature's decimals.
         return f.minimum.lower.reached ? fixedCell(sigmaBelow(f.minimum), kTemperatureDecimals)
                                        : std::nullopt;
       }),
       10},
      {"sigma_oben_k", "+sigma [K]", CellKind::Number, ofMinimum([](const ClassicFit& f) {
         return f.minimum.upper.reached ? fixedCell(sigmaAbove(f.minimum), kTemperatureDecimals)
                                        : std::nullopt;
       }),
       10},
      {"chi2", "chi²", CellKind::Number, ofMinimum([](const ClassicFit& f) {
         return fixedCell(f.minimum.minimumChiSquare, kChiSquareDecimals);
       }),
       10},
      {"freiheitsgrade", "FG", CellKind::Number,
       ofClassic([](const ClassicFit& f) { return integerCell(f.degreesOfFreedom); }), 6},
      {"chi2_pro_fg", "chi²/FG", CellKind::Number, ofMinimum([](const ClassicFit& f) {
         // chiSquarePerDegree is optional, and an absent value leaves the cell empty even though a
         // minimum exists.
         return f.chiSquarePerDegree ? fixedCell(*f.chiSquarePerDegree, kPerDegreeDecimals)
                                     : std::nullopt;
       }),
       8},
      {"untergrund", "Untergrund", CellKind::Number, ofClassic([](const ClassicFit& f) {
         // The background uses six decimals, the same precision as "%f".
         return fixedCell(f.backgroundMean, kBackgroundDecimals);
       }),
       11},
      {"untergrund_streuung", "+-", CellKind::Number, ofClassic([](const ClassicFit& f) {
         return fixedCell(f.backgroundSigma, kBackgroundDecimals);
       }),
       9},
      {"kanal0", "Kanal0", CellKind::Number,
       ofClassic([](const ClassicFit& f) { return integerCell(f.channelZero); }), 6},
      {"minimum", "", CellKind::Text, ofClassic([](const ClassicFit& f) {
         // Uses ofClassic, not ofMinimum, so a fit without a minimum still writes "keines" here.
         return std::optional(std::string(placeKey(f.minimum.place)));
       })},
      {"gitter_temperatur_k", "", CellKind::Number, ofMinimum([](const ClassicFit& f) {
         // From here on the headings are empty and no width is given. bestTemperature and
         // bestChiSquare are the grid point's own values, listed beside the minimum's.
         return fixedCell(f.minimum.bestTemperature, kTemperatureDecimals);
       })},
      {"chi2_gitter", "", CellKind::Number, ofMinimum([](const ClassicFit& f) {
         return fixedCell(f.minimum.bestChiSquare, kChiSquareDecimals);
       })},
      {"kanaele", "", CellKind::Number,
       ofClassic([](const ClassicFit& f) { return integerCell(f.channelCount); })},
      {"untergrund_von", "", CellKind::Number,
       ofClassic([](const ClassicFit& f) { return integerCell(f.background.lo); })},
      {"untergrund_bis", "", CellKind::Number,
       ofClassic([](const ClassicFit& f) { return integerCell(f.background.hi); })},
      {"fit_kanaele", "", CellKind::Number,
       ofClassic([](const ClassicFit& f) { return integerCell(f.fitEndChannel); })},
      {"gitterpunkte_ohne_modell", "", CellKind::Number,
       ofClassic([](const ClassicFit& f) { return integerCell(f.undefinedGridPoints); })},
  });
  return all;
}
