// Both methods' pictures hold only what their width can show, so a long
// spectrum draws no larger a picture than one as wide as the panel.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fit/classic/chi_square_minimum.h"
#include "fit/classic/classic_plot.h"
#include "fit/poisson/poisson_plot.h"

namespace {

// A flat spectrum of the given number of channels, all shown.
std::string flatSpectrumPicture(int channels) {
  std::vector<float> counts(static_cast<std::size_t>(channels) + 1);
  std::vector<float> errors(counts.size());
  std::vector<float> model(counts.size());
  for (std::size_t i = 1; i < counts.size(); ++i) {
    // Alternating counts, so that every column holds a high and a low value.
    counts[i] = i % 2 == 0 ? 1.0F : 2.0F;
    errors[i] = 0.1F;
    model[i] = 1.5F;
  }
  const std::vector<float> temperatures = {250.0F, 255.0F, 260.0F};
  const std::vector<float> chiSquare = {3.0F, 1.0F, 3.0F};
  ClassicPlotInput input;
  input.title = "flach";
  input.counts = counts;
  input.errors = errors;
  input.model = model;
  input.fitEndChannel = channels;
  input.temperatures = temperatures;
  input.chiSquare = chiSquare;
  input.minimum = findChiSquareMinimum(temperatures, chiSquare);
  return renderClassicPlot(input);
}

TEST(PictureSize, AClassicPictureStaysSmallHoweverLongTheSpectrum) {
  // Beyond the panel's 775 columns more channels add nothing visible, and
  // no bytes.
  const std::size_t columnsFull = flatSpectrumPicture(2000).size();
  EXPECT_LT(flatSpectrumPicture(100000).size(), columnsFull + columnsFull / 20);
  EXPECT_LT(flatSpectrumPicture(200).size(), columnsFull / 2);
}

// The Poisson fit's picture of a flat spectrum whose first tenth lies
// before time zero, all of it shown.
std::string flatPoissonPicture(int channels) {
  const std::int32_t channelZero = channels / 10;
  std::vector<double> counts(static_cast<std::size_t>(channels) + 1);
  for (std::size_t j = 0; j < counts.size(); ++j) {
    counts[j] = j % 2 == 0 ? 10.0 : 20.0;
  }
  const std::size_t fitted = counts.size() - 1 - static_cast<std::size_t>(channelZero);
  const std::vector<double> means(fitted, 15.0);
  const std::vector<FittedTerm> flux = {
      {"Komponente 1", std::vector<double>(fitted, 100.0 / static_cast<double>(fitted))}};
  const std::vector<double> temperatures = {250.0, 255.0, 260.0};
  const std::vector<double> deviance = {3.0, 1.0, 3.0};
  LikelihoodFit fit;
  fit.status = LikelihoodStatus::Ok;
  fit.temperature = 255.0;
  fit.deviance = 1.0;
  fit.degreesOfFreedom = static_cast<std::int64_t>(fitted) - 3;
  PoissonPlotInput input;
  input.title = "flach";
  input.counts = counts;
  input.channelZero = channelZero;
  input.firstFitted = channelZero + 1;
  input.means = means;
  input.fluxTerms = flux;
  input.curveTemperatures = temperatures;
  input.curveDeviance = deviance;
  input.fit = &fit;
  return renderPoissonPlot(input);
}

TEST(PictureSize, APoissonPictureStaysSmallHoweverLongTheSpectrum) {
  // Counts, model, background and residuals alike, and the greyed channels
  // before time zero.
  const std::string columnsFull = flatPoissonPicture(2000);
  EXPECT_LT(flatPoissonPicture(100000).size(), columnsFull.size() + columnsFull.size() / 20);
  EXPECT_LT(flatPoissonPicture(200).size(), columnsFull.size() / 2);
  EXPECT_NE(columnsFull.find(R"(stroke="#9e9e9e" stroke-width="3.6")"), std::string::npos);
}

}  // namespace
