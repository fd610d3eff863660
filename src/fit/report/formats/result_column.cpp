/*
 * Picks a fit method's column list: Poisson gets its own, every other method gets the classic
 * list.
 */
#include "fit/report/formats/result_column.h"

#include "fit/report/formats/classic_columns.h"
#include "fit/report/formats/poisson_columns.h"

const std::vector<ResultColumn>& methodColumns(FitMethod method) {
  return method == FitMethod::Poisson ? poissonColumns() : classicColumns();
}
