#include "fit/classic/classic_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "fit/classic/chi_square_minimum.h"
#include "fit/shown_channels.h"
#include "svg/svg_document.h"

namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// A model peaking at channel 10 that falls to 1/1000 of its peak after
// channel 17.
std::vector<float> peakedModel(int channels) {
  std::vector<float> model(static_cast<std::size_t>(channels) + 1, 0.0F);
  for (int i = 1; i <= channels; ++i) {
    model[static_cast<std::size_t>(i)] =
        static_cast<float>(std::exp(-(i - 10.0) * (i - 10.0) / 8.0));
  }
  return model;
}

TEST(ShownChannels, TheSpectrumEndsWhereTheModelHasFallen) {
  const std::vector<float> model = peakedModel(1000);
  const std::span<const float> byChannel = std::span<const float>(model).subspan(1);
  EXPECT_EQ(shownChannels(byChannel, 1000), 25);  // 17 and half as much again
  EXPECT_EQ(shownChannels(byChannel, 20), 20);    // never beyond the fit
  EXPECT_EQ(shownChannels(byChannel, 0), 0);
  const std::vector<float> flat(100, 0.0F);
  EXPECT_EQ(shownChannels(std::span<const float>(flat), 100), 100);  // no peak: everything
  // The Poisson picture's flux fractions take the same rule; a value that is
  // not a number takes no part in the peak and ends nothing.
  std::vector<double> fractions(model.begin() + 1, model.end());
  fractions[500] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(shownChannels(std::span<const double>(fractions), 1000), 25);
}

struct PlotFixture {
  std::vector<float> counts, errors, model, temperatures, chiSquare;

  explicit PlotFixture(int channels) : model(peakedModel(channels)) {
    counts = model;
    errors.assign(model.size(), 0.05F);
    for (int k = 0; k < 40; ++k) {
      const float t = 250.0F + 5.0F * static_cast<float>(k);
      temperatures.push_back(t);
      chiSquare.push_back(100.0F + (t - 300.0F) * (t - 300.0F) / 4.0F);
    }
  }

  ClassicPlotInput input() const {
    ClassicPlotInput plot;
    plot.title = "run<1>&2.asc";
    plot.counts = counts;
    plot.errors = errors;
    plot.model = model;
    plot.fitEndChannel = static_cast<std::int32_t>(model.size()) - 1;
    plot.temperatures = temperatures;
    plot.chiSquare = chiSquare;
    plot.minimum = findChiSquareMinimum(temperatures, chiSquare);
    return plot;
  }
};

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

std::string upperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

TEST(SvgPlot, WritesACompleteDocumentWithoutNonFiniteNumbers) {
  PlotFixture fixture(200);
  // Points without a value must be left out, not written as "nan".
  fixture.counts[12] = kNan;
  fixture.chiSquare[3] = kNan;
  fixture.chiSquare[30] = kNan;
  const std::string svg = renderClassicPlot(fixture.input());

  EXPECT_EQ(svg.rfind("<?xml", 0), 0U);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  EXPECT_EQ(occurrences(svg, "<g "), occurrences(svg, "</g>"));
  EXPECT_EQ(occurrences(svg, "<text"), occurrences(svg, "</text>"));
  EXPECT_EQ(upperCase(svg).find("NAN"), std::string::npos);
  EXPECT_EQ(upperCase(svg).find("INF"), std::string::npos);
  EXPECT_NE(svg.find("run&lt;1&gt;&amp;2.asc"), std::string::npos);
  // The model, the refining parabola, and the curve split by the gaps into
  // three runs in each of the two curve panels.
  EXPECT_EQ(occurrences(svg, "<polyline"), 1U + 1U + 2U * 3U);
  EXPECT_NE(svg.find(">Kanal (wie gelesen)<"), std::string::npos);
  EXPECT_NE(svg.find("T = 300.00 K (-2.00 / +2.00 K)"), std::string::npos);
}

TEST(SvgPlot, WholeCurveShowsItsRiseAboveTheMinimumOnALogarithmicAxis) {
  // The curve rises to 5256 above its minimum of 100: on a linear axis the
  // rise of 1 that makes the interval would be a twentieth of a pixel.
  const std::string svg = renderClassicPlot(PlotFixture(50).input());
  EXPECT_NE(svg.find(">χ² − Minimum<"), std::string::npos);
  EXPECT_NE(svg.find("Anstieg über das Minimum, logarithmisch"), std::string::npos);
  for (const char* label : {">0<", ">1<", ">10<", ">10²<", ">10³<", ">10⁴<"}) {
    EXPECT_NE(svg.find(label), std::string::npos) << label;
  }
  EXPECT_EQ(svg.find(">10⁵<"), std::string::npos);
}

TEST(SvgPlot, LargeChiSquareKeepsReadableLabels) {
  PlotFixture fixture(50);
  for (float& value : fixture.chiSquare) {
    value *= 1e5F;
  }
  const std::string svg = renderClassicPlot(fixture.input());
  // Nine decades of rise: every decade labelled, the 1 so close to the 0
  // that its label is left out.
  EXPECT_NE(svg.find(">10⁹<"), std::string::npos);
  EXPECT_EQ(svg.find(">1<"), std::string::npos);
  // The neighbourhood of the minimum at 1.0E+07 spans a few units and keeps
  // plain digits.
  EXPECT_NE(svg.find(">10000000<"), std::string::npos);
  EXPECT_EQ(svg.find("(in 10"), std::string::npos);
}

TEST(SvgPlot, EachAxisSpeaksInItsUnits) {
  const PlotFixture fixture(200);
  // 25 of 200 channels shown, 2.5 us each, over 0.3 m.
  const struct {
    SpectrumAxisKind axis;
    const char* title;
    const char* tick;  // a label at the axis's far end
    const char* caption;
  } cases[] = {
      {SpectrumAxisKind::Time, ">Flugzeit (µs)<", ">70<",
       ">Flugzeit bis 62.5 µs gezeigt, gefittet bis 500.0 µs<"},
      {SpectrumAxisKind::Wavelength, ">Wellenlänge (Å)<", ">0.9<",
       ">Wellenlänge bis 0.824 Å gezeigt, gefittet bis 6.593 Å<"},
      // 3 keV at channel 1 to 120 meV at channel 25: decades from 100 meV.
      {SpectrumAxisKind::Energy, ">Energie (meV, logarithmisch)<", ">10000<",
       ">Energie ab 120.431 meV gezeigt, gefittet ab 1.882 meV<"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    ClassicPlotInput input = fixture.input();
    input.axis = c.axis;
    input.dwellTime = 2.5e-6;
    input.flightPath = 0.3;
    const std::string svg = renderClassicPlot(input);
    EXPECT_NE(svg.find(c.title), std::string::npos);
    EXPECT_NE(svg.find(c.tick), std::string::npos);
    EXPECT_NE(svg.find(c.caption), std::string::npos);
    EXPECT_EQ(svg.find(">Kanal<"), std::string::npos);
    EXPECT_EQ(svg.find("Kanäle"), std::string::npos);
  }
  // Over channels, numbered as the file numbers them: 62 cut before channel 1.
  ClassicPlotInput input = fixture.input();
  input.channelZero = 62;
  EXPECT_NE(
      renderClassicPlot(input).find(">Kanäle 63 bis 87 gezeigt, gefittet: Kanäle 63 bis 262<"),
      std::string::npos);
}

TEST(SvgPlot, EdgeMinimumAndEmptyCurveAreSaidInWords) {
  PlotFixture fixture(50);
  std::fill(fixture.chiSquare.begin(), fixture.chiSquare.begin() + 10, kNan);
  for (std::size_t k = 10; k < fixture.chiSquare.size(); ++k) {
    fixture.chiSquare[k] = static_cast<float>(k);
  }
  const std::string edge = renderClassicPlot(fixture.input());
  // The first defined point, 300 K, with nothing made up around it: no
  // interval, no band, no parabola, no level minimum + 1.
  EXPECT_NE(edge.find(">Minimum am unteren Rand des Gitters: T = 300.00 K,  χ² = 10.00<"),
            std::string::npos);
  EXPECT_EQ(edge.find("fill-opacity=\"0.28\""), std::string::npos);
  EXPECT_NE(edge.find(">Keine Parabel: das Minimum liegt am Rand<"), std::string::npos);
  EXPECT_EQ(edge.find("Parabel gestrichelt"), std::string::npos);
  EXPECT_EQ(edge.find("Minimum + 1"), std::string::npos);
  EXPECT_EQ(occurrences(edge, "<polyline"),
            3U);  // model and the curve in each panel
  const std::string interior = renderClassicPlot(PlotFixture(50).input());
  EXPECT_NE(interior.find("fill-opacity=\"0.28\""), std::string::npos);
  EXPECT_NE(interior.find(">Umgebung des Minimums, Parabel gestrichelt<"), std::string::npos);

  // A curve that climbs steeply from its edge: the panel starts at the edge,
  // runs ten grid steps into the curve (300 .. 350 K, ticks every 20 K) and
  // is scaled to the values there (10 .. 10010), instead of a vertical line
  // through a panel of a few units centred on the edge.
  for (std::size_t k = 10; k < fixture.chiSquare.size(); ++k) {
    fixture.chiSquare[k] = 10.0F + 1000.0F * static_cast<float>(k - 10);
  }
  const std::string steep = renderClassicPlot(fixture.input());
  EXPECT_NE(steep.find(">320<"), std::string::npos);
  EXPECT_EQ(steep.find(">280<"), std::string::npos);
  EXPECT_NE(steep.find(">12000<"), std::string::npos);

  std::fill(fixture.chiSquare.begin(), fixture.chiSquare.end(), kNan);
  const std::string svg = renderClassicPlot(fixture.input());
  EXPECT_NE(svg.find("kein endlicher chi²-Wert"), std::string::npos);
  EXPECT_EQ(upperCase(svg).find("NAN"), std::string::npos);
}

}  // namespace
