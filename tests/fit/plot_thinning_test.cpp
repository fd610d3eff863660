#include "fit/plot_thinning.h"

#include <gtest/gtest.h>

#include <vector>

#include "fit/likelihood_plot.h"
#include "fit/svg_plot.h"

// Found by the vector's comparison: the segment lives in the global namespace.
static bool operator==(const SvgDocument::Segment& a, const SvgDocument::Segment& b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

namespace {

TEST(PlotThinning, MarksInOneColumnMergeIntoOneBarAndTheirExtremeDots) {
  const std::vector<PlotMark> marks = {
      // Column 10: three marks; the bar spans all their ends, dots at the
      // highest (y 3) and lowest (y 9) value.
      {10.1, 5, 4, 6},
      {10.4, 3, 1, 5},
      {10.9, 9, 8, 12},
      // Column 11: alone, kept as it is.
      {11.5, 7, 6, 8},
      // Column 13: two marks at one height give one dot.
      {13.0, 2, 1, 3},
      {13.5, 2, 0, 4},
  };
  const VisibleMarks visible = visibleMarks(marks, 1.0);
  const std::vector<SvgDocument::Segment> bars = {
      {10.1, 1, 10.1, 12}, {11.5, 6, 11.5, 8}, {13.0, 0, 13.0, 4}};
  EXPECT_EQ(visible.bars, bars);
  const std::vector<PagePoint> dots = {{10.4, 3}, {10.9, 9}, {11.5, 7}, {13.0, 2}};
  EXPECT_EQ(visible.dots, dots);
  // Marks further apart than a column stay untouched.
  EXPECT_EQ(visibleMarks(marks, 0.1).dots.size(), marks.size());
  EXPECT_TRUE(visibleMarks({}, 1.0).bars.empty());
}

TEST(PlotThinning, PolylineKeepsFirstExtremesAndLastOfEachColumnInOrder) {
  const std::vector<PagePoint> line = {
      {0.0, 5}, {0.2, 1}, {0.4, 4}, {0.6, 9}, {0.8, 6},  // column 0
      {1.0, 6}, {1.5, 7},                                // column 1: two points
      {3.2, 2},                                          // column 3: one
  };
  const std::vector<PagePoint> expected = {{0.0, 5}, {0.2, 1}, {0.6, 9}, {0.8, 6},
                                           {1.0, 6}, {1.5, 7}, {3.2, 2}};
  EXPECT_EQ(visiblePolyline(line, 1.0), expected);
  // Within a column a falling run keeps its ends, which are its extremes,
  // each once.
  const std::vector<PagePoint> falling = {{0.0, 1}, {0.5, 2}, {0.9, 3}};
  EXPECT_EQ(visiblePolyline(falling, 1.0), (std::vector<PagePoint>{{0.0, 1}, {0.9, 3}}));
}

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
  FitPlotInput input;
  input.title = "flach";
  input.counts = counts;
  input.errors = errors;
  input.model = model;
  input.fitEndChannel = channels;
  input.temperatures = temperatures;
  input.chiSquare = chiSquare;
  input.minimum = findChiSquareMinimum(temperatures, chiSquare);
  return renderFitPlot(input);
}

TEST(PlotThinning, APictureStaysSmallHoweverLongTheSpectrum) {
  // Beyond the panel's 775 columns more channels add nothing visible, and
  // no bytes.
  const std::size_t columnsFull = flatSpectrumPicture(2000).size();
  EXPECT_LT(flatSpectrumPicture(100000).size(), columnsFull + columnsFull / 20);
  EXPECT_LT(flatSpectrumPicture(200).size(), columnsFull / 2);
}

// The likelihood fit's picture of a flat spectrum whose first tenth lies
// before time zero, all of it shown.
std::string flatLikelihoodPicture(int channels) {
  const std::int32_t channelZero = channels / 10;
  std::vector<double> counts(static_cast<std::size_t>(channels) + 1);
  for (std::size_t j = 0; j < counts.size(); ++j) {
    counts[j] = j % 2 == 0 ? 10.0 : 20.0;
  }
  const std::size_t fitted = counts.size() - 1 - static_cast<std::size_t>(channelZero);
  const std::vector<double> means(fitted, 15.0);
  const std::vector<double> fractions(fitted, 1.0 / static_cast<double>(fitted));
  const std::vector<double> temperatures = {250.0, 255.0, 260.0};
  const std::vector<double> deviance = {3.0, 1.0, 3.0};
  LikelihoodFit fit;
  fit.status = LikelihoodStatus::Ok;
  fit.values[kAmplitude] = 100.0;
  fit.temperature = 255.0;
  fit.deviance = 1.0;
  fit.degreesOfFreedom = static_cast<std::int64_t>(fitted) - 3;
  LikelihoodPlotInput input;
  input.title = "flach";
  input.counts = counts;
  input.channelZero = channelZero;
  input.fitEndChannel = static_cast<std::int32_t>(fitted);
  input.means = means;
  input.fractions = fractions;
  input.curveTemperatures = temperatures;
  input.curveDeviance = deviance;
  input.fit = &fit;
  return renderLikelihoodPlot(input);
}

TEST(PlotThinning, ALikelihoodPictureStaysSmallHoweverLongTheSpectrum) {
  // Counts, model, background and residuals alike, and the greyed channels
  // before time zero.
  const std::string columnsFull = flatLikelihoodPicture(2000);
  EXPECT_LT(flatLikelihoodPicture(100000).size(), columnsFull.size() + columnsFull.size() / 20);
  EXPECT_LT(flatLikelihoodPicture(200).size(), columnsFull.size() / 2);
  EXPECT_NE(columnsFull.find(R"(stroke="#9e9e9e" stroke-width="3.6")"), std::string::npos);
}

}  // namespace
