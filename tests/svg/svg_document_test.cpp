#include "svg/svg_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "svg/plot_axis.h"
#include "svg/plot_legend.h"

namespace {

struct AxisCase {
  double minimum, maximum;
  int ticks;
  double low, high, step;
};

TEST(PlotAxis, RoundAxisCoversTheRangeWithRoundSteps) {
  const AxisCase cases[] = {
      {0.0, 0.0437, 6, 0.0, 0.05, 0.01},
      {250.0, 1245.0, 6, 200.0, 1400.0, 200.0},
      {-0.0012, 0.03, 6, -0.01, 0.03, 0.01},
      {903.7, 190000.0, 5, 0.0, 200000.0, 50000.0},
      // An empty range is widened around its value, a zero one to -1 .. 1.
      {5.0, 5.0, 4, 4.5, 5.5, 0.5},
      {0.0, 0.0, 4, -1.0, 1.0, 0.5},
      // Reversed bounds are put in order.
      {10.0, 0.0, 5, 0.0, 10.0, 2.0},
      {std::nan(""), 1.0, 5, 0.0, 1.0, 0.2},
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(c.maximum);
    const AxisScale axis = roundAxis(c.minimum, c.maximum, c.ticks);
    EXPECT_DOUBLE_EQ(axis.low, c.low);
    EXPECT_DOUBLE_EQ(axis.high, c.high);
    EXPECT_DOUBLE_EQ(axis.step, c.step);
  }
}

TEST(PlotAxis, TickLabelsShowAsManyDecimalsAsTheStep) {
  const AxisScale axis{0.0, 0.05, 0.01};
  std::vector<std::string> labels;
  for (const double tick : axisTicks(axis)) {
    labels.push_back(tickLabel(tick, axis.step));
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"0.00", "0.01", "0.02", "0.03", "0.04", "0.05"}));
  EXPECT_EQ(tickLabel(0.015, 0.005), "0.015");
  EXPECT_EQ(tickLabel(1.5, 0.5), "1.5");
  EXPECT_EQ(tickLabel(250.0, 50.0), "250");
  EXPECT_EQ(tickLabel(2e6, 5e5), "2000000");
  // A rounding residue at zero shows neither digits nor a sign.
  EXPECT_EQ(tickLabel(-1e-18, 0.1), "0.0");
}

TEST(PlotAxis, LargeLabelsAreScaledByAPowerOfTen) {
  EXPECT_EQ(labelExponent({0.0, 15000000.0, 5000000.0}), 7);
  EXPECT_EQ(labelExponent({-200000.0, 0.0, 50000.0}), 5);
  EXPECT_EQ(labelExponent({0.0, 90000.0, 10000.0}), 0);
  EXPECT_EQ(labelExponent({0.0, 0.05, 0.01}), 0);
  // A narrow range about a large value keeps its digits.
  EXPECT_EQ(labelExponent({9999998.0, 10000010.0, 2.0}), 0);
  EXPECT_EQ(powerOfTen(7), "10⁷");
  EXPECT_EQ(powerOfTen(-12), "10⁻¹²");
}

TEST(PlotAxis, RiseAxisKeepsTheFirstUnitsApartAndFitsManyDecades) {
  EXPECT_DOUBLE_EQ(risePosition(0.0), 0.0);
  EXPECT_DOUBLE_EQ(risePosition(9.0), 1.0);
  EXPECT_DOUBLE_EQ(risePosition(999.0), 3.0);
  // A grid value a hair below the refined minimum.
  EXPECT_DOUBLE_EQ(risePosition(-1e-4), 0.0);

  EXPECT_EQ(riseDecades(5256.0), 4);
  EXPECT_EQ(riseDecades(10000.0), 4);
  EXPECT_EQ(riseDecades(10000.5), 5);
  EXPECT_EQ(riseDecades(0.5), 1);  // at least one decade
  EXPECT_EQ(riseDecades(-std::numeric_limits<double>::infinity()), 1);
  EXPECT_EQ(riseDecades(std::nan("")), 1);
}

TEST(SvgDocument, EscapesTextAndWritesPointDecimals) {
  EXPECT_EQ(escapeXml(R"(a&b <c> "d" 'e')"), "a&amp;b &lt;c&gt; &quot;d&quot; &apos;e&apos;");
  EXPECT_EQ(svgNumber(12.5), "12.50");
  EXPECT_EQ(svgNumber(-0.0), "0.00");
}

// A legend in the panel's top right corner: each entry's mark, then its
// text, the lines lineSpacing apart.
TEST(PlotLegend, EachEntryDrawsItsMarkThenItsTextOneLineBelowTheLast) {
  SvgDocument svg(400, 300);
  const Panel panel{100, 50, 350, 250, {0, 1, 1}, {0, 1, 1}};
  const LegendEntry entries[] = {
      {LegendEntry::Mark::DotWithBar, "#111111", "Messung"},
      {LegendEntry::Mark::Dot, "#222222", "vorher"},
      {LegendEntry::Mark::Line, "#333333", "Modell", R"(stroke-width="2")"},
  };
  drawLegend(svg, panel, {.width = 200, .height = 80, .lineSpacing = 20}, entries);
  const std::string document = svg.finish();
  // The box: 12 left of the marks at x 150, 16 above the first text line at y 72.
  EXPECT_NE(document.find(R"(<rect x="138.00" y="56.00" width="200.00" height="80.00")"),
            std::string::npos);
  const std::string inOrder[] = {
      R"(<line x1="150.00" y1="64.00" x2="150.00" y2="74.00" stroke="#111111")",
      R"(<circle cx="150.00" cy="69.00" r="2.20" fill="#111111")",
      R"(<text x="166.00" y="73.00")",
      R"(<circle cx="150.00" cy="89.00" r="2.20" fill="#222222")",
      R"(<text x="166.00" y="93.00")",
      R"(<line x1="142.00" y1="109.00" x2="158.00" y2="109.00" stroke="#333333" stroke-width="2")",
      R"(<text x="166.00" y="113.00")",
  };
  std::size_t from = 0;
  for (const std::string& element : inOrder) {
    const std::size_t at = document.find(element, from);
    ASSERT_NE(at, std::string::npos) << element << "\n" << document;
    from = at + element.size();
  }
}

}  // namespace
