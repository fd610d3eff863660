// What the likelihood picture draws of the model's terms.
#include "fit/poisson/poisson_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// How the picture is drawn, and a spectrum narrower than the fitted channels.
struct Drawing {
  SpectrumAxisKind axis = SpectrumAxisKind::Channel;
  bool logarithmicCounts = false;
  double width = 40.0;         // channels; the flux peaks at twice this
  bool lastCountHigh = false;  // 100 counts too many in the last fitted channel
};

// A spectrum of 300 fitted channels whose flux is the terms given (each the
// same shape, scaled), on a background of 5 per channel; term t is held by
// the counts unless held says otherwise.
std::string pictureWithTerms(const std::vector<double>& scales, const Drawing& drawing = {},
                             const std::vector<bool>& held = {}) {
  constexpr std::size_t kFitted = 300;
  constexpr std::int32_t kChannelZero = 20;
  std::vector<FittedTerm> terms;
  for (std::size_t t = 0; t < scales.size(); ++t) {
    FittedTerm term{"Komponente " + std::to_string(t + 1), std::vector<double>(kFitted)};
    term.held = t >= held.size() || held[t];
    for (std::size_t k = 0; k < kFitted; ++k) {
      const double x = static_cast<double>(k) / drawing.width;
      term.means[k] = scales[t] * x * x * std::exp(-x);
    }
    terms.push_back(term);
  }
  std::vector<double> means(kFitted, 5.0);
  for (const FittedTerm& term : terms) {
    for (std::size_t k = 0; k < kFitted; ++k) {
      means[k] += term.means[k];
    }
  }
  // Channel 0 counted nothing: a logarithmic axis puts it on its floor.
  std::vector<double> counts(static_cast<std::size_t>(kChannelZero) + 1, 3.0);
  counts[0] = 0.0;
  for (const double mean : means) {
    counts.push_back(std::round(mean));
  }
  if (drawing.lastCountHigh) {
    counts.back() += 100.0;
  }
  static const std::vector<double> temperatures = {250.0, 255.0, 260.0};
  static const std::vector<double> deviance = {3.0, 1.0, 3.0};
  LikelihoodFit fit;
  fit.status = LikelihoodStatus::Ok;
  fit.temperature = 255.0;
  fit.deviance = 1.0;
  fit.degreesOfFreedom = static_cast<std::int64_t>(kFitted) - 3;
  PoissonPlotInput input;
  input.title = "terme";
  input.counts = counts;
  input.channelZero = kChannelZero;
  input.firstFitted = kChannelZero + 1;
  input.means = means;
  input.fluxTerms = terms;
  input.curveTemperatures = temperatures;
  input.curveDeviance = deviance;
  input.fit = &fit;
  input.axis = drawing.axis;
  input.dwellTime = 2.5e-6;
  input.flightPath = 0.3;
  input.logarithmicCounts = drawing.logarithmicCounts;
  return renderPoissonPlot(input);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(PoissonPlot, DrawsAndNamesEachFluxTermOnlyWhenThereAreSeveral) {
  const struct {
    std::vector<double> scales;
    std::vector<bool> held;
    std::vector<std::size_t> drawn;  // the numbers of the terms drawn
  } cases[] = {
      {{100.0}, {}, {}},  // the lone term is the total less the background
      {{100.0, 30.0}, {}, {1, 2}},
      {{100.0, 30.0, 10.0}, {}, {1, 2, 3}},
      // A term the counts do not hold is no component: it stays in the total only.
      {{100.0, 30.0, 10.0}, {true, false, true}, {1, 3}},
      {{100.0, 30.0}, {true, false}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.held) + " of " + std::to_string(c.scales.size()));
    const std::string picture = pictureWithTerms(c.scales, {}, c.held);
    EXPECT_EQ(occurrences(picture, ">davon Komponente "), c.drawn.size());
    EXPECT_EQ(occurrences(picture, ">davon Untergrund<"), 1U);
    // Each drawn term is one dotted curve and one legend mark in the same style.
    EXPECT_EQ(occurrences(picture, R"(stroke-dasharray="2,3")"), 2 * c.drawn.size());
    for (const std::size_t number : c.drawn) {
      EXPECT_NE(picture.find(">davon Komponente " + std::to_string(number) + "<"),
                std::string::npos);
    }
  }
  // The legend's box holds every line.
  EXPECT_NE(pictureWithTerms({100.0}).find(R"(height="88.00")"), std::string::npos);
  EXPECT_NE(pictureWithTerms({100.0, 30.0}).find(R"(height="128.00")"), std::string::npos);
}

TEST(PoissonPlot, ChannelsBeforeTimeZeroHaveNoWavelengthOrEnergy) {
  const struct {
    SpectrumAxisKind axis;
    const char* title;
    bool beforeCutDrawn;
  } cases[] = {
      {SpectrumAxisKind::Channel, ">Kanal (wie gelesen)<", true},
      {SpectrumAxisKind::Time, ">Flugzeit (µs)<", true},
      {SpectrumAxisKind::Wavelength, ">Wellenlänge (Å)<", false},
      {SpectrumAxisKind::Energy, ">Energie (meV, logarithmisch)<", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string picture = pictureWithTerms({100.0}, {.axis = c.axis});
    EXPECT_EQ(occurrences(picture, c.title), 2U);  // under the spectrum and the residuals
    EXPECT_EQ(occurrences(picture, ">vor dem Kanal 0, nicht gefittet<"),
              c.beforeCutDrawn ? 1U : 0U);
    EXPECT_EQ(occurrences(picture, "stroke=\"#9e9e9e\""), c.beforeCutDrawn ? 1U : 0U);  // the dots
  }
}

TEST(PoissonPlot, LogarithmicCountsInDecadesWithZeroOnTheFloor) {
  const std::string linear = pictureWithTerms({100.0});
  const std::string logarithmic = pictureWithTerms({100.0}, {.logarithmicCounts = true});
  EXPECT_NE(linear.find(">Zählwert pro Kanal<"), std::string::npos);
  EXPECT_NE(logarithmic.find(">Zählwert pro Kanal, logarithmisch<"), std::string::npos);
  // Counts 0 .. 67: decades from 1 (below the smallest count above 0, 3) at
  // the panel's bottom (y 420, its label 4 lower) to 100 at its top (y 95),
  // with 2 and 5 between them on so short an axis.
  const std::string label = R"(<text x="87.00" y=")";
  const std::string style = R"(" text-anchor="end" fill="#333" font-size="12">)";
  EXPECT_NE(logarithmic.find(label + "424.00" + style + "1<"), std::string::npos);
  EXPECT_NE(logarithmic.find(label + "99.00" + style + "100<"), std::string::npos);
  EXPECT_NE(logarithmic.find(style + "5<"), std::string::npos);
  EXPECT_EQ(linear.find(style + "5<"), std::string::npos);
  // The zero of channel 0 lies on the floor, the panel's bottom at y = 420:
  // its dot, a stroke of length 0, is there as it is on the linear axis.
  for (const std::string* picture : {&linear, &logarithmic}) {
    EXPECT_NE(picture->find("M95.00 420.00L95.00 420.00"), std::string::npos);
  }
}

TEST(PoissonPlot, ResidualsShareTheSpectrumsRangeAndSumUpTheTail) {
  // The flux has fallen to a thousandth by channel 51 of 300: the spectrum
  // stops at 96, and so do the residuals under it; the tail's 224 channels
  // are summed up, where the misfit in the last channel shows.
  const std::string wide = pictureWithTerms({100.0});
  const std::string narrow = pictureWithTerms({100.0}, {.width = 4.0});
  const std::string misfit = pictureWithTerms({100.0}, {.width = 4.0, .lastCountHigh = true});
  EXPECT_EQ(wide.find("weitere gefittete Kanäle"), std::string::npos);
  EXPECT_NE(narrow.find(">Kanäle 0 bis 96 gezeigt, gefittet: Kanäle 21 bis 320<"),
            std::string::npos);
  const auto tailDeviance = [](const std::string& picture) {
    const std::string mark = "; dahinter 224 weitere gefittete Kanäle mit der Devianz ";
    const std::size_t at = picture.find(mark);
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? 0.0 : std::stod(picture.substr(at + mark.size()));
  };
  EXPECT_LT(tailDeviance(narrow), 1.0);
  EXPECT_GT(tailDeviance(misfit), 400.0);
  // Both panels' channel axes end alike (ticks to 100), none reaches 320.
  const std::string tick = R"(text-anchor="middle" fill="#333" font-size="12">)";
  EXPECT_EQ(occurrences(narrow, tick + "100<"), 2U);
  EXPECT_EQ(narrow.find(tick + "350<"), std::string::npos);
  EXPECT_EQ(narrow.find(tick + "300<"), std::string::npos);
  // A residual axis of ±4: the shown residuals are small.
  const std::string label = R"(text-anchor="end" fill="#333" font-size="12">)";
  EXPECT_NE(narrow.find(label + "-4<"), std::string::npos);
}

TEST(PoissonPlot, CountsOverAWavelengthOrEnergySayTheyArePerChannel) {
  const struct {
    SpectrumAxisKind axis;
    const char* title;
  } cases[] = {
      {SpectrumAxisKind::Channel, ">Zählwert pro Kanal<"},
      {SpectrumAxisKind::Time, ">Zählwert pro Kanal (nicht pro µs)<"},
      {SpectrumAxisKind::Wavelength, ">Zählwert pro Kanal (nicht pro Å)<"},
      {SpectrumAxisKind::Energy, ">Zählwert pro Kanal (nicht pro meV)<"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(pictureWithTerms({100.0}, {.axis = c.axis}).find(c.title), std::string::npos)
        << c.title;
  }
}

}  // namespace
