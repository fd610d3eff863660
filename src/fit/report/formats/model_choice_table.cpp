/*
 * For each outcome whose Poisson fit carries a model choice, builds the table as rows of strings
 * and pads each column to its widest display width. It then appends a line naming the chosen
 * model, or saying why none was chosen. The header has seven columns. An "Epithermal" column is
 * inserted at position 1 in the header and in every row when any row compared the epithermal term,
 * so the columns stay aligned.
 */
#include "fit/report/formats/model_choice_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fit/report/formats/display_width.h"
#include "fit/report/formats/result_decimals.h"
#include "fit/report/result_notes.h"
#include "likelihood/fit/model_choice.h"
#include "workspace/number_format.h"
#include "workspace/text_encoding.h"

namespace {

// The last column of a row of the model choice's table: a model the counts
// reject, and a p-value that is conservative.
std::string modelChoiceRemark(const ModelChoiceRow& row) {
  std::vector<std::string> remarks;
  // The poor-fit remark applies only to rows that were fitted and whose p-value lies below
  // kPoorFitProbability.
  if (row.status == LikelihoodStatus::Ok && row.probability < kPoorFitProbability) {
    remarks.emplace_back(kPoorFitNote);
  }
  // The bound remark appears only where a drop p-value exists to be conservative about.
  if (row.parameterOnBound && row.dropProbability) {
    remarks.emplace_back("Parameter am Rand: p konservativ");
  }
  return joinNotes(remarks);
}

}  // namespace

std::string formatModelChoiceTables(std::span<const FileOutcome> outcomes) {
  std::string text;
  for (const FileOutcome& outcome : outcomes) {
    // Outcomes without a Poisson fit or a model choice add nothing, so the text stays empty when
    // no file has one.
    if (!outcome.poisson || !outcome.poisson->modelChoice) {
      continue;
    }
    const ModelChoice& choice = *outcome.poisson->modelChoice;
    // The column of the epithermal term only where it was compared: the
    // table of components alone stays as it was.
    const bool epithermal =
        std::any_of(choice.rows.begin(), choice.rows.end(),
                    [](const ModelChoiceRow& row) { return row.composition.epithermal; });
    std::vector<std::vector<std::string>> rows = {
        {"Komponenten", "Devianz", "FG", "Abfall", "p(Abfall)", "AIC", ""}};
    if (epithermal) {
      rows.front().insert(rows.front().begin() + 1, "Epithermal");
    }
    for (const ModelChoiceRow& row : choice.rows) {
      // An unfitted row shows "?" for deviance, degrees of freedom and AIC. A row without a drop
      // shows "-" in both drop columns.
      const bool fitted = row.status == LikelihoodStatus::Ok;
      rows.push_back(
          {formatInteger(static_cast<std::int64_t>(row.composition.components)),
           fitted ? formatFixed(row.deviance, kDevianceDecimals) : "?",
           fitted ? formatInteger(row.degreesOfFreedom) : "?",
           row.drop ? formatFixed(*row.drop, kDevianceDecimals) : "-",
           row.dropProbability ? formatFixed(*row.dropProbability, kProbabilityDecimals) : "-",
           fitted ? formatFixed(row.aic, kDevianceDecimals) : "?", modelChoiceRemark(row)});
      if (epithermal) {
        rows.back().insert(rows.back().begin() + 1, row.composition.epithermal ? "ja" : "nein");
      }
    }
    // Widths use displayWidth, not bytes, so "ä" and "²" count as one character each.
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows) {
      for (std::size_t c = 0; c < row.size(); ++c) {
        widths[c] = std::max(widths[c], displayWidth(row[c]));
      }
    }
    text += "\nModellwahl für " + printableText(outcome.file) + ":\n";
    for (const auto& row : rows) {
      std::string line;
      for (std::size_t c = 0; c < row.size(); ++c) {
        // Each column's width is the maximum of its cells, so the subtraction never goes below
        // zero.
        const std::string padding(widths[c] - displayWidth(row[c]), ' ');
        // Numbers to the right; the remark, last, to the left.
        line += (c > 0 ? "  " : "") + (c + 1 < row.size() ? padding + row[c] : row[c]);
      }
      // Drops the trailing spaces that an empty remark leaves after the last separator.
      line.erase(line.find_last_not_of(' ') + 1);
      text += line + "\n";
    }
    if (choice.chosen) {
      // chosen is an index into choice.rows.
      const ModelComposition& chosen = choice.rows[*choice.chosen].composition;
      // The verb and noun agree in number: with the epithermal term two extensions are meant,
      // giving "Erweiterungen ... senken"; otherwise "Erweiterung ... senkt".
      text += "gewählt: " + formatInteger(static_cast<std::int64_t>(chosen.components)) +
              " Komponente(n)" +
              (epithermal ? std::string(chosen.epithermal ? " mit epithermischem Anteil"
                                                          : " ohne epithermischen Anteil")
                          : std::string()) +
              ", das einfachste Modell, dessen Erweiterung" + (epithermal ? "en" : "") +
              " die Devianz nicht signifikant senk" + (epithermal ? "en" : "t") +
              " (p(Abfall) >= 0.01)\n";
    } else if (choice.noneDescribes) {
      text += "gewählt: keines, kein Modell beschreibt die Daten (p < " +
              formatFixedTrimmed(kPoorFitProbability, kProbabilityDecimals) +
              " für jedes): " + misfitCauses(outcome.poisson->result) + "\n";
    } else {
      // Reached when nothing was chosen and the data were not judged as fitting no model.
      text += "gewählt: keines, schon das einfachste Modell lässt sich nicht fitten\n";
    }
  }
  return text;
}
